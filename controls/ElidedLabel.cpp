/*
 * Keeps the full text and shows an elided copy sized to the current width, eliding again on each
 * resize.
 */
#include "controls/ElidedLabel.h"

#include <QFontMetrics>

namespace pelora {

CElidedLabel::CElidedLabel(QWidget* parent) : QLabel(parent) {
    // Ignored lets the layout make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void CElidedLabel::setFullText(const QString& text) {
    fullText_ = text;
    setToolTip(text);
    elide();
    updateGeometry();
}

QSize CElidedLabel::minimumSizeHint() const {
    // The narrowest it asks for still shows "/…/" with a small margin.
    return {fontMetrics().horizontalAdvance("/…/") + 2, QLabel::minimumSizeHint().height()};
}

QSize CElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(fullText_) + 4, QLabel::sizeHint().height()};
}

void CElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void CElidedLabel::elide() {
    QLabel::setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, width() - 2));
}

}  // namespace pelora
