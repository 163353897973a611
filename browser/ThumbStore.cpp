/*
 * Implements the shared thumbnail database: folder nodes in image.ddf, per-folder record chains in
 * image.dff and JPEG streams in image.dtf. Every public operation takes the database lock and
 * calls sync, which reopens the files when another instance's repair has advanced the generation.
 * Lookups carry that generation, and later calls refuse them once it has moved on. findFolder
 * walks and extends the node tree, findFile walks one folder's chain, addFirst and addAfter append
 * a stream, then a record, then the one link, and readThumb decodes a stream. Any size or link
 * that does not hold sends the store to heal.
 */
#include "browser/ThumbStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "browser/ThumbFiles.h"
#include "image/GuardedLoad.h"
#include "image/ResultCode.h"
#include "image/codecs/Jpeg.h"

namespace pelora {

using thumbfiles::ReadAt;
using thumbfiles::SizeOf;
using thumbfiles::WriteAt;
using thumbfiles::WriteLink;

namespace {

// Byte positions of single link fields inside a node or record, so WriteLink can patch one field
// in place without rewriting the item.
constexpr uint32_t kNodeFirstChild = offsetof(ThumbDirNode, firstChild);
constexpr uint32_t kNodeNextSibling = offsetof(ThumbDirNode, nextSibling);
constexpr uint32_t kNodeFirstFile = offsetof(ThumbDirNode, firstFile);
constexpr uint32_t kRecordNext = offsetof(ThumbFileRecord, next);

// stored is a fixed-size field: a name that fills the whole capacity with no zero never matches.
// With capacity 8, "abc\0…" has length 3 and matches only "abc".
bool NameEquals(const char* stored, size_t capacity, const std::string& name) {
    const size_t length = strnlen(stored, capacity);
    return length < capacity && length == name.size() &&
           std::memcmp(stored, name.data(), length) == 0;
}

// A link is sound when it leads forwards to a whole item inside the file.
bool SoundLink(uint32_t offset, uint32_t from, uint64_t itemSize, uint64_t fileSize) {
    // Because offset must exceed from, every step of a walk moves forwards, so a cycle of links
    // ends as damage instead of looping forever.
    return offset >= kThumbHeaderSize && offset > from && uint64_t(offset) + itemSize <= fileSize;
}

}  // namespace

// The loop runs while start <= size so a final component without a trailing slash is kept. For
// "/a//b/": the empty piece before the first slash is skipped, then "a", an empty piece, "b", and
// the empty piece at the end, giving {"a","b"}.
std::vector<std::string> SplitFolderPath(const std::string& folderPath) {
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= folderPath.size()) {
        size_t end = folderPath.find('/', start);
        if (end == std::string::npos) end = folderPath.size();
        if (end > start) components.push_back(folderPath.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// The epoch is moved from 1970 to 1601, seconds become 10,000,000 ticks each, and nanoseconds are
// divided down to ticks (250 ns adds 2). Only the low 32 bits survive the cast, so two times can
// share a key.
uint32_t TimeKeyFromUnix(int64_t seconds, int64_t nanoseconds) {
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    const uint64_t ticks =
        uint64_t(seconds + kSecondsFrom1601To1970) * 10000000u + uint64_t(nanoseconds / 100);
    return uint32_t(ticks);
}

// st_mtim supplies the nanosecond part of the last-write time. When stat fails, timeKey is left as
// it was.
bool TimeKeyOfFile(const std::string& path, uint32_t& timeKey) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    timeKey = TimeKeyFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return true;
}

// Any earlier database is closed first. Errors from create_directories are ignored, so a folder
// that cannot be made shows up as the lock failing to open. repairs_ is set before heal runs, and
// the generation is read and the files opened under the lock, so a concurrent repair cannot move
// them in between.
bool ThumbStore::open(const std::string& folder, ThumbOpenMode mode) {
    close();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    base_ = folder + "/image.";
    repairs_ = mode == ThumbOpenMode::Repair;
    if (!lock_.open(base_ + "lock")) return false;
    DatabaseLockGuard guard(lock_);
    generation_ = lock_.generation();
    if (!openFiles()) return false;
    heal(0);
    return filesOpen();
}

void ThumbStore::close() {
    closeFiles();
    lock_.close();
}

// Takes the lock because sync may reopen the files.
bool ThumbStore::isOpen() {
    DatabaseLockGuard guard(lock_);
    return sync();
}

// Each file is opened on its own. One that fails stays -1 or null, and filesOpen then reports
// false. fdopen takes over the descriptor only on success, so on failure it is closed here.
bool ThumbStore::openFiles() {
    closeFiles();
    ddf_ = thumbfiles::OpenDataFile(base_ + "ddf");
    dff_ = thumbfiles::OpenDataFile(base_ + "dff");
    const int dtf = thumbfiles::OpenDataFile(base_ + "dtf");
    if (dtf >= 0) {
        dtf_ = ::fdopen(dtf, "r+b");
        if (dtf_ == nullptr) {
            ::close(dtf);
        } else {
            // Unbuffered: other processes append to the file, and nothing
            // may be served from a stale buffer.
            std::setvbuf(dtf_, nullptr, _IONBF, 0);
        }
    }
    return filesOpen();
}

// Resetting to -1 and null lets close run twice and lets filesOpen see the closed state.
void ThumbStore::closeFiles() {
    if (ddf_ >= 0) ::close(ddf_);
    if (dff_ >= 0) ::close(dff_);
    if (dtf_ != nullptr) std::fclose(dtf_);
    ddf_ = dff_ = -1;
    dtf_ = nullptr;
}

// Another instance's repair may have moved the files aside: the files of a
// new generation are opened again.
bool ThumbStore::sync() {
    // If this instance holds generation 3 and the lock file says 4, the files are reopened and
    // generation_ becomes 4. Any lookup stamped 3 then fails the generation checks.
    if (!lock_.isOpen()) return false;
    const uint64_t now = lock_.generation();
    if (now != generation_) {
        generation_ = now;
        return openFiles();
    }
    return filesOpen();
}

bool ThumbStore::isCurrent(uint64_t generation) {
    DatabaseLockGuard guard(lock_);
    return sync() && generation == generation_;
}

bool ThumbStore::readNode(uint32_t offset, uint64_t size, ThumbDirNode& node) {
    uint8_t bytes[kNodeSize];
    if (uint64_t(offset) + kNodeSize > size || !ReadAt(ddf_, offset, bytes, kNodeSize))
        return false;
    node = DecodeNode(bytes);
    return true;
}

// A path with no components (such as "/") and one with an overlong component both give a default
// lookup that is not usable, and neither takes the lock. After damage, heal runs once and the walk
// is repeated. The second result is returned even if that walk is damaged too.
FolderLookup ThumbStore::findFolder(const std::string& folderPath) {
    const std::vector<std::string> components = SplitFolderPath(folderPath);
    if (components.empty()) return {};
    for (const std::string& component : components) {
        // A longer name does not fit a node; cutting it could merge folders.
        if (component.size() > kMaxComponentLength) return {};
    }
    DatabaseLockGuard guard(lock_);
    if (!sync()) return {};
    bool damaged = false;
    FolderLookup result = lookUpFolder(components, damaged);
    if (damaged) {
        heal(0);
        result = lookUpFolder(components, damaged);
    }
    return result;
}

// Descends one level per component: the sibling list at each level is scanned for the name. The
// first missing component and everything below it are appended as new nodes.
FolderLookup ThumbStore::lookUpFolder(const std::vector<std::string>& components, bool& damaged) {
    FolderLookup result;
    result.generation = generation_;
    const uint64_t size = SizeOf(ddf_);
    // Nodes are appended whole: anything else is a file cut short.
    damaged = size < kThumbHeaderSize || (size - kThumbHeaderSize) % kNodeSize != 0;
    if (damaged) return result;
    uint32_t parent = 0;
    // A file holding only the header has no top-level list yet.
    uint32_t list = size >= kThumbHeaderSize + kNodeSize ? kThumbHeaderSize : 0;
    size_t level = 0;
    uint32_t lastOnLevel = 0;
    ThumbDirNode node{};
    for (; level < components.size(); ++level) {
        bool matched = false;
        lastOnLevel = 0;
        // from starts as the parent because a child is always appended after its parent. Each
        // later sibling must lie beyond the one before it.
        for (uint32_t at = list, from = parent; at != 0; from = at, at = node.nextSibling) {
            if (!SoundLink(at, from, kNodeSize, size) || !readNode(at, size, node)) {
                damaged = true;
                return result;
            }
            lastOnLevel = at;
            if (NameEquals(node.name, sizeof node.name, components[level])) {
                matched = true;
                break;
            }
        }
        if (!matched) break;
        parent = lastOnLevel;
        list = node.firstChild;
    }
    // Every component matched. The break left node holding the deepest matched node, whose
    // firstFile is the head of the folder's chain.
    if (level == components.size()) {
        result.found = result.usable = true;
        result.node = parent;
        result.firstFile = node.firstFile;
        return result;
    }

    // Nothing links to a new top-level node, so it must be the first node.
    if (parent == 0 && lastOnLevel == 0 && size != kThumbHeaderSize) return result;
    const uint64_t count = components.size() - level;
    // Offsets are 32 bits wide, so nodes that would end past that range are not written.
    if (size + count * kNodeSize > UINT32_MAX) return result;
    // Write the new nodes, each the first child of the one before, then the
    // one link that makes them reachable.
    std::vector<uint8_t> bytes(size_t(count) * kNodeSize);
    // With count 3 appended at size S and node size N: S links to S+N, S+N links to S+2N, and the
    // last node has no child. result.node becomes S+2N, the deepest folder.
    for (uint64_t i = 0; i < count; ++i) {
        ThumbDirNode fresh{};
        const std::string& name = components[level + size_t(i)];
        std::memcpy(fresh.name, name.data(), name.size());
        fresh.firstChild = i + 1 < count ? uint32_t(size + (i + 1) * kNodeSize) : 0;
        EncodeNode(fresh, bytes.data() + i * kNodeSize);
    }
    // All new nodes are written before any link, so a crash here leaves only unreachable bytes.
    if (!WriteAt(ddf_, size, bytes.data(), bytes.size())) {
        // A write cut short by a full disk would leave a node cut short.
        if (::ftruncate(ddf_, off_t(size)) != 0) {
            // The next lookup finds the file cut inside a node and mends it.
        }
        return result;
    }
    const uint32_t first = uint32_t(size);
    // The first new node becomes the next sibling of the last node scanned on the level that
    // missed, or the first child of the parent. On an empty tree it is found by position, right
    // after the header. If a link write fails, usable stays false.
    if (lastOnLevel != 0) {
        if (!WriteLink(ddf_, lastOnLevel + kNodeNextSibling, first)) return result;
    } else if (parent != 0) {
        if (!WriteLink(ddf_, parent + kNodeFirstChild, first)) return result;
    }
    result.usable = true;
    result.node = uint32_t(size + (count - 1) * kNodeSize);
    return result;
}

// offset is set only on a hit. last is the last record whose header held, which a miss uses as the
// tail to append behind.
struct ThumbStore::ChainWalk {
    bool found = false;
    bool damaged = false;
    ThumbInfo info;
    uint32_t offset = 0;  // hit
    uint32_t last = 0;    // last record visited
};

// Follows next links from `from` until the end, a hit (when name is given)
// or the record stopBefore.
ThumbStore::ChainWalk ThumbStore::walkChain(uint32_t from, uint32_t stopBefore, uint64_t size,
                                            const std::string* name, uint32_t timeKey) {
    ChainWalk walk;
    // The first read takes the header plus 256 name bytes, so most names need no second read. Near
    // the end of the file it is clipped to what remains.
    constexpr size_t kFirstRead = kRecordHeaderSize + 256;
    uint8_t bytes[kFirstRead];
    std::vector<uint8_t> longName;
    uint32_t previous = 0;
    // stopBefore lets a second pass from the head stop where the first pass began, so no record is
    // visited twice.
    for (uint32_t at = from; at != 0 && at != stopBefore;) {
        if (!SoundLink(at, previous, kRecordHeaderSize, size)) {
            walk.damaged = true;
            return walk;
        }
        const size_t first = size_t(std::min<uint64_t>(kFirstRead, size - at));
        if (!ReadAt(dff_, at, bytes, first)) {
            walk.damaged = true;
            return walk;
        }
        uint16_t nameLength = 0;
        const ThumbInfo info = DecodeRecordHeader(bytes, nameLength);
        // nameLength counts the terminating zero. A length of zero, or a name running past the end
        // of the file, counts as damage.
        if (nameLength == 0 || uint64_t(at) + kRecordHeaderSize + nameLength > size) {
            walk.damaged = true;
            return walk;
        }
        walk.last = at;
        // The time key and length are compared first. The name is fetched again only when a long
        // name is a candidate.
        if (name != nullptr && info.timeKey == timeKey && nameLength == name->size() + 1) {
            const uint8_t* stored = bytes + kRecordHeaderSize;
            if (kRecordHeaderSize + nameLength > first) {
                longName.resize(nameLength);
                if (!ReadAt(dff_, at + kRecordHeaderSize, longName.data(), nameLength)) {
                    walk.damaged = true;
                    return walk;
                }
                stored = longName.data();
            }
            if (stored[nameLength - 1] == 0 &&
                std::memcmp(stored, name->data(), name->size()) == 0) {
                walk.found = true;
                walk.info = info;
                walk.offset = at;
                return walk;
            }
        }
        previous = at;
        at = info.next;
    }
    return walk;
}

// With chain A→B→C and resumeAt B, the first walk visits B and C. On a miss the second walk starts
// at A and stops before B. tail comes from the first walk, which reached the chain's end.
FileLookup ThumbStore::findFile(const FolderLookup& folder, const std::string& name,
                                uint32_t timeKey, uint32_t resumeAt) {
    FileLookup result;
    DatabaseLockGuard guard(lock_);
    if (!sync() || folder.generation != generation_) {
        result.stale = true;
        return result;
    }
    result.generation = generation_;
    // An empty chain gives a miss with offset 0: there is no record to add after.
    if (folder.firstFile == 0) return result;
    const uint64_t size = SizeOf(dff_);
    const uint32_t start = resumeAt != 0 ? resumeAt : folder.firstFile;
    ChainWalk walk = walkChain(start, 0, size, &name, timeKey);
    const uint32_t tail = walk.last;
    if (!walk.found && !walk.damaged && start != folder.firstFile) {
        walk = walkChain(folder.firstFile, start, size, &name, timeKey);
    }
    // A damaged walk can mean offsets have moved, so this folder lookup is reported stale instead
    // of being trusted.
    if (walk.damaged) {
        // Mended now, or left for a repairing instance: either way the
        // folder's offsets are not to be used again.
        heal(0);
        result.stale = true;
        return result;
    }
    result.found = walk.found;
    if (walk.found) {
        result.info = walk.info;
        result.offset = walk.offset;
    } else {
        result.offset = tail;
    }
    return result;
}

uint32_t ThumbStore::addFirst(const FolderLookup& folder, const ThumbInfo& info,
                              const std::string& name, const ImageRecord& thumb) {
    return append(true, folder.generation, folder.node, info, name, thumb);
}

uint32_t ThumbStore::addAfter(const FolderLookup& folder, uint32_t tail, const ThumbInfo& info,
                              const std::string& name, const ImageRecord& thumb) {
    return append(false, folder.generation, tail, info, name, thumb);
}

// name.size() < UINT16_MAX keeps the length plus its zero within uint16_t (65534 characters give
// 65535). An embedded zero is refused because stored names are matched up to their terminating
// zero.
uint32_t ThumbStore::append(bool intoNode, uint64_t generation, uint32_t at, const ThumbInfo& info,
                            const std::string& name, const ImageRecord& thumb) {
    if (at == 0 || name.empty() || name.size() >= UINT16_MAX ||
        name.find('\0') != std::string::npos) {
        return 0;
    }
    DatabaseLockGuard guard(lock_);
    if (!sync() || generation != generation_) return 0;
    const int dtf = fileno(dtf_);
    const uint64_t recordsSize = SizeOf(dff_);
    if (recordsSize < kThumbHeaderSize || SizeOf(dtf) < kThumbHeaderSize) {
        heal(0);  // cut short since it was opened
        return 0;
    }

    // Where the new record gets linked: the node's firstFile, or the next of
    // the chain's real last record (another writer may have added behind
    // the tail the caller saw).
    uint64_t linkAt = 0;
    uint32_t chainStart = at;
    // The node is read again under the lock. Another writer may have given the folder its first
    // record since the caller's lookup, and then the chain is walked from that record instead.
    if (intoNode) {
        ThumbDirNode node{};
        if (!SoundLink(at, 0, kNodeSize, SizeOf(ddf_)) || !readNode(at, SizeOf(ddf_), node)) {
            heal(0);
            return 0;
        }
        if (node.firstFile == 0) {
            linkAt = uint64_t(at) + kNodeFirstFile;
            chainStart = 0;
        } else {
            chainStart = node.firstFile;
        }
    }
    uint32_t tail = 0;
    if (chainStart != 0) {
        // The records behind what the caller saw: another writer may have
        // stored this very file meanwhile.
        const ChainWalk walk = walkChain(chainStart, 0, recordsSize, &name, info.timeKey);
        // A chain whose head could not be read is treated as damage.
        if (walk.damaged || walk.last == 0) {
            heal(0);
            return 0;
        }
        // Another writer stored the same name and time key meanwhile, so its record is returned
        // and no second stream is written.
        if (walk.found) return walk.offset;
        tail = walk.last;
        linkAt = uint64_t(tail) + kRecordNext;
    }

    // The stream and the record first, the link that makes them reachable last.
    const uint64_t streamAt = SizeOf(dtf);
    const uint16_t nameLength = uint16_t(name.size() + 1);
    if (streamAt >= UINT32_MAX || recordsSize + kRecordHeaderSize + nameLength > UINT32_MAX)
        return 0;
    // A failed stream write is cut back, so the next stream starts where this one would have.
    if (AppendJpegStream(thumb, dtf_) != 0 || std::fflush(dtf_) != 0) {
        if (::ftruncate(dtf, off_t(streamAt)) != 0) {
            // The unreachable bytes stay; the next stream goes behind them.
        }
        return 0;
    }
    // Streams are appended before their records, so records stay in the order of their streams, as
    // the repair logic requires.
    ThumbInfo stored = info;
    stored.thumbOffset = uint32_t(streamAt);
    stored.prev = tail;
    stored.next = 0;
    std::vector<uint8_t> record(kRecordHeaderSize + nameLength, 0);
    EncodeRecordHeader(stored, nameLength, record.data());
    std::memcpy(record.data() + kRecordHeaderSize, name.data(), name.size());
    if (!WriteAt(dff_, recordsSize, record.data(), record.size())) return 0;
    // The very first record of a node is linked from the node's firstFile field in image.ddf.
    // Every other record is linked from its tail's next field in image.dff.
    const int linkFile = intoNode && tail == 0 ? ddf_ : dff_;
    if (!WriteLink(linkFile, linkAt, uint32_t(recordsSize))) return 0;
    return uint32_t(recordsSize);
}

// A stale or missing hit also returns kDamaged, so the caller treats it as a miss. heal receives
// the record's offset, so the record whose stream failed is known.
int ThumbStore::readThumb(const FileLookup& hit, ImageRecord& image) {
    DatabaseLockGuard guard(lock_);
    if (!sync() || !hit.found || hit.generation != generation_) return kDamaged;
    const int result = decodeStream(hit.info.thumbOffset, image);
    if (result == kDamaged) heal(hit.offset);
    return result;
}

// The offset must fall within the stream file. After a successful load the header fields are
// filled in: biSize 40, one plane, compression 0, and biSizeImage as row stride times height.
int ThumbStore::decodeStream(uint32_t thumbOffset, ImageRecord& image) {
    if (thumbOffset < kThumbHeaderSize || thumbOffset >= SizeOf(fileno(dtf_))) return kDamaged;
    const int result = GuardedLoad(image, [&] { return LoadJpegStream(image, dtf_, thumbOffset); });
    if (result != kOk) return result;
    BITMAPINFOHEADER& header = image.header;
    header.biSize = 40;
    header.biPlanes = 1;
    header.biCompression = 0;
    header.biSizeImage =
        uint32_t(RowStride(header.biWidth, header.biBitCount)) * uint32_t(header.biHeight);
    return kOk;
}

}  // namespace pelora
