#include "viewer/PreviewWnd.h"

#include <QPainter>

namespace pelora {

CPreviewWnd::CPreviewWnd(QWidget* parent) : QWidget(parent) {
    setObjectName("PreviewWnd");
    setMinimumHeight(40);
}

void CPreviewWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
}

}  // namespace pelora
