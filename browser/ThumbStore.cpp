#include "browser/ThumbStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "image/ByteReader.h"
#include "image/GuardedLoad.h"
#include "image/codecs/Jpeg.h"

namespace pelora {

namespace {

constexpr uint32_t kNodeFirstChild = offsetof(ThumbDirNode, firstChild);
constexpr uint32_t kNodeNextSibling = offsetof(ThumbDirNode, nextSibling);
constexpr uint32_t kNodeFirstFile = offsetof(ThumbDirNode, firstFile);
constexpr uint32_t kRecordNext = offsetof(ThumbFileRecord, next);

uint64_t SizeOf(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size < 0) return 0;
    return uint64_t(info.st_size);
}

bool ReadAt(int fd, uint64_t offset, void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, count, off_t(offset));
        if (got <= 0) return false;
        out += got;
        offset += uint64_t(got);
        count -= size_t(got);
    }
    return true;
}

bool WriteAt(int fd, uint64_t offset, const void* buffer, size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const ssize_t put = ::pwrite(fd, in, count, off_t(offset));
        if (put <= 0) return false;
        in += put;
        offset += uint64_t(put);
        count -= size_t(put);
    }
    return true;
}

bool WriteLink(int fd, uint64_t at, uint32_t value) {
    uint8_t bytes[4];
    StoreLE32(bytes, value);
    return WriteAt(fd, at, bytes, 4);
}

// Opens one database file for update, creating it with its zero header when
// it does not exist; a short header is completed.
int OpenDataFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    const uint64_t size = SizeOf(fd);
    if (size < kThumbHeaderSize) {
        const uint8_t zeros[kThumbHeaderSize] = {};
        if (!WriteAt(fd, size, zeros, kThumbHeaderSize - size)) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

bool NameEquals(const char* stored, size_t capacity, const std::string& name) {
    const size_t length = strnlen(stored, capacity);
    return length < capacity && length == name.size() &&
           std::memcmp(stored, name.data(), length) == 0;
}

// A link is sound when it leads forwards to a whole item inside the file.
bool SoundLink(uint32_t offset, uint32_t from, uint64_t itemSize, uint64_t fileSize) {
    return offset >= kThumbHeaderSize && offset > from && uint64_t(offset) + itemSize <= fileSize;
}

}  // namespace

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

uint32_t TimeKeyFromUnix(int64_t seconds, int64_t nanoseconds) {
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    const uint64_t ticks =
        uint64_t(seconds + kSecondsFrom1601To1970) * 10000000u + uint64_t(nanoseconds / 100);
    return uint32_t(ticks);
}

bool TimeKeyOfFile(const std::string& path, uint32_t& timeKey) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    timeKey = TimeKeyFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    return true;
}

bool ThumbStore::open(const std::string& folder) {
    close();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const std::string base = folder + "/image.";
    if (!lock_.open(base + "lock")) return false;
    DatabaseLockGuard guard(lock_);
    ddf_ = OpenDataFile(base + "ddf");
    dff_ = OpenDataFile(base + "dff");
    const int dtf = OpenDataFile(base + "dtf");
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
    return isOpen();
}

void ThumbStore::close() {
    if (ddf_ >= 0) ::close(ddf_);
    if (dff_ >= 0) ::close(dff_);
    if (dtf_ != nullptr) std::fclose(dtf_);
    ddf_ = dff_ = -1;
    dtf_ = nullptr;
    lock_.close();
}

bool ThumbStore::readNode(uint32_t offset, uint64_t size, ThumbDirNode& node) {
    uint8_t bytes[kNodeSize];
    if (uint64_t(offset) + kNodeSize > size || !ReadAt(ddf_, offset, bytes, kNodeSize))
        return false;
    node = DecodeNode(bytes);
    return true;
}

FolderLookup ThumbStore::findFolder(const std::string& folderPath) {
    FolderLookup result;
    const std::vector<std::string> components = SplitFolderPath(folderPath);
    if (components.empty() || !isOpen()) return result;
    for (const std::string& component : components) {
        // A longer name does not fit a node; cutting it could merge folders.
        if (component.size() > kMaxComponentLength) return result;
    }

    DatabaseLockGuard guard(lock_);
    const uint64_t size = SizeOf(ddf_);
    if (size < kThumbHeaderSize) return result;  // cut short since it was opened
    uint32_t parent = 0;
    uint32_t list = size >= kThumbHeaderSize + kNodeSize ? kThumbHeaderSize : 0;
    size_t level = 0;
    uint32_t lastOnLevel = 0;
    ThumbDirNode node{};
    for (; level < components.size(); ++level) {
        bool matched = false;
        lastOnLevel = 0;
        for (uint32_t at = list, from = parent; at != 0; from = at, at = node.nextSibling) {
            if (!SoundLink(at, from, kNodeSize, size) || !readNode(at, size, node)) return result;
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
    if (level == components.size()) {
        result.found = result.usable = true;
        result.node = parent;
        result.firstFile = node.firstFile;
        return result;
    }

    // Nothing links to a new top-level node, so it must be the first node.
    if (parent == 0 && lastOnLevel == 0 && size != kThumbHeaderSize) return result;
    const uint64_t count = components.size() - level;
    if (size + count * kNodeSize > UINT32_MAX) return result;
    // Write the new nodes, each the first child of the one before, then the
    // one link that makes them reachable.
    std::vector<uint8_t> bytes(size_t(count) * kNodeSize);
    for (uint64_t i = 0; i < count; ++i) {
        ThumbDirNode fresh{};
        const std::string& name = components[level + size_t(i)];
        std::memcpy(fresh.name, name.data(), name.size());
        fresh.firstChild = i + 1 < count ? uint32_t(size + (i + 1) * kNodeSize) : 0;
        EncodeNode(fresh, bytes.data() + i * kNodeSize);
    }
    if (!WriteAt(ddf_, size, bytes.data(), bytes.size())) return result;
    const uint32_t first = uint32_t(size);
    if (lastOnLevel != 0) {
        if (!WriteLink(ddf_, lastOnLevel + kNodeNextSibling, first)) return result;
    } else if (parent != 0) {
        if (!WriteLink(ddf_, parent + kNodeFirstChild, first)) return result;
    }
    result.usable = true;
    result.node = uint32_t(size + (count - 1) * kNodeSize);
    return result;
}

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
    constexpr size_t kFirstRead = kRecordHeaderSize + 256;
    uint8_t bytes[kFirstRead];
    std::vector<uint8_t> longName;
    uint32_t previous = 0;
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
        if (nameLength == 0 || uint64_t(at) + kRecordHeaderSize + nameLength > size) {
            walk.damaged = true;
            return walk;
        }
        walk.last = at;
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

FileLookup ThumbStore::findFile(uint32_t firstFile, const std::string& name, uint32_t timeKey,
                                uint32_t resumeAt) {
    FileLookup result;
    if (!isOpen() || firstFile == 0) return result;
    DatabaseLockGuard guard(lock_);
    const uint64_t size = SizeOf(dff_);
    const uint32_t start = resumeAt != 0 ? resumeAt : firstFile;
    ChainWalk walk = walkChain(start, 0, size, &name, timeKey);
    const uint32_t tail = walk.last;
    if (!walk.found && !walk.damaged && start != firstFile) {
        walk = walkChain(firstFile, start, size, &name, timeKey);
    }
    result.found = walk.found;
    result.damaged = walk.damaged;
    if (walk.found) {
        result.info = walk.info;
        result.offset = walk.offset;
    } else if (!walk.damaged) {
        result.offset = tail;
    }
    return result;
}

uint32_t ThumbStore::addFirst(uint32_t node, const ThumbInfo& info, const std::string& name,
                              const ImageRecord& thumb) {
    return append(true, node, info, name, thumb);
}

uint32_t ThumbStore::addAfter(uint32_t tail, const ThumbInfo& info, const std::string& name,
                              const ImageRecord& thumb) {
    return append(false, tail, info, name, thumb);
}

uint32_t ThumbStore::append(bool intoNode, uint32_t at, const ThumbInfo& info,
                            const std::string& name, const ImageRecord& thumb) {
    if (!isOpen() || at == 0 || name.empty() || name.size() >= UINT16_MAX ||
        name.find('\0') != std::string::npos) {
        return 0;
    }
    DatabaseLockGuard guard(lock_);
    const uint64_t recordsSize = SizeOf(dff_);
    if (recordsSize < kThumbHeaderSize || SizeOf(fileno(dtf_)) < kThumbHeaderSize) return 0;

    // Where the new record gets linked: the node's firstFile, or the next of
    // the chain's real last record (another writer may have added behind
    // the tail the caller saw).
    uint64_t linkAt = 0;
    uint32_t chainStart = at;
    if (intoNode) {
        ThumbDirNode node{};
        if (!SoundLink(at, 0, kNodeSize, SizeOf(ddf_)) || !readNode(at, SizeOf(ddf_), node))
            return 0;
        if (node.firstFile == 0) {
            linkAt = uint64_t(at) + kNodeFirstFile;
            chainStart = 0;
        } else {
            chainStart = node.firstFile;
        }
    }
    uint32_t tail = 0;
    if (chainStart != 0) {
        const ChainWalk walk = walkChain(chainStart, 0, recordsSize, nullptr, 0);
        if (walk.damaged || walk.last == 0) return 0;
        tail = walk.last;
        linkAt = uint64_t(tail) + kRecordNext;
    }

    // The stream and the record first, the link that makes them reachable last.
    const int dtf = fileno(dtf_);
    const uint64_t streamAt = SizeOf(dtf);
    const uint16_t nameLength = uint16_t(name.size() + 1);
    if (streamAt >= UINT32_MAX || recordsSize + kRecordHeaderSize + nameLength > UINT32_MAX)
        return 0;
    if (AppendJpegStream(thumb, dtf_) != 0 || std::fflush(dtf_) != 0) {
        if (::ftruncate(dtf, off_t(streamAt)) != 0) {
            // The unreachable bytes stay; the next stream goes behind them.
        }
        return 0;
    }
    ThumbInfo stored = info;
    stored.thumbOffset = uint32_t(streamAt);
    stored.prev = tail;
    stored.next = 0;
    std::vector<uint8_t> record(kRecordHeaderSize + nameLength, 0);
    EncodeRecordHeader(stored, nameLength, record.data());
    std::memcpy(record.data() + kRecordHeaderSize, name.data(), name.size());
    if (!WriteAt(dff_, recordsSize, record.data(), record.size())) return 0;
    const int linkFile = intoNode && tail == 0 ? ddf_ : dff_;
    if (!WriteLink(linkFile, linkAt, uint32_t(recordsSize))) return 0;
    return uint32_t(recordsSize);
}

bool ThumbStore::readThumb(uint32_t thumbOffset, ImageRecord& image) {
    if (!isOpen()) return false;
    DatabaseLockGuard guard(lock_);
    return decodeStream(thumbOffset, image);
}

bool ThumbStore::decodeStream(uint32_t thumbOffset, ImageRecord& image) {
    if (thumbOffset < kThumbHeaderSize || thumbOffset >= SizeOf(fileno(dtf_))) return false;
    if (GuardedLoad(image, [&] { return LoadJpegStream(image, dtf_, thumbOffset); }) != kOk)
        return false;
    BITMAPINFOHEADER& header = image.header;
    header.biSize = 40;
    header.biPlanes = 1;
    header.biCompression = 0;
    header.biSizeImage =
        uint32_t(RowStride(header.biWidth, header.biBitCount)) * uint32_t(header.biHeight);
    return true;
}

}  // namespace pelora
