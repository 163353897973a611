/*
 * Moves image records and frame chains between owners. MoveRecord copies the record's bytes,
 * zero-fills the old copy and points each frame's owner at the record's new address. Both
 * OwnedRecord move operations go through it, while OwnedFrame frees its chain one frame at a time.
 */
#include "image/OwnedRecord.h"

#include <cstring>

namespace pelora {
namespace {

// Moves every field from `from` to `to` and zero-fills `from`; `to` must
// hold nothing.
void MoveRecord(ImageRecord& to, ImageRecord& from) noexcept {
    // The zero fill leaves `from` Empty, so the pixels, frames and sequence end up with a single
    // holder after the move.
    std::memcpy(&to, &from, sizeof to);
    std::memset(&from, 0, sizeof from);
    AttachFrames(to);
}

}  // namespace

void AttachFrames(ImageRecord& record) {
    for (FrameRecord* frame = record.firstFrame; frame != nullptr; frame = frame->next) {
        frame->owner = &record;
    }
}

OwnedRecord::OwnedRecord(ImageRecord&& record) noexcept {
    MoveRecord(record_, record);
}

OwnedRecord::OwnedRecord(OwnedRecord&& other) noexcept {
    MoveRecord(record_, other.record_);
}

OwnedRecord& OwnedRecord::operator=(OwnedRecord&& other) noexcept {
    // Without this check, self-assignment would release the record and then copy its freed
    // pointers back into it.
    if (this != &other) {
        ReleaseRecord(record_);
        MoveRecord(record_, other.record_);
    }
    return *this;
}

ImageRecord OwnedRecord::release() noexcept {
    const ImageRecord record = record_;
    std::memset(&record_, 0, sizeof record_);
    return record;
}

OwnedFrame& OwnedFrame::operator=(OwnedFrame&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
}

void OwnedFrame::reset(FrameRecord* chain) noexcept {
    FrameRecord* frame = chain_;
    chain_ = chain;
    while (frame != nullptr) {
        FrameRecord* next = frame->next;
        FreeFrame(frame);
        frame = next;
    }
}

}  // namespace pelora
