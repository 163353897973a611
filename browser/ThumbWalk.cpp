/*
 * Checks a thumbnail database made of node bytes, record bytes and the size of a stream file, and
 * reports how far each file holds together. Walker first walks the folder node tree depth-first
 * from the node just past the header, following each node's chain of file records. Every link,
 * record and problem lands in one DatabaseWalk. It then checks that record byte spans do not
 * overlap and that stream offsets rise in record order. Failures lower nodesEnd or recordsEnd,
 * which deadLinks and lastKeptRecord read afterwards.
 */
#include "browser/ThumbWalk.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "browser/ThumbLayout.h"

namespace pelora {

namespace {

// Example: At("records overlap", 144) gives "records overlap at 144".
std::string At(const char* what, uint64_t offset) {
    return std::string(what) + " at " + std::to_string(offset);
}

class Walker {
  public:
    Walker(const std::vector<uint8_t>& nodes, const std::vector<uint8_t>& records,
           uint64_t streamsSize, DatabaseWalk& walk)
        : nodes_(nodes),
          records_(records),
          recordsSize_(std::min<uint64_t>(records.size(), UINT32_MAX)),
          streamsSize_(streamsSize),
          walk_(walk) {}

    void run() {
        // With the sizes in the comment below, 300 node bytes give (300 - 32) / 112 = 2 whole
        // nodes, so nodesWhole_ is 256 and the 44 trailing bytes are reported. Fewer bytes than
        // the header leave no node to walk.
        const uint64_t nodesSize = std::min<uint64_t>(nodes_.size(), UINT32_MAX);
        // Nodes are appended whole at 32 + k * 112: bytes behind the last
        // whole one are a node cut short.
        nodesWhole_ = nodesSize < kThumbHeaderSize
                          ? kThumbHeaderSize
                          : uint32_t(kThumbHeaderSize +
                                     (nodesSize - kThumbHeaderSize) / kNodeSize * kNodeSize);
        walk_.nodesEnd = nodesWhole_;
        walk_.recordsEnd = uint32_t(recordsSize_);
        if (nodesSize != nodesWhole_) {
            walk_.problems.push_back(At("image.ddf ends inside a node", nodesWhole_));
        }
        walkNodes();
        checkRecordSpans();
        checkStreams();
    }

  private:
    struct Pending {
        // field is the byte offset of the link inside its holder. viaLink is false only for the
        // starting node, which no link points to.
        uint32_t target, holder, field;
        bool viaLink;
    };
    struct Span {
        uint64_t begin, end;
    };

    void misplaced(const char* what, uint32_t at) {
        walk_.problems.push_back(At(what, at));
        // Flags the problem without lowering any end. The cut helpers below only ever lower an
        // end, through min.
        walk_.misplaced = true;
    }
    void cutNodes(const char* what, uint32_t at) {
        walk_.problems.push_back(At(what, at));
        walk_.nodesEnd = std::min(walk_.nodesEnd, at);
    }
    void cutRecords(const char* what, uint32_t at) {
        walk_.problems.push_back(At(what, at));
        walk_.recordsEnd = std::min(walk_.recordsEnd, at);
    }

    void walkNodes() {
        std::vector<Pending> pending;
        // A stack makes the walk depth-first. The child is pushed after the sibling, so it is
        // visited first.
        if (nodesWhole_ >= kThumbHeaderSize + kNodeSize)
            pending.push_back({kThumbHeaderSize, 0, 0, false});
        std::unordered_set<uint32_t> seen;
        while (!pending.empty()) {
            const Pending next = pending.back();
            pending.pop_back();
            const uint32_t at = next.target;
            // Links are recorded before they are checked, so deadLinks also sees ones that go
            // nowhere.
            if (next.viaLink) walk_.links.push_back({next.holder, next.field, at, true, true});
            if (at >= nodesWhole_) {
                walk_.problems.push_back(At("a node link past the end of image.ddf to", at));
                continue;
            }
            // A target must be node-aligned and lie after its holder; with the seen set this rules
            // out loops.
            if (at < kThumbHeaderSize || at <= next.holder ||
                (at - kThumbHeaderSize) % kNodeSize != 0) {
                misplaced("a bad node link to", at);
                continue;
            }
            if (!seen.insert(at).second) {
                misplaced("a node linked twice", at);
                continue;
            }
            const ThumbDirNode node = DecodeNode(nodes_.data() + at);
            // A name filling its whole field with no terminating zero cuts the node data at that
            // node.
            if (strnlen(node.name, sizeof node.name) == sizeof node.name) {
                cutNodes("a node name without its end", at);
                continue;
            }
            ++walk_.folders;
            // The sibling link sits at byte 104 of a node, the first child at 0 and the first file
            // at 108.
            if (node.nextSibling != 0) pending.push_back({node.nextSibling, at, at + 104, true});
            if (node.firstChild != 0) pending.push_back({node.firstChild, at, at, true});
            walkChain(at, node.firstFile);
        }
    }

    void walkChain(uint32_t node, uint32_t firstFile) {
        // The first link lives in the node's field at byte 108. Later links live in each record's
        // field at byte 18.
        uint32_t holder = node, field = node + 108, previous = 0;
        bool inNodes = true;
        for (uint32_t at = firstFile; at != 0;) {
            walk_.links.push_back({holder, field, at, inNodes, false});
            if (at >= recordsSize_) {
                walk_.problems.push_back(At("a record link past the end of image.dff to", at));
                return;
            }
            // Records in a chain must lie at strictly rising offsets past the header.
            if (at < kThumbHeaderSize || at <= previous) {
                misplaced("a bad record link to", at);
                return;
            }
            if (!seenRecords_.insert(at).second) {
                misplaced("a record linked twice", at);
                return;
            }
            if (uint64_t(at) + kRecordHeaderSize > recordsSize_) {
                // An end of UINT64_MAX makes this span overlap every later record in
                // checkRecordSpans.
                spans_.push_back({at, UINT64_MAX});
                cutRecords("a record cut short", at);
                return;
            }
            uint16_t nameLength = 0;
            const ThumbInfo info = DecodeRecordHeader(records_.data() + at, nameLength);
            const uint64_t end = uint64_t(at) + kRecordHeaderSize + nameLength;
            spans_.push_back({at, end});
            if (end > recordsSize_) {
                spans_[spans_.size() - 1].end = UINT64_MAX;
                cutRecords("a record cut short", at);
                return;
            }
            // The name must be non-empty and end in a zero at its last byte.
            if (nameLength == 0 || records_[size_t(end) - 1] != 0) {
                cutRecords("a record name without its end", at);
                return;
            }
            // Each record must point back to the one before it; the first points back to 0.
            if (info.prev != previous) {
                cutRecords("a wrong prev link", at);
                return;
            }
            walk_.records.push_back({at, info.thumbOffset});
            previous = holder = at;
            field = at + 18;
            inNodes = false;
            at = info.next;
        }
    }

    // Records never share bytes; one that runs into the next was not
    // written there.
    void checkRecordSpans() {
        // After sorting, only neighbours need comparing. {100, 150} followed by {140, 180} reports
        // an overlap at 140.
        std::sort(spans_.begin(), spans_.end(),
                  [](const Span& a, const Span& b) { return a.begin < b.begin; });
        for (size_t i = 1; i < spans_.size(); ++i) {
            if (spans_[i].begin < spans_[i - 1].end)
                misplaced("records overlap", uint32_t(spans_[i].begin));
        }
    }

    // A record's stream is appended just before the record, so streams
    // follow the order of their records; the first record whose stream does
    // not fit that order, or lies outside image.dtf, is where the records
    // stop holding.
    void checkStreams() {
        std::sort(walk_.records.begin(), walk_.records.end(),
                  [](const WalkedRecord& a, const WalkedRecord& b) { return a.offset < b.offset; });
        uint32_t previousStream = 0;
        for (const WalkedRecord& record : walk_.records) {
            // Records past a cut already made are not checked.
            if (record.offset >= walk_.recordsEnd) break;
            if (record.thumbOffset < kThumbHeaderSize) {
                cutRecords("a stream offset into the header in record", record.offset);
            } else if (record.thumbOffset <= previousStream) {
                // Example: stream offsets 40, 90, 60 cut the records at the third record.
                cutRecords("a stream out of order in record", record.offset);
            } else if (record.thumbOffset >= streamsSize_) {
                cutRecords("a stream offset outside image.dtf in record", record.offset);
            } else {
                previousStream = record.thumbOffset;
                continue;
            }
            break;
        }
    }

    const std::vector<uint8_t>& nodes_;
    const std::vector<uint8_t>& records_;
    const uint64_t recordsSize_;
    const uint64_t streamsSize_;
    DatabaseWalk& walk_;
    uint32_t nodesWhole_ = kThumbHeaderSize;
    std::unordered_set<uint32_t> seenRecords_;
    std::vector<Span> spans_;
};

}  // namespace

std::vector<WalkedLink> DatabaseWalk::deadLinks() const {
    std::vector<WalkedLink> dead;
    for (const WalkedLink& link : links) {
        // Dead means the link's holder is still below its file's end but its target is not.
        const bool holderKept = link.holder < (link.inNodes ? nodesEnd : recordsEnd);
        const bool targetGone = link.target >= (link.toNode ? nodesEnd : recordsEnd);
        if (holderKept && targetGone) dead.push_back(link);
    }
    return dead;
}

const WalkedRecord* DatabaseWalk::lastKeptRecord() const {
    const WalkedRecord* last = nullptr;
    // checkStreams left records sorted by offset, so the last match is the highest kept record.
    // The pointer is into records.
    for (const WalkedRecord& record : records) {
        if (record.offset < recordsEnd) last = &record;
    }
    return last;
}

DatabaseWalk WalkDatabase(const std::vector<uint8_t>& nodes, const std::vector<uint8_t>& records,
                          uint64_t streamsSize) {
    DatabaseWalk walk;
    // The Walker holds references to the inputs only for this call.
    Walker(nodes, records, streamsSize, walk).run();
    return walk;
}

}  // namespace pelora
