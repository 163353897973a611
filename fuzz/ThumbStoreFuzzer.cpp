// Runs the thumbnail database over arbitrary files. The input is split into
// image.ddf, image.dff and image.dtf: two little-endian u16 lengths, then the
// three files' bytes (the last takes the rest). Lookups and inserts must
// neither hang nor crash, and nothing may ever be written into a header.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/ThumbStore.h"
#include "image/OwnedRecord.h"

namespace {

std::string g_folder;
pelora::ImageRecord g_thumb{};

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    }
    return bytes;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_folder = std::string(base) + "/pelora-thumbfuzz-" + std::to_string(getpid());
    std::filesystem::create_directories(g_folder);
    pelora::SetPixelMemoryLimit(size_t{256} << 20);
    g_thumb.header.biSize = 40;
    g_thumb.header.biWidth = 4;
    g_thumb.header.biHeight = 3;
    g_thumb.header.biPlanes = 1;
    g_thumb.header.biBitCount = 24;
    g_thumb.bits = pelora::AllocatePixels(4, 3, 24);
    g_thumb.state = pelora::Complete;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const char* names[3] = {"image.ddf", "image.dff", "image.dtf"};
    size_t lengths[3];
    size_t rest = size - 4;
    lengths[0] = std::min<size_t>(data[0] | data[1] << 8, rest);
    lengths[1] = std::min<size_t>(data[2] | data[3] << 8, rest - lengths[0]);
    lengths[2] = rest - lengths[0] - lengths[1];
    const uint8_t* at = data + 4;
    std::vector<uint8_t> headers[3];
    for (int i = 0; i < 3; ++i) {
        WriteAll(g_folder + "/" + names[i], at, lengths[i]);
        headers[i].assign(at, at + std::min<size_t>(lengths[i], 32));
        headers[i].resize(32, 0);  // open completes a short header with zeros
        at += lengths[i];
    }

    {
        pelora::ThumbStore store;
        if (!store.open(g_folder)) std::abort();
        (void)store.check();
        for (const char* path : {"/a/", "/a/b/", "/tmp/a/", "/tmp/", "/home/ana/Photos/"}) {
            const pelora::FolderLookup folder = store.findFolder(path);
            for (const char* name : {"a", "b", "x.jpg"}) {
                const pelora::FileLookup file = store.findFile(folder.firstFile, name, 1);
                if (file.found) {
                    pelora::OwnedRecord image;
                    (void)store.readThumb(file.info.thumbOffset, *image);
                    continue;
                }
                pelora::ThumbInfo info;
                info.timeKey = 1;
                if (file.damaged || !folder.usable) continue;
                if (folder.firstFile == 0)
                    (void)store.addFirst(folder.node, info, name, g_thumb);
                else
                    (void)store.addAfter(file.offset, info, name, g_thumb);
            }
        }
        (void)store.check();
    }
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> after = ReadAll(g_folder + "/" + names[i]);
        if (after.size() < std::max<size_t>(lengths[i], 32)) std::abort();
        if (std::memcmp(after.data(), headers[i].data(), 32) != 0) std::abort();
    }
    return 0;
}
