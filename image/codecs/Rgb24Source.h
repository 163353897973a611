// The 24-bit picture a saver writes: the caller's record when it is 24-bit,
// else a converted copy, so the caller's record is never changed.
#pragma once

#include "image/ImageRecord.h"

namespace pelora {

class Rgb24Source {
  public:
    explicit Rgb24Source(const ImageRecord& image);
    ~Rgb24Source();
    Rgb24Source(const Rgb24Source&) = delete;
    Rgb24Source& operator=(const Rgb24Source&) = delete;

    // 0, or the result code of a picture that cannot be written.
    [[nodiscard]] int result() const { return result_; }
    [[nodiscard]] const ImageRecord& image() const { return *image_; }

  private:
    RecordSnapshot* copy_ = nullptr;
    const ImageRecord* image_;
    int result_ = 0;
};

}  // namespace pelora
