/*
 * Stands in for a Flash control inside a host widget: ShowIn replaces any control the host has,
 * each setter records its call in calls_ and keeps the value, and painting shows the background
 * colour with one explanatory line. The control finds itself through its object name and follows
 * the host's size through an event filter.
 */
#include "controls/ShockwaveFlash.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>

#include "image/FormatCode.h"
#include "platform/FilePath.h"

namespace pelora {

CShockwaveFlash::CShockwaveFlash(QWidget* host, const QString& windowName) : QWidget(host) {
    // Of finds the control among the host's direct children by this name.
    setObjectName(QString::number(kControlId));
    setWindowTitle(windowName);
    setFocusPolicy(Qt::NoFocus);  // the host keeps the keys
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (host != nullptr) {
        setGeometry(host->rect());
        // The filter keeps the control covering the host when the host is resized.
        host->installEventFilter(this);
    }
}

CShockwaveFlash* CShockwaveFlash::ShowIn(QWidget* host, const std::string& path,
                                         uint16_t formatCode, const QString& windowName) {
    // The old control goes before the format check, so a file that is not a movie also removes it;
    // with no control, delete does nothing.
    delete Of(host);
    if (formatCode != kFormatSwf) return nullptr;
    auto* control = new CShockwaveFlash(host, windowName);
    control->show();
    control->setPlaying(true);
    control->setBackgroundColor(kGrey);
    // The recorded calls are, in order: playing, background colour, movie.
    control->setMovie(DisplayPath(path));
    return control;
}

CShockwaveFlash* CShockwaveFlash::Of(const QWidget* host) {
    return host == nullptr ? nullptr
                           : host->findChild<CShockwaveFlash*>(QString::number(kControlId),
                                                               Qt::FindDirectChildrenOnly);
}

void CShockwaveFlash::setPlaying(bool on) {
    calls_.push_back({kDispatchPlaying, on});
    playing_ = on;
}

void CShockwaveFlash::setBackgroundColor(uint32_t colour) {
    calls_.push_back({kDispatchBackgroundColor, colour});
    background_ = colour;
    update();
}

void CShockwaveFlash::setMovie(const QString& path) {
    calls_.push_back({kDispatchMovie, path});
    movie_ = path;
    update();
}

void CShockwaveFlash::stop() {
    calls_.push_back({kDispatchStop, QVariant()});
    playing_ = false;
}

QString CShockwaveFlash::explanation() const {
    return QString("Flash movies cannot be played here: %1").arg(QFileInfo(movie_).fileName());
}

void CShockwaveFlash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A COLORREF holds red in its low byte.
    const QColor background(int(background_ & 0xFF), int(background_ >> 8 & 0xFF),
                            int(background_ >> 16 & 0xFF));
    painter.fillRect(rect(), background);
    // With no movie set, only the background is painted.
    if (movie_.isEmpty()) return;
    painter.setPen(Qt::white);
    const QRect line = rect().adjusted(8, 0, -8, 0);
    painter.drawText(line, Qt::AlignCenter,
                     QFontMetrics(font()).elidedText(explanation(), Qt::ElideMiddle, line.width()));
}

bool CShockwaveFlash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
