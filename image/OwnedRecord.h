// Owners for the C-heap parts of a record: whoever holds an OwnedRecord
// holds its pixels, frame chain and sequence, and they go with it when it is
// moved and are freed when it goes away.
#pragma once

#include <memory>

#include "image/ImageRecord.h"

namespace pelora {

class OwnedRecord {
  public:
    // An Empty (all zero) record.
    OwnedRecord() = default;
    // Takes everything `record` holds and leaves it all zero.
    explicit OwnedRecord(ImageRecord&& record) noexcept;
    OwnedRecord(OwnedRecord&& other) noexcept;
    OwnedRecord& operator=(OwnedRecord&& other) noexcept;
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;
    ~OwnedRecord() { ReleaseRecord(record_); }

    [[nodiscard]] ImageRecord& get() { return record_; }
    [[nodiscard]] const ImageRecord& get() const { return record_; }
    ImageRecord& operator*() { return record_; }
    const ImageRecord& operator*() const { return record_; }
    ImageRecord* operator->() { return &record_; }
    const ImageRecord* operator->() const { return &record_; }

    // Hands the record out; the caller frees it (ReleaseRecord) and this
    // owner is left Empty. The frames' owner pointers still name this
    // object: OwnedRecord(std::move(raw)) or AttachFrames sets them again.
    [[nodiscard]] ImageRecord release() noexcept;
    // Frees what is held; the record is Empty afterwards.
    void reset() noexcept { ReleaseRecord(record_); }

  private:
    ImageRecord record_{};
};

// Owns one frame chain not (or no longer) linked into a record; frees every
// frame of the chain.
class OwnedFrame {
  public:
    OwnedFrame() = default;
    explicit OwnedFrame(FrameRecord* chain) noexcept : chain_(chain) {}
    OwnedFrame(OwnedFrame&& other) noexcept : chain_(other.release()) {}
    OwnedFrame& operator=(OwnedFrame&& other) noexcept;
    OwnedFrame(const OwnedFrame&) = delete;
    OwnedFrame& operator=(const OwnedFrame&) = delete;
    ~OwnedFrame() { reset(); }

    [[nodiscard]] FrameRecord* get() const { return chain_; }
    FrameRecord& operator*() const { return *chain_; }
    FrameRecord* operator->() const { return chain_; }
    [[nodiscard]] FrameRecord* release() noexcept {
        FrameRecord* chain = chain_;
        chain_ = nullptr;
        return chain;
    }
    void reset(FrameRecord* chain = nullptr) noexcept;

  private:
    FrameRecord* chain_ = nullptr;
};

// Points every frame of the record's chain back at the record, after the
// record itself has moved.
void AttachFrames(ImageRecord& record);

// A snapshot block (SnapshotCopy, the transforms) freed with FreeSnapshot.
struct SnapshotDeleter {
    void operator()(RecordSnapshot* snapshot) const { FreeSnapshot(snapshot); }
};
using OwnedSnapshot = std::unique_ptr<RecordSnapshot, SnapshotDeleter>;

}  // namespace pelora
