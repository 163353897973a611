// The thumbnail database: three files shared by every running instance. A
// folder tree of fixed nodes (image.ddf), per-folder chains of file records
// (image.dff) and the thumbnails as JPEG streams (image.dtf). The files only
// grow. Every operation holds the database lock, and its writes reach the
// operating system before the lock is released.
//
// The files may be damaged (a crash, another program, a full disk): every
// offset read is checked against the file's size, links must lead forwards
// (the files are append-only, so a sound link always does), and a lookup
// that cannot trust what it read reports "not found" and lets nothing be
// written through it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/DatabaseLock.h"
#include "browser/ThumbLayout.h"
#include "image/ImageRecord.h"

namespace pelora {

struct FolderLookup {
    bool found = false;   // the whole path existed
    bool usable = false;  // node is valid: thumbnails may be stored under it
    uint32_t node = 0;
    uint32_t firstFile = 0;
};

struct FileLookup {
    bool found = false;
    bool damaged = false;  // the chain cannot be trusted: store nothing
    ThumbInfo info;
    uint32_t offset = 0;  // the hit, or on a miss the chain's last record
};

struct ThumbCheckReport {
    uint64_t folders = 0;
    uint64_t records = 0;
    uint64_t streamsDecoded = 0;
    std::vector<std::string> problems;
    [[nodiscard]] bool damaged() const { return !problems.empty(); }
};

// The components of a folder path: the names between slashes, an empty one
// (a doubled slash) skipped.
[[nodiscard]] std::vector<std::string> SplitFolderPath(const std::string& folderPath);

// The low 32 bits of a last-write time given as Unix seconds and nanoseconds,
// counted as 100-nanosecond ticks since 1601 (a Windows file time).
[[nodiscard]] uint32_t TimeKeyFromUnix(int64_t seconds, int64_t nanoseconds);
// The time key of a file on disk; false when it cannot be read.
[[nodiscard]] bool TimeKeyOfFile(const std::string& path, uint32_t& timeKey);

class ThumbStore {
  public:
    ThumbStore() = default;
    ThumbStore(const ThumbStore&) = delete;
    ThumbStore& operator=(const ThumbStore&) = delete;
    ~ThumbStore() { close(); }

    // Opens (creating what is missing) the database in folder.
    [[nodiscard]] bool open(const std::string& folder);
    void close();
    [[nodiscard]] bool isOpen() const { return ddf_ >= 0 && dff_ >= 0 && dtf_ != nullptr; }

    // Finds a folder's node, creating the missing part of its path. A path
    // with a component too long for a node is not usable.
    [[nodiscard]] FolderLookup findFolder(const std::string& folderPath);
    // Walks a folder's chain from resumeAt (a record of the chain, 0 = its
    // head) to its end, then from its head up to resumeAt.
    [[nodiscard]] FileLookup findFile(uint32_t firstFile, const std::string& name, uint32_t timeKey,
                                      uint32_t resumeAt = 0);
    // Store a thumbnail (24 bits) as the first record of a folder's chain, or
    // behind its tail. When another writer got there first, the record goes
    // behind the chain's real end. Returns the record's offset, 0 on failure.
    [[nodiscard]] uint32_t addFirst(uint32_t node, const ThumbInfo& info, const std::string& name,
                                    const ImageRecord& thumb);
    [[nodiscard]] uint32_t addAfter(uint32_t tail, const ThumbInfo& info, const std::string& name,
                                    const ImageRecord& thumb);
    // Decodes the stream at thumbOffset; false when it does not decode.
    [[nodiscard]] bool readThumb(uint32_t thumbOffset, ImageRecord& image);

    // Walks the whole database and decodes every stream.
    [[nodiscard]] ThumbCheckReport check();

  private:
    struct ChainWalk;
    [[nodiscard]] ChainWalk walkChain(uint32_t from, uint32_t stopBefore, uint64_t size,
                                      const std::string* name, uint32_t timeKey);
    [[nodiscard]] uint32_t append(bool intoNode, uint32_t at, const ThumbInfo& info,
                                  const std::string& name, const ImageRecord& thumb);
    [[nodiscard]] bool decodeStream(uint32_t thumbOffset, ImageRecord& image);
    [[nodiscard]] bool readNode(uint32_t offset, uint64_t size, ThumbDirNode& node);

    DatabaseLock lock_;
    int ddf_ = -1;
    int dff_ = -1;
    std::FILE* dtf_ = nullptr;
};

}  // namespace pelora
