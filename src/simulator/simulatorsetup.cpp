#include "simulator/simulatorsetup.h"

#include "simulator/simulatedhidbackend.h"

#include <QtGlobal>

namespace {

// Enough to make the link's pacing visible without slowing the read-out noticeably.
constexpr qint64 reportLatencyUs = 1000;

} // namespace

bool installSimulatedProcessorFromEnvironment()
{
    if (qgetenv("TARSEL_SIMULATED_PROCESSOR") != "1")
        return false;
    // Lives until the process ends, like the hidraw backend it replaces.
    static SimulatedHidBackend backend;
    static bool installed = false;
    if (!installed) {
        backend.addProcessor(QString::fromLatin1(simulatedProcessorPath));
        backend.setReportLatencyUs(QString::fromLatin1(simulatedProcessorPath), reportLatencyUs);
        installed = true;
    }
    setHidBackend(&backend);
    return true;
}
