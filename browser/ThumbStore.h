// The thumbnail database: three files shared by every running instance. A
// folder tree of fixed nodes (image.ddf), per-folder chains of file records
// (image.dff) and the thumbnails as JPEG streams (image.dtf). Every
// operation holds the database lock, and its writes reach the operating
// system before the lock is released. Every offset read is checked against
// the file's size, and links must lead forwards (items are appended, so a
// sound link always does).
//
// The database is a cache that mends itself. Each item (node, record,
// stream) is written whole before the one link that makes it reachable, and
// records are appended in the order of their streams, so the files as they
// stood before any item was appended were consistent. When something does
// not hold (found when the database is opened, or when a lookup meets it),
// the files are cut back to just before the first node and the first record
// that do not hold (cut short, a name without its end, a stream that is gone
// or does not decode) and the links to what was cut are cleared. A link that
// leads backwards, into a header, between items or to an item reached twice
// cannot come from a cut: no earlier state can be told, so the three files
// are moved aside (image.ddf.damaged, ...) and the database starts afresh.
//
// Repairs happen under the lock and advance the generation kept in the lock
// file. Every operation reads it first: an instance whose files were moved
// aside opens the new ones, and offsets handed out before the repair
// (FolderLookup, FileLookup) are refused as stale, so no instance reads or
// writes through an offset that may now name other bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "browser/DatabaseLock.h"
#include "browser/ThumbLayout.h"
#include "image/ImageRecord.h"

namespace pelora {

struct WalkedLink;

struct FolderLookup {
    bool found = false;   // the whole path existed
    bool usable = false;  // node is valid: thumbnails may be stored under it
    uint32_t node = 0;
    uint32_t firstFile = 0;
    uint64_t generation = 0;  // its offsets hold until the next repair
};

struct FileLookup {
    bool found = false;
    bool stale = false;  // the database was repaired since the folder lookup
    ThumbInfo info;
    uint32_t offset = 0;  // the hit, or on a miss the chain's last record
    uint64_t generation = 0;
};

struct ThumbCheckReport {
    uint64_t folders = 0;
    uint64_t records = 0;
    uint64_t streamsDecoded = 0;
    uint64_t streamsBroken = 0;  // records whose stream does not decode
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

enum class ThumbOpenMode {
    Repair,   // mend what does not hold
    Inspect,  // change nothing that is there: for the check
};

class ThumbStore {
  public:
    ThumbStore() = default;
    ThumbStore(const ThumbStore&) = delete;
    ThumbStore& operator=(const ThumbStore&) = delete;
    ~ThumbStore() { close(); }

    // Opens (creating what is missing) the database in folder, and in Repair
    // mode mends it.
    [[nodiscard]] bool open(const std::string& folder, ThumbOpenMode mode = ThumbOpenMode::Repair);
    void close();
    [[nodiscard]] bool isOpen();

    // Finds a folder's node, creating the missing part of its path. A path
    // with a component too long for a node is not usable.
    [[nodiscard]] FolderLookup findFolder(const std::string& folderPath);
    // Walks the folder's chain from resumeAt (a record of the chain found or
    // added since the folder lookup; 0 = its head) to its end, then from its
    // head up to resumeAt.
    [[nodiscard]] FileLookup findFile(const FolderLookup& folder, const std::string& name,
                                      uint32_t timeKey, uint32_t resumeAt = 0);
    // Store a thumbnail (24 bits) as the first record of the folder's chain,
    // or behind tail (a record of the chain found or added since the folder
    // lookup). When another writer got there first, the record goes behind
    // the chain's real end; when that writer stored the same file, its record
    // is kept and returned. Returns the record's offset, 0 on failure
    // (isCurrent tells whether a repair was the cause).
    [[nodiscard]] uint32_t addFirst(const FolderLookup& folder, const ThumbInfo& info,
                                    const std::string& name, const ImageRecord& thumb);
    [[nodiscard]] uint32_t addAfter(const FolderLookup& folder, uint32_t tail,
                                    const ThumbInfo& info, const std::string& name,
                                    const ImageRecord& thumb);
    // Decodes the hit's stream. Returns 0; 2 when it does not decode (the
    // database has then been mended: the file is a miss) or the lookup is
    // stale; or the decoder's code for a failure that is no damage.
    [[nodiscard]] int readThumb(const FileLookup& hit, ImageRecord& image);
    // Whether offsets of that generation still hold.
    [[nodiscard]] bool isCurrent(uint64_t generation);

    // Walks the whole database and decodes every stream; changes nothing.
    [[nodiscard]] ThumbCheckReport check();

  private:
    struct ChainWalk;
    [[nodiscard]] bool filesOpen() const { return ddf_ >= 0 && dff_ >= 0 && dtf_ != nullptr; }
    [[nodiscard]] bool openFiles();
    void closeFiles();
    // The operations below run with the lock held.
    [[nodiscard]] bool sync();
    // Mends what does not hold (in Repair mode); failedRecord, when not 0, is
    // a record whose stream did not decode.
    void heal(uint32_t failedRecord);
    [[nodiscard]] bool cutBack(uint64_t nodesEnd, uint64_t recordsEnd, uint64_t streamsEnd,
                               const std::vector<WalkedLink>& deadLinks);
    void startAfresh();
    [[nodiscard]] bool advanceGeneration();
    [[nodiscard]] FolderLookup lookUpFolder(const std::vector<std::string>& components,
                                            bool& damaged);
    [[nodiscard]] ChainWalk walkChain(uint32_t from, uint32_t stopBefore, uint64_t size,
                                      const std::string* name, uint32_t timeKey);
    [[nodiscard]] uint32_t append(bool intoNode, uint64_t generation, uint32_t at,
                                  const ThumbInfo& info, const std::string& name,
                                  const ImageRecord& thumb);
    [[nodiscard]] int decodeStream(uint32_t thumbOffset, ImageRecord& image);
    [[nodiscard]] bool readNode(uint32_t offset, uint64_t size, ThumbDirNode& node);

    DatabaseLock lock_;
    std::string base_;  // the folder and "/image."
    bool repairs_ = true;
    uint64_t generation_ = 0;
    int ddf_ = -1;
    int dff_ = -1;
    std::FILE* dtf_ = nullptr;
};

}  // namespace pelora
