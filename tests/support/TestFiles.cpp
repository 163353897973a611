/*
 * Provides the test files' file-system helpers and a BMP byte builder. Corpus and source paths are
 * joined onto directories fixed at build time. ScratchDir creates a unique temporary folder on
 * construction and deletes it with its contents on destruction. WriteBytes and ReadBytes move
 * whole files in and out of byte vectors. BmpBytes::build assembles a BMP from its fields using
 * the little-endian writer PutLE.
 */
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pelora::test {
namespace {

// Appends the low `bytes` bytes of value, least significant first. For example, 2835 written in 4
// bytes gives 0x13, 0x0B, 0x00, 0x00.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

std::filesystem::path CorpusPath(const std::string& relative) {
    return std::filesystem::path(PELORA_CORPUS_DIR) / relative;
}

std::filesystem::path SourcePath(const std::string& relative) {
    return std::filesystem::path(PELORA_SOURCE_DIR) / relative;
}

ScratchDir::ScratchDir() {
    // mkdtemp replaces the six X characters in place, which is why the pattern is kept in a
    // writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "pelora-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // Removal errors go into an error_code, so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The stream's state is checked after writing, so both an open failure and a short write
    // throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector rather than an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder,
                                              const std::vector<std::string>& exts) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        // Extensions are lowercased before matching, so `exts` must hold lowercase entries with
        // their dot, such as ".bmp"; an empty list accepts every file.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (exts.empty() || std::find(exts.begin(), exts.end(), ext) != exts.end()) {
            files.push_back(entry.path());
        }
    }
    // Sorting makes the order independent of the order in which the directory is walked.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> BmpBytes::build() const {
    std::vector<uint8_t> info;
    PutLE(info, headerSize, 4);
    PutLE(info, uint32_t(width), 4);
    PutLE(info, uint32_t(height), 4);
    // Planes is always 1; bitCount, compression and image size follow, and image size is taken
    // from the pixel vector.
    PutLE(info, 1, 2);
    PutLE(info, bitCount, 2);
    PutLE(info, compression, 4);
    PutLE(info, uint32_t(pixels.size()), 4);
    PutLE(info, 2835, 4);
    PutLE(info, 2835, 4);
    PutLE(info, clrUsed, 4);
    // The important-colour count is written as 0.
    PutLE(info, 0, 4);
    for (uint32_t mask : masks)
        PutLE(info, mask, 4);  // inside a longer header
    // Padding happens only when headerSize exceeds the bytes written so far. With headerSize 108
    // and four masks, 56 bytes grow to 108. With headerSize 40 and three masks, the 52 bytes stay
    // and the header still claims 40.
    if (headerSize > info.size()) info.resize(headerSize, 0);
    for (uint32_t colour : palette)
        PutLE(info, colour, 4);

    std::vector<uint8_t> file{'B', 'M'};
    // File size is the 14-byte file header plus the info block (which includes the palette) plus
    // the pixels.
    PutLE(file, uint32_t(14 + info.size() + pixels.size()), 4);
    PutLE(file, 0, 4);
    // Pixel data offset: the pixels start right after the palette.
    PutLE(file, uint32_t(14 + info.size()), 4);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

}  // namespace pelora::test
