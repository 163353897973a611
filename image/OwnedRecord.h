// A move-only owner of one ImageRecord with its pixels, frames and sequence.
#pragma once

#include <utility>

#include "image/ImageRecord.h"

namespace pelora {

class OwnedRecord {
  public:
    OwnedRecord() = default;
    OwnedRecord(OwnedRecord&& other) noexcept : image_(other.image_) { other.image_ = ImageRecord{}; }
    OwnedRecord& operator=(OwnedRecord&& other) noexcept {
        if (this != &other) {
            ReleaseRecord(image_);
            image_ = other.image_;
            other.image_ = ImageRecord{};
        }
        return *this;
    }
    OwnedRecord(const OwnedRecord&) = delete;
    OwnedRecord& operator=(const OwnedRecord&) = delete;
    ~OwnedRecord() { ReleaseRecord(image_); }

    [[nodiscard]] ImageRecord& get() { return image_; }
    [[nodiscard]] const ImageRecord& get() const { return image_; }
    ImageRecord& operator*() { return image_; }
    const ImageRecord& operator*() const { return image_; }
    ImageRecord* operator->() { return &image_; }
    const ImageRecord* operator->() const { return &image_; }

  private:
    ImageRecord image_{};
};

}  // namespace pelora
