// Mending the thumbnail database: the rule is told at the top of
// ThumbStore.h. Everything here runs with the database lock held.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "browser/ThumbFiles.h"
#include "browser/ThumbStore.h"
#include "browser/ThumbWalk.h"
#include "image/OwnedRecord.h"
#include "image/ResultCode.h"

namespace pelora {

using thumbfiles::CompleteHeader;
using thumbfiles::ReadWhole;
using thumbfiles::SizeOf;

namespace {

// A cut explains one stream cut short, the last; each round cuts something
// away, so a few rounds always do.
constexpr int kMaxRounds = 6;
constexpr int kMaxLastStreamCuts = 1;

}  // namespace

bool ThumbStore::advanceGeneration() {
    if (!lock_.advanceGeneration()) return false;
    generation_ = lock_.generation();
    return true;
}

void ThumbStore::heal(uint32_t failedRecord) {
    if (!repairs_ || !filesOpen()) return;
    bool advanced = false;
    int lastStreamCuts = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
        std::vector<uint8_t> nodes, records;
        if (!ReadWhole(ddf_, nodes) || !ReadWhole(dff_, records)) return;
        const uint64_t streamsSize = SizeOf(fileno(dtf_));
        DatabaseWalk walk = WalkDatabase(nodes, records, streamsSize);
        if (walk.misplaced) {
            startAfresh();
            return;
        }
        uint64_t streamsEnd = streamsSize;
        if (failedRecord == 0) {
            // The last stream kept must decode: a file cut inside it leaves
            // it short.
            if (const WalkedRecord* last = walk.lastKeptRecord()) {
                OwnedRecord image;
                if (decodeStream(last->thumbOffset, *image) == kDamaged) {
                    if (++lastStreamCuts > kMaxLastStreamCuts) {
                        startAfresh();
                        return;
                    }
                    failedRecord = last->offset;
                }
            }
        }
        // A record whose stream does not decode goes with everything
        // appended after it; the streams before its own stay whole.
        for (const WalkedRecord& record : walk.records) {
            if (record.offset == failedRecord && record.offset < walk.recordsEnd) {
                walk.recordsEnd = record.offset;
                streamsEnd = record.thumbOffset;
            }
        }
        failedRecord = 0;
        const std::vector<WalkedLink> dead = walk.deadLinks();
        const bool headerShort = nodes.size() < kThumbHeaderSize ||
                                 records.size() < kThumbHeaderSize ||
                                 streamsSize < kThumbHeaderSize;
        if (!headerShort && dead.empty() && walk.nodesEnd == nodes.size() &&
            walk.recordsEnd == records.size() && streamsEnd == streamsSize) {
            return;
        }
        // Offsets handed out until now may name bytes cut away: the
        // generation moves first, so even a repair cut short by a crash
        // leaves no instance trusting them.
        if (!advanced && !advanceGeneration()) return;
        advanced = true;
        if (!cutBack(walk.nodesEnd, walk.recordsEnd, streamsEnd, dead)) break;
    }
    startAfresh();
}

bool ThumbStore::cutBack(uint64_t nodesEnd, uint64_t recordsEnd, uint64_t streamsEnd,
                         const std::vector<WalkedLink>& deadLinks) {
    // Links first: were the cut itself cut short, nothing leads past an end.
    for (const WalkedLink& link : deadLinks) {
        if (!thumbfiles::WriteLink(link.inNodes ? ddf_ : dff_, link.field, 0)) return false;
    }
    const int dtf = fileno(dtf_);
    auto cut = [](int fd, uint64_t end) {
        return SizeOf(fd) <= end || ::ftruncate(fd, off_t(end)) == 0;
    };
    return cut(ddf_, nodesEnd) && cut(dff_, recordsEnd) && cut(dtf, streamsEnd) &&
           CompleteHeader(ddf_) && CompleteHeader(dff_) && CompleteHeader(dtf);
}

// The three files go aside for inspection (replacing those of an earlier
// repair) and new ones are made. Without a generation to tell the other
// instances, their open files would go on naming the old ones: then nothing
// is moved.
void ThumbStore::startAfresh() {
    if (!advanceGeneration()) return;
    closeFiles();
    for (const char* name : {"dtf", "dff", "ddf"}) {
        const std::string path = base_ + name;
        if (std::rename(path.c_str(), (path + ".damaged").c_str()) != 0 && errno != ENOENT) {
            if (::truncate(path.c_str(), 0) != 0) {
                // openFiles below fails on it too and leaves the store closed.
            }
        }
    }
    (void)openFiles();
}

}  // namespace pelora
