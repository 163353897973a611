// The image view window ("ImgViewWnd"): shows the current picture of the
// folder image list zoomed, fitted or at actual size, pans it with the hand
// cursors, and carries the per-image commands. The picture itself lives in
// the document, which decodes it off the window thread; the view asks it for
// files, lays them out and draws what it holds.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

class QMenu;
class QPainter;
#include <cstdint>
#include <string>

#include "viewer/ImageDocument.h"
#include "viewer/SlideShow.h"
#include "viewer/TransitionPlayer.h"
#include "viewer/ZoomModel.h"

namespace pelora {

class FolderImageList;

// What the frame shows in its title and status panes.
struct ShownPicture {
    std::string file;  // the path as the file system gave it
    QString path;      // the same, as shown to the user
    bool loaded = false;
    int sourceWidth = 0, sourceHeight = 0, bitCount = 0;
    float loadSeconds = 0;
};

enum class TransferKind { Copy, Move };

class CImageView : public QWidget, private SlideShowHost {
    Q_OBJECT
  public:
    CImageView(CImageDocument& document, FolderImageList* list, QWidget* parent = nullptr);
    ~CImageView() override;

    [[nodiscard]] const ZoomModel& zoom() const { return zoom_; }
    [[nodiscard]] ShownPicture shown() const;
    [[nodiscard]] const QImage& displayBitmap() const { return document_.bitmap(); }
    [[nodiscard]] CImageDocument& document() const { return document_; }
    [[nodiscard]] FolderImageList* imageList() const { return list_; }
    void setZoomMode(int mode) { zoom_.setMode(mode); }
    void setFullScreen(bool on);
    [[nodiscard]] bool fullScreen() const { return fullScreen_; }
    // Whether the last request for the current item is still being decoded.
    [[nodiscard]] bool loading() const { return document_.state() == DocumentState::Loading; }
    // Whether the decode thread has finished every request, preloads included.
    [[nodiscard]] bool decoderIdle() const { return document_.decoderIdle(); }
    // Decoding the neighbours ahead of time (on unless switched off).
    void setPreloadEnabled(bool on) { preloadEnabled_ = on; }

    // Shows `path` (the image list's show-item step); an empty path releases
    // the picture and paints the window gray.
    void showItem(const std::string& path, uint16_t formatCode);

    // Commands (menu command identifiers of ViewerCommands.h).
    // Zoom steps keep the picture point at the window's centre in place;
    // zoomAtPoint keeps the one under `point` (the mouse, with Ctrl+wheel).
    void zoomIn();
    void zoomOut();
    void zoomAtPoint(bool in, QPoint point);
    void zoomTo(int percent);
    void actualSize();
    void bestFit();
    void zoomLock();
    void first();
    void previous();
    void next();
    void last();
    // Sends the current file to the Trash (after asking, unless askFirst is
    // false) and shows the item that takes its place.
    void deleteCurrent(bool askFirst = true);
    void transferCurrent(TransferKind kind);
    // A line of text over the picture (a failed load, a file that is not an
    // image); cleared when the next item is shown.
    void setNotice(const QString& text);
    [[nodiscard]] const QString& notice() const { return notice_; }
    // Adjust Color (Ctrl+A): the dialog's previews on a copy of the picture;
    // OK keeps the last one in memory, Cancel restores the picture.
    void adjustColour();
    // The context menu (built by the frame from its actions).
    void setContextMenu(QMenu* menu) { contextMenu_ = menu; }

    // Slide show: Start/Stop with the settings read at the start.
    void toggleSlideShow(const SlideShowSettings& settings) { slideShow_.toggle(settings); }
    void stopSlideShow() { slideShow_.stop(); }
    [[nodiscard]] bool slideShowRunning() const { return slideShow_.running(); }
    // DISPLAY_GENERAL or DISPLAY_EFFECT: in full screen, the effect mode
    // shows each new picture with a transition effect.
    void setDisplayMode(int mode) override { displayMode_ = mode; }
    [[nodiscard]] int displayMode() const { return displayMode_; }
    [[nodiscard]] bool transitionRunning() const { return transition_.running(); }
    [[nodiscard]] const CTransitionPlayer& transition() const { return transition_; }
    // The effect every transition uses; -1 (the default) picks one by the clock.
    void setTransitionEffect(int effect) { fixedEffect_ = effect; }

  signals:
    // Escape in full screen, and the Full Screen entry of the context menu.
    void fullScreenToggleRequested();
    // A short message for the status bar (a zoom step that cannot be made).
    void statusMessage(const QString& text);
    // A file was dropped on the view (its path as the file system's bytes).
    void openRequested(const std::string& path);
    // A double click on the picture.
    void doubleClicked();
    // A slide show started or stopped.
    void slideShowStateChanged();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void documentChanged();
    void schedulePreloads();
    void afterZoomCommand(const ZoomModel::Anchor& anchor);
    [[nodiscard]] ZoomModel::Anchor centreAnchor() const;
    void zoomAt(bool in, const ZoomModel::Anchor& anchor);
    void applyRelayout(RelayoutAction action);
    void notifyFrame();
    void paintNotice(QPainter& painter);
    void paintHint(QPainter& painter);
    // Slide show and transitions.
    [[nodiscard]] int imageCount() const override;
    void stepImage(bool forward) override;
    void selectImage(int n) override;
    [[nodiscard]] bool inFullScreen() const override { return fullScreen_; }
    void toggleFullScreen() override { emit fullScreenToggleRequested(); }
    void startSlideTimer(int ms) override { slideTimer_.start(ms); }
    void stopSlideTimer() override { slideTimer_.stop(); }
    void slideShowChanged() override;
    [[nodiscard]] bool effectMode() const { return fullScreen_ && displayMode_ == DISPLAY_EFFECT; }
    [[nodiscard]] QImage composeScreen() const;
    [[nodiscard]] QImage transitionPicture() const;
    void startTransitionIfWanted();
    void transitionFinished();

    FolderImageList* list_;
    CImageDocument& document_;
    ZoomModel zoom_;
    bool fullScreen_ = false;
    bool preloadEnabled_ = true;
    bool dragging_ = false;
    QPoint anchor_;
    QRect rubberBand_;
    QMenu* contextMenu_ = nullptr;
    QString notice_;
    SlideShow slideShow_{*this};
    QTimer slideTimer_;  // ticks the slide show
    int displayMode_ = DISPLAY_GENERAL;
    CTransitionPlayer transition_;
    int fixedEffect_ = -1;
    bool transitionWanted_ = false;   // a new item was chosen in the effect mode
    bool transitionPending_ = false;  // it arrived while an effect ran that cannot be cut short
    QImage startScreen_;              // what the window showed when the item was chosen
};

}  // namespace pelora
