// Paths of the shared corpus, scratch folders, and small file builders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelora::test {

[[nodiscard]] std::filesystem::path CorpusPath(const std::string& relative);
[[nodiscard]] std::filesystem::path SourcePath(const std::string& relative);

// A fresh folder under the system's temporary folder, removed with its contents.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    [[nodiscard]] std::string file(const std::string& name) const {
        return (path_ / name).string();
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
[[nodiscard]] std::vector<uint8_t> ReadBytes(const std::string& path);

// Files of the given extensions below a folder, sorted by path.
[[nodiscard]] std::vector<std::filesystem::path> FilesUnder(const std::filesystem::path& folder,
                                                            const std::vector<std::string>& exts);

// Builds a BMP file byte by byte: file header, a 40-byte info header, the
// masks, zero padding up to headerSize, palette entries, then the pixel data.
struct BmpBytes {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bitCount = 8;
    uint32_t compression = 0;
    uint32_t clrUsed = 0;
    uint32_t headerSize = 40;
    std::vector<uint32_t> masks;    // at offset 40 of the info header block
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries
    std::vector<uint8_t> pixels;
    [[nodiscard]] std::vector<uint8_t> build() const;
};

}  // namespace pelora::test
