// The whole-database walk behind `pelora-tool thumbs --check`.
#include <string>

#include "browser/ThumbFiles.h"
#include "browser/ThumbStore.h"
#include "browser/ThumbWalk.h"
#include "image/OwnedRecord.h"
#include "image/ResultCode.h"

namespace pelora {

ThumbCheckReport ThumbStore::check() {
    ThumbCheckReport report;
    // The guard holds lock_ until the report returns, across the sync, the file reads and every
    // stream decode.
    DatabaseLockGuard guard(lock_);
    std::vector<uint8_t> nodes, records;
    if (!sync() || !thumbfiles::ReadWhole(ddf_, nodes) || !thumbfiles::ReadWhole(dff_, records)) {
        report.problems.push_back("the database cannot be opened or read");
        return report;
    }
    const uint64_t streamsSize = thumbfiles::SizeOf(fileno(dtf_));
    const DatabaseWalk walk = WalkDatabase(nodes, records, streamsSize);
    report.folders = walk.folders;
    report.records = walk.records.size();
    report.problems = walk.problems;
    for (const WalkedRecord& record : walk.records) {
        OwnedRecord thumb;
        // A stream outside image.dtf is one of the walk's problems already.
        const bool inside =
            record.thumbOffset >= kThumbHeaderSize && record.thumbOffset < streamsSize;
        if (inside && decodeStream(record.thumbOffset, *thumb) == kOk) {
            ++report.streamsDecoded;
            continue;
        }
        ++report.streamsBroken;
        if (inside) {
            // A record at offset 4096 whose stream fails adds "a stream that does not decode in
            // record 4096".
            report.problems.push_back("a stream that does not decode in record " +
                                      std::to_string(record.offset));
        }
    }
    return report;
}

}  // namespace pelora
