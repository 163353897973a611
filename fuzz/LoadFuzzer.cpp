// Loads arbitrary bytes through CImgFile::Load. With PELORA_FUZZ_FORMAT set
// to a format code the whole input is a file of that format; otherwise the
// first byte picks the format code and the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "image/ImgFile.h"
#ifdef PELORA_HAVE_METAFILE
#include "image/codecs/Metafile.h"
#endif

#ifdef PELORA_HAVE_METAFILE
// Font lookups for metafile text leak inside fontconfig (a system library,
// not ours); the leak checker leaves those alone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

int g_fixedFormat = -1;
std::string g_path;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* format = std::getenv("PELORA_FUZZ_FORMAT")) g_fixedFormat = std::atoi(format);
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_path = std::string(folder) + "/pelora-fuzz-" + std::to_string(getpid());
    // Keep what one input may ask for well inside the fuzzer's memory limit.
    pelora::SetPixelMemoryLimit(size_t{256} << 20);
#ifdef PELORA_HAVE_METAFILE
    pelora::RegisterMetafileCodecs();
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int format = g_fixedFormat;
    if (format < 0) {
        if (size == 0) return 0;
        format = data[0] % 33;
        ++data;
        --size;
    }
    std::FILE* file = std::fopen(g_path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    pelora::CImgFile image;
    const int result = image.Load(g_path.c_str(), format);
    // A successful load holds a complete picture; a failed one holds no pixels.
    if (result == 0 && image.image.state != pelora::Complete &&
        image.image.state != pelora::Empty) {
        std::abort();
    }
    if (result != 0 && image.image.bits != nullptr) std::abort();
    return 0;
}
