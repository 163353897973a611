// Runs the thumbnail database over arbitrary files. The input is split into
// image.ddf, image.dff and image.dtf: two little-endian u16 lengths, then the
// three files' bytes (the last takes the rest). Opening mends the files, so
// that nothing but streams that do not decode is left for the check to find;
// lookups and inserts neither hang nor crash nor break that; a thumbnail
// stored is found and decodes; and a mended database is left as it is by the
// next instance that opens it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    for (int i = 0; i < 3; ++i) {
        WriteAll(g_folder + "/" + names[i], at, lengths[i]);
        std::remove((g_folder + "/" + names[i] + ".damaged").c_str());
        at += lengths[i];
    }

    // Only streams that do not decode may be left: the structure holds.
    auto structureHolds = [](pelora::ThumbStore& store) {
        const pelora::ThumbCheckReport report = store.check();
        return report.problems.size() == report.streamsBroken;
    };
    {
        pelora::ThumbStore store;
        if (!store.open(g_folder)) std::abort();
        if (!structureHolds(store)) std::abort();
        for (const char* path : {"/a/", "/a/b/", "/tmp/a/", "/tmp/", "/home/ana/Photos/"}) {
            const pelora::FolderLookup folder = store.findFolder(path);
            for (const char* name : {"a", "b", "x.jpg"}) {
                const pelora::FileLookup file = store.findFile(folder, name, 1);
                if (file.found) {
                    pelora::OwnedRecord image;
                    (void)store.readThumb(file, *image);
                    continue;
                }
                pelora::ThumbInfo info;
                info.timeKey = 1;
                if (file.stale || !folder.usable) continue;
                const uint32_t added =
                    folder.firstFile == 0
                        ? store.addFirst(folder, info, name, g_thumb)
                        : store.addAfter(folder, file.offset, info, name, g_thumb);
                if (added == 0) continue;
                const pelora::FileLookup again = store.findFile(store.findFolder(path), name, 1);
                pelora::OwnedRecord image;
                if (!again.found || again.offset != added || store.readThumb(again, *image) != 0)
                    std::abort();
            }
        }
        if (!structureHolds(store)) std::abort();
    }
    std::vector<uint8_t> mended[3];
    for (int i = 0; i < 3; ++i)
        mended[i] = ReadAll(g_folder + "/" + names[i]);
    {
        pelora::ThumbStore store;
        if (!store.open(g_folder)) std::abort();
    }
    for (int i = 0; i < 3; ++i) {
        if (ReadAll(g_folder + "/" + names[i]) != mended[i]) std::abort();
    }
    return 0;
}
