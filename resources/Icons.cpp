/*
 * Maps command ids to toolbar icons. Most come from the current application style, while the
 * magnifier and camera are drawn on 24 by 24 transparent pixmaps. The window icon is built from
 * the program icon at several sizes. Ids with no icon give a null QIcon.
 */
#include "resources/Icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include "resources/ProgramIcon.h"
#include "viewer/MainFrameCommands.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

constexpr int kSize = 24;

// A magnifying glass with a plus, a minus or nothing in it.
QIcon Magnifier(char sign) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.setBrush(QColor(220, 235, 250));
    painter.drawEllipse(QRectF(3, 3, 13, 13));
    painter.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(15, 15), QPointF(21, 21));
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    // Any sign other than a space draws the horizontal bar, and only '+' adds the vertical one, so
    // ' ' gives an empty glass, '-' a minus and '+' a plus.
    if (sign != ' ') painter.drawLine(QPointF(6.5, 9.5), QPointF(12.5, 9.5));
    if (sign == '+') painter.drawLine(QPointF(9.5, 6.5), QPointF(9.5, 12.5));
    return QIcon(pixmap);
}

// A camera: body, lens and shutter button.
QIcon Camera() {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1.5));
    // The viewfinder bump ends at y 7.5, where the body begins, so the two grey shapes join into
    // one outline.
    painter.setBrush(QColor(120, 130, 145));
    painter.drawRoundedRect(QRectF(2.5, 7.5, 19, 13), 2, 2);
    painter.drawRect(QRectF(7.5, 4.5, 7, 3));
    painter.setBrush(QColor(200, 50, 40));
    painter.drawRect(QRectF(16.5, 5, 3, 2));
    painter.setBrush(QColor(220, 235, 250));
    painter.drawEllipse(QRectF(7, 9.5, 10, 10));
    painter.setBrush(QColor(50, 70, 110));
    painter.drawEllipse(QRectF(9.5, 12, 5, 5));
    return QIcon(pixmap);
}

QIcon Standard(QStyle::StandardPixmap which) {
    // Takes its icons from the style of the running application, so a QApplication must exist and
    // the look depends on the style in use.
    return QApplication::style()->standardIcon(which);
}

}  // namespace

QIcon ToolbarIcon(int commandId) {
    switch (commandId) {
        case ID_FILE_OPEN:
            return Standard(QStyle::SP_DialogOpenButton);
        case ID_IMAGE_PREVIOUS:
            return Standard(QStyle::SP_ArrowBack);
        case ID_IMAGE_NEXT:
            return Standard(QStyle::SP_ArrowForward);
        case ID_SLIDE_SHOW:
            return Standard(QStyle::SP_MediaPlay);
        case ID_ZOOM_IN:
            return Magnifier('+');
        case ID_ZOOM_OUT:
            return Magnifier('-');
        case ID_ZOOM:
            return Magnifier(' ');
        case ID_COPY_TO:
            return Standard(QStyle::SP_FileDialogNewFolder);
        case ID_MOVE_TO:
            return Standard(QStyle::SP_FileDialogToParent);
        case ID_DELETE:
            return Standard(QStyle::SP_TrashIcon);
        case ID_SAVE_AS_JPG:
            return Standard(QStyle::SP_DialogSaveButton);
        case ID_WALLPAPER_CENTERED:
            return Standard(QStyle::SP_DesktopIcon);
        case ID_CAPTURE:
            return Camera();
        case ID_HELP:
            return Standard(QStyle::SP_DialogHelpButton);
        default:
            return {};
    }
}

QIcon BrowserToolbarIcon(int commandId) {
    switch (commandId) {
        case ID_BROWSER_UP:
            // Several commands share a picture: going up reuses the move-to icon, and search
            // reuses the plain zoom magnifier.
            return Standard(QStyle::SP_FileDialogToParent);
        case ID_BROWSER_SEARCH:
            return Magnifier(' ');
        case ID_BROWSER_FOLDER:
            return Standard(QStyle::SP_DirIcon);
        case ID_BROWSER_STYLE:
            return Standard(QStyle::SP_FileDialogContentsView);
        case ID_BROWSER_FILTER:
            return Standard(QStyle::SP_FileDialogDetailedView);
        case ID_BROWSER_SORT:
            return Standard(QStyle::SP_ArrowDown);
        case ID_HELP:
            return Standard(QStyle::SP_DialogHelpButton);
        default:
            return {};
    }
}

QIcon ViewerWindowIcon() {
    QIcon icon;
    // Each call draws the program icon afresh at four sizes, so Qt can pick the closest size
    // wherever the icon is shown instead of scaling a single picture.
    for (const int size : {16, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(ProgramIcon(size)));
    return icon;
}

}  // namespace pelora
