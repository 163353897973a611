// CPreviewWnd: the preview pane below the folder tree. It shows the file last
// selected in the file list fitted into the pane: pictures decoded for the
// pane's size on a loader thread of its own (newest request wins, results
// handed over whole), animations with their frames running, and Flash movies
// through the Flash control.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/JobQueue.h"
#include "viewer/PreviewJob.h"

namespace pelora {

class CAnimationPlayer;
class CShockwaveFlash;

class CPreviewWnd : public QWidget {
    Q_OBJECT
  public:
    using Decode = std::function<PreviewResult(const PreviewRequest&)>;
    // `decode` runs on the loader thread (tests count or slow it).
    explicit CPreviewWnd(QWidget* parent = nullptr, Decode decode = DecodePreview);
    ~CPreviewWnd() override;

    // Shows the file at `path` (a full path), unless it is the current one.
    void showFile(const std::string& path);

    [[nodiscard]] const std::string& currentPath() const { return path_; }
    // The format code of the current file; -1 before the first.
    [[nodiscard]] int previewKind() const { return previewKind_; }
    // What the pane draws fitted: the current file's bitmap, or its
    // animation's current frame; null while there is nothing to draw.
    [[nodiscard]] const QImage& picture() const { return picture_; }
    // The client size the picture was decoded for.
    [[nodiscard]] QSize decodedFor() const { return decodedFor_; }
    [[nodiscard]] bool animating() const;
    // The Flash control while a movie is shown, else null.
    [[nodiscard]] CShockwaveFlash* flash() const;
    // Nothing waits, nothing runs, every result has been handed over.
    [[nodiscard]] bool loaderIdle() const { return loader_.idle(); }

  signals:
    // A load was handed over (picture or failure) or a frame came.
    void pictureChanged();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void request();
    void adopt(const PreviewResult& result, QSize box);
    void release();
    void startAnimation(std::shared_ptr<const LoadedPicture> picture);
    [[nodiscard]] bool needsMorePixels() const;

    std::string path_;
    int previewKind_ = -1;
    QImage picture_;
    QSize source_;         // of the current picture
    QSize decodedFor_;     // the pane size its bitmap was made for
    std::string awaited_;  // key of the request whose result is wanted; empty: none
    std::unique_ptr<CAnimationPlayer> player_;
    JobQueue<PreviewRequest, PreviewResult> loader_;  // last: destroyed first
};

}  // namespace pelora
