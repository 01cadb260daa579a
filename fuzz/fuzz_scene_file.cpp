// Fuzzes the reader with whole file contents, scrambled as they are on disk.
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
    checkSceneLoad(file, QByteArray(reinterpret_cast<const char *>(data), int(size)));
    return 0;
}
