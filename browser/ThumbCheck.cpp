// The whole-database walk behind `pelora-tool thumbs --check`.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "browser/ThumbStore.h"
#include "image/OwnedRecord.h"

namespace pelora {

namespace {

uint64_t FileSize(int fd) {
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > 0 ? uint64_t(info.st_size) : 0;
}

bool ReadExactly(int fd, uint64_t offset, void* buffer, size_t count) {
    return ::pread(fd, buffer, count, off_t(offset)) == ssize_t(count);
}

std::string At(const char* what, uint32_t offset) {
    return std::string(what) + " at " + std::to_string(offset);
}

}  // namespace

ThumbCheckReport ThumbStore::check() {
    ThumbCheckReport report;
    if (!isOpen()) {
        report.problems.push_back("the database is not open");
        return report;
    }
    DatabaseLockGuard guard(lock_);
    const uint64_t nodesSize = FileSize(ddf_);
    const uint64_t recordsSize = FileSize(dff_);
    const uint64_t streamsSize = FileSize(fileno(dtf_));

    struct Pending {
        uint32_t offset;
        uint32_t from;  // the node that links to it; links lead forwards
    };
    std::vector<Pending> pending;
    if (nodesSize >= kThumbHeaderSize + kNodeSize)
        pending.push_back({kThumbHeaderSize, 0});
    else if (nodesSize != kThumbHeaderSize)
        report.problems.push_back("image.ddf ends inside a node");
    std::unordered_set<uint32_t> seenNodes;
    std::unordered_set<uint32_t> seenRecords;
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        ThumbDirNode node{};
        if (next.offset < kThumbHeaderSize || next.offset <= next.from ||
            !readNode(next.offset, nodesSize, node)) {
            report.problems.push_back(At("a bad node link to", next.offset));
            continue;
        }
        if (!seenNodes.insert(next.offset).second) {
            report.problems.push_back(At("a node linked twice", next.offset));
            continue;
        }
        ++report.folders;
        if (strnlen(node.name, sizeof node.name) == sizeof node.name) {
            report.problems.push_back(At("a node name without its end", next.offset));
        }
        if (node.nextSibling != 0) pending.push_back({node.nextSibling, next.offset});
        if (node.firstChild != 0) pending.push_back({node.firstChild, next.offset});

        uint32_t previous = 0;
        for (uint32_t at = node.firstFile; at != 0;) {
            uint8_t header[kRecordHeaderSize];
            if (at < kThumbHeaderSize || at <= previous ||
                uint64_t(at) + kRecordHeaderSize > recordsSize ||
                !ReadExactly(dff_, at, header, kRecordHeaderSize)) {
                report.problems.push_back(At("a bad record link to", at));
                break;
            }
            if (!seenRecords.insert(at).second) {
                report.problems.push_back(At("a record linked twice", at));
                break;
            }
            ++report.records;
            uint16_t nameLength = 0;
            const ThumbInfo info = DecodeRecordHeader(header, nameLength);
            std::vector<char> name(nameLength);
            if (nameLength == 0 || uint64_t(at) + kRecordHeaderSize + nameLength > recordsSize ||
                !ReadExactly(dff_, at + kRecordHeaderSize, name.data(), nameLength) ||
                name.back() != 0) {
                report.problems.push_back(At("a record name without its end", at));
            }
            if (info.prev != previous) report.problems.push_back(At("a wrong prev link", at));
            OwnedRecord thumb;
            if (info.thumbOffset < kThumbHeaderSize || info.thumbOffset >= streamsSize) {
                report.problems.push_back(At("a stream offset outside image.dtf in record", at));
            } else {
                if (decodeStream(info.thumbOffset, *thumb))
                    ++report.streamsDecoded;
                else
                    report.problems.push_back(At("a stream that does not decode in record", at));
            }
            previous = at;
            at = info.next;
        }
    }
    return report;
}

}  // namespace pelora
