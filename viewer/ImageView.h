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
#include <QWidget>

class QMenu;
class QPainter;
#include <cstdint>
#include <string>

#include "viewer/ImageDocument.h"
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

class CImageView : public QWidget {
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
    void setFullScreen(bool on) { fullScreen_ = on; }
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

  signals:
    // Escape in full screen, and the Full Screen entry of the context menu.
    void fullScreenToggleRequested();
    // A short message for the status bar (a zoom step that cannot be made).
    void statusMessage(const QString& text);
    // A file was dropped on the view (its path as the file system's bytes).
    void openRequested(const std::string& path);
    // A double click on the picture.
    void doubleClicked();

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
};

}  // namespace pelora
