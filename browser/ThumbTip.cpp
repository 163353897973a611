/*
 * Builds and shows the hover tip: ThumbTipText composes the lines for a model row, and
 * TipWindow::showText measures them, sizes the window and places it with TipPosition. paintEvent
 * splits the stored text again and draws each line at the same line height it was measured with.
 */
#include "browser/ThumbTip.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "browser/FileListModel.h"

namespace pelora {

// A row out of range gives an empty string. Folders get two lines. Kinds below 1 and kind 32 get
// name, size and modified time. Every other kind gets an image line such as "80x66x24b".
QString ThumbTipText(const FileListModel& model, int row) {
    if (row < 0 || row >= model.count()) return {};
    const FileItem& item = model.row(row);
    const QString name = item.item.displayName;
    const QString modified = ModifiedText(item.item.modified);
    // SizeText ends in " B": "1,234 B" reads "1,234 Bytes".
    const QString size = SizeText(item.item.size) + QStringLiteral("ytes");
    QString text;
    if (item.kind == kKindFolder)
        text = name + '\n' + modified;
    else if (item.kind < 1 || item.kind == 32)
        text = name + '\n' + size + '\n' + modified;
    else
        text = QStringLiteral("%1\n%2x%3x%4b\n%5\n%6")
                   .arg(name)
                   .arg(item.imageWidth)
                   .arg(item.imageHeight)
                   .arg(item.bitCount)
                   .arg(size, modified);
    // The Path line is added only when the model has that column.
    if (model.columnCount() > kColumnPath)
        text += '\n' + model.data(model.index(row, kColumnPath), Qt::DisplayRole).toString();
    return text;
}

// With pointer (1900,1060), size 200x60 and a 1920x1080 screen at the origin, the start is
// (1900,1080). The right limit 1912 moves x to 1712, and the bottom limit 1072 moves y to 1012.
// Only the right and bottom edges are checked.
QPoint TipPosition(QPoint pointer, QSize size, const QRect& screen) {
    constexpr int kBelowPointer = 20;
    constexpr int kInside = 8;
    QPoint at(pointer.x(), pointer.y() + kBelowPointer);
    const int rightLimit = screen.left() + screen.width() - kInside;
    const int bottomLimit = screen.top() + screen.height() - kInside;
    if (at.x() + size.width() > rightLimit) at.setX(rightLimit - size.width());
    if (at.y() + size.height() > bottomLimit) at.setY(bottomLimit - size.height());
    return at;
}

// The ToolTip window flag and WA_ShowWithoutActivating let the tip appear without taking focus
// from the owner.
TipWindow::TipWindow(QWidget* owner) : QWidget(owner, Qt::ToolTip) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
}

void TipWindow::showText(const QString& text, QPoint globalPointer) {
    text_ = text;
    const QFontMetrics metrics(font());
    int widest = 0, height = 0;
    for (const QString& line : text.split('\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
        height += metrics.height();
    }
    // The 10 and 5 pixels leave room for the border and for the 3-pixel and 2-pixel text offsets
    // used in paintEvent.
    const QSize size(widest + 10, height + 5);
    resize(size);
    QScreen* screen = QGuiApplication::screenAt(globalPointer);
    // When the pointer lies on no screen the primary screen is used, and a large fixed area when
    // there is no screen at all.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1 << 15, 1 << 15);
    move(TipPosition(globalPointer, size, area));
    show();
    raise();
    update();
}

void TipWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    // Shrinking by one pixel keeps the right and bottom border lines inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics metrics(font());
    int y = 2;
    for (const QString& line : text_.split('\n')) {
        painter.drawText(QRect(3, y, width() - 3, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.height();
    }
}

}  // namespace pelora
