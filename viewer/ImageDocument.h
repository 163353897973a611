// The picture the viewer shows, without a window: the loaded record (with
// its frames), its display bitmap and the loading state. The image view
// window asks it for files and draws what it holds; commands that change
// the picture go through it. It owns the decode thread and the cache of
// recently decoded pictures, and plays animations on a timer of the window
// thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "viewer/DecodeThread.h"
#include "viewer/DisplayCache.h"
#include "viewer/ZoomModel.h"

namespace pelora {

class CAnimationPlayer;

enum class DocumentState {
    Empty,      // no file asked for: nothing to draw
    Loading,    // the current file is being decoded; the picture before it stays drawn
    Shown,      // the record and its display bitmap are here and drawn
    Failed,     // the current file could not be loaded (see result()); nothing to draw
    NoPicture,  // the current file is of a type without a picture to draw
};

class CImageDocument : public QObject {
    Q_OBJECT
  public:
    // `decode` runs on the decode thread (tests put a slower one in).
    explicit CImageDocument(QObject* parent = nullptr,
                            DecodeThread::Decode decode = DecodeForDisplay);
    ~CImageDocument() override;

    // Makes `path` current: shown at once when the cache holds it at the size
    // `zoom` gives it, else decoded (Loading until the result arrives).
    void open(const std::string& path, uint16_t formatCode, const ZoomModel& zoom);
    // Decodes the current file again for `zoom` (it needs more pixels); an
    // edited picture is converted again from its record instead.
    void reload(const ZoomModel& zoom);
    // The file `from` is now called `to`: the picture stays, under its new name.
    void fileRenamed(const std::string& from, const std::string& to);
    // Releases the picture: Empty.
    void close();
    // Decodes these files ahead of time for `zoom` (replacing earlier wishes).
    void preload(const std::vector<std::string>& paths, const ZoomModel& zoom);
    // Scales the display bitmap in memory to a new display size.
    void rescale(int width, int height);
    // Changes the picture in memory: `change` works on a copy of the record,
    // then the display bitmap is made again at the current display size.
    // The file is not touched; its cache entry no longer holds the picture
    // shown. False, with nothing changed, when there is no picture or
    // `change` fails.
    bool edit(const std::function<bool(ImageRecord&)>& change);
    // Colour preview: shows the picture adjusted by AdjustColoursPacked with
    // these arguments, on a copy of its own (made on the first call, reset to
    // the unadjusted pixels on each later one). The record and the file are
    // not touched. False when there is no picture.
    bool previewColours(uint32_t modelAndA, uint32_t bAndC);
    // Ends the preview: `keep` makes the last adjustment an edit of the
    // picture; otherwise the picture shows exactly as before.
    void endColourPreview(bool keep);
    [[nodiscard]] bool previewing() const { return static_cast<bool>(previewBase_); }

    [[nodiscard]] DocumentState state() const { return state_; }
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] uint16_t formatCode() const { return formatCode_; }
    // Result code of the last load of the current file (0 while loading).
    [[nodiscard]] int result() const { return result_; }
    [[nodiscard]] float loadSeconds() const { return loadSeconds_; }
    // The record of the current file as loaded and normalised, with its
    // frames; null unless Shown.
    [[nodiscard]] const ImageRecord* record() const;
    [[nodiscard]] uint16_t sourceBitCount() const {
        return picture_ ? picture_->sourceBitCount : 0;
    }
    [[nodiscard]] int sourceWidth() const { return sourceWidth_; }
    [[nodiscard]] int sourceHeight() const { return sourceHeight_; }
    // What the view draws one to one: the display bitmap (for an animation,
    // its current frame at the display size). While Loading it still shows
    // an earlier picture, of shownPath().
    [[nodiscard]] const QImage& bitmap() const { return bitmap_; }
    [[nodiscard]] const std::string& shownPath() const { return shownPath_; }
    // Whether an animation is playing.
    [[nodiscard]] bool animating() const;
    // Whether an edit changed the picture since it was loaded.
    [[nodiscard]] bool edited() const { return edited_; }

    // Whether the decode thread has finished every request, preloads included.
    [[nodiscard]] bool decoderIdle() const { return decoder_.idle(); }
    [[nodiscard]] const DisplayCache& cache() const { return cache_; }

  signals:
    // The state, the picture or its bitmap changed: lay out and repaint.
    void changed();
    // Only the bitmap's pixels changed (a new animation frame): repaint.
    void frameShown();

  protected:
    bool event(QEvent* event) override;

  private:
    void adopt(const DecodeResult& result);
    void showInterim(const DecodeResult& result);
    void releasePicture();
    void request(const ZoomModel& zoom);
    void startAnimation();
    void stopAnimation();
    void showFrame(const QImage& frame);

    DocumentState state_ = DocumentState::Empty;
    std::string path_;
    uint16_t formatCode_ = 0;
    int result_ = 0;
    float loadSeconds_ = 0;
    int sourceWidth_ = 0, sourceHeight_ = 0;
    std::shared_ptr<const LoadedPicture> picture_;
    bool edited_ = false;  // the picture differs from the file's
    QImage bitmap_;
    std::string shownPath_;     // the file bitmap_ shows
    uint64_t shownSerial_ = 0;  // the request that bitmap_ answered
    uint64_t nextSerial_ = 1;
    uint64_t awaitedSerial_ = 0;  // 0: nothing on its way
    DecodeRequest awaited_;       // the request awaitedSerial_ names
    std::unique_ptr<CAnimationPlayer> player_;
    std::unique_ptr<OwnedRecord> previewBase_;  // the picture unadjusted, at 8, 24 or 32 bits
    std::unique_ptr<OwnedRecord> preview_;      // the adjusted copy shown
    QImage unadjustedBitmap_;                   // what the preview covers
    DisplayCache cache_;
    DecodeThread decoder_;  // declared last, destroyed first: no result arrives half-way
};

}  // namespace pelora
