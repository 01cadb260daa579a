// Fuzzes the reader with the plain JSON text, scrambled here, so that mutations work on the
// document's structure rather than on scrambled bytes.
#include "files/scenescramble.h"
#include "scenefuzzcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    resetDeviceModel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static JsonPresetFile file;
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    scrambleSceneBytes(bytes);
    checkSceneLoad(file, bytes);
    return 0;
}
