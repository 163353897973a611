// The hover tip of the thumbnail view (and later the filestrip): a small
// topmost window with a border, sized to its lines, shown 20 pixels below
// the pointer and kept 8 pixels inside the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace pelora {

class FileListModel;

// The tip's text for a row: name, then the image's "WxHxBb" for images, the
// size as "... Bytes" for files, the Modified text, and the Path of a
// search-results list.
[[nodiscard]] QString ThumbTipText(const FileListModel& model, int row);

// The top-left corner of a tip of this size for a pointer at `pointer`
// (global coordinates) on a screen with the given geometry.
[[nodiscard]] QPoint TipPosition(QPoint pointer, QSize size, const QRect& screen);

class TipWindow : public QWidget {
  public:
    explicit TipWindow(QWidget* owner);

    // Measures the lines with the owner's font, places the window for the
    // pointer and shows it.
    void showText(const QString& text, QPoint globalPointer);
    [[nodiscard]] const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

}  // namespace pelora
