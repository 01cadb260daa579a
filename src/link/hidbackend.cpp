#include "link/hidbackend.h"

#include "link/hidrawbackend.h"

#include <atomic>
#include <memory>

namespace {

std::atomic<HidBackend *> installedBackend { nullptr };

} // namespace

HidBackend &hidBackend()
{
    if (HidBackend *backend = installedBackend.load())
        return *backend;
    // Created on first use, in the GUI thread, which is where the first enumeration happens.
    static HidrawBackend hidraw;
    return hidraw;
}

void setHidBackend(HidBackend *backend)
{
    installedBackend.store(backend);
}
