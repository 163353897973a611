// Positioned reads and writes on the thumbnail database's files; the store's
// operations, check and repair share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelora::thumbfiles {

[[nodiscard]] uint64_t SizeOf(int fd);
[[nodiscard]] bool ReadAt(int fd, uint64_t offset, void* buffer, size_t count);
[[nodiscard]] bool WriteAt(int fd, uint64_t offset, const void* buffer, size_t count);
[[nodiscard]] bool WriteLink(int fd, uint64_t at, uint32_t value);
// The whole file, up to the 4 GiB that offsets can reach.
[[nodiscard]] bool ReadWhole(int fd, std::vector<uint8_t>& bytes);
// Fills a header cut short with zeros.
[[nodiscard]] bool CompleteHeader(int fd);
// Opens one database file for update, creating it with its zero header when
// it does not exist; a short header is completed. -1 on failure.
[[nodiscard]] int OpenDataFile(const std::string& path);

}  // namespace pelora::thumbfiles
