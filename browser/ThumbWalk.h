// One walk over the whole thumbnail database, from the bytes of image.ddf
// and image.dff and the size of image.dtf: every node and record reachable
// from the first node, every link followed, and what does not hold. The
// check reports the problems; the repair cuts the files back to the ends
// found here, or starts afresh when a link is misplaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pelora {

struct WalkedRecord {
    uint32_t offset = 0;
    uint32_t thumbOffset = 0;
};

struct WalkedLink {
    uint32_t holder = 0;  // the node or record that stores the link
    uint32_t field = 0;   // where the link is stored
    uint32_t target = 0;
    bool inNodes = false;  // holder and field are in image.ddf, else in image.dff
    bool toNode = false;   // the target is a node, else a record
};

struct DatabaseWalk {
    uint64_t folders = 0;
    std::vector<WalkedRecord> records;  // every whole record reached, by offset
    std::vector<WalkedLink> links;      // every non-zero link found
    std::vector<std::string> problems;
    // A link that leads backwards, into a header, between items or to an item
    // already reached: no earlier state of the files can be told from it.
    bool misplaced = false;
    // The nodes and records before these offsets hold; each end lies at the
    // start of an item (or at the file's end).
    uint32_t nodesEnd = 0;
    uint32_t recordsEnd = 0;

    [[nodiscard]] bool whole() const { return problems.empty(); }
    // The links that lead at or past an end from a node or record kept.
    [[nodiscard]] std::vector<WalkedLink> deadLinks() const;
    // The last record kept, or null.
    [[nodiscard]] const WalkedRecord* lastKeptRecord() const;
};

[[nodiscard]] DatabaseWalk WalkDatabase(const std::vector<uint8_t>& nodes,
                                        const std::vector<uint8_t>& records, uint64_t streamsSize);

}  // namespace pelora
