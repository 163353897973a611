/*
 * Sets up the bar to dock anywhere and float, and turns each change of docking side into an
 * orientation: top and bottom give horizontal, left and right vertical. setOrientation keeps the
 * title bar on the short side and signals only real changes.
 */
#include "controls/DockBar.h"

#include <QCloseEvent>

namespace pelora {

CDockBar::CDockBar(const QString& title, QWidget* parent) : QDockWidget(title, parent) {
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable |
                DockWidgetVerticalTitleBar);
    connect(this, &QDockWidget::dockLocationChanged, this, [this](Qt::DockWidgetArea area) {
        if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea)
            setOrientation(Qt::Horizontal);
        else if (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea)
            setOrientation(Qt::Vertical);
        // Floating, it keeps the orientation it had.
    });
}

void CDockBar::setOrientation(Qt::Orientation orientation) {
    // The title bar goes along the short side.
    setFeatures(orientation == Qt::Horizontal ? features() | DockWidgetVerticalTitleBar
                                              : features() & ~DockWidgetVerticalTitleBar);
    // The features are set before this return, so the title bar follows the orientation even when
    // it does not change.
    if (orientation == orientation_) return;
    orientation_ = orientation;
    emit orientationChanged(orientation);
}

void CDockBar::closeEvent(QCloseEvent* event) {
    QDockWidget::closeEvent(event);
    // closedByUser is sent only when the close was not refused.
    if (event->isAccepted()) emit closedByUser();
}

}  // namespace pelora
