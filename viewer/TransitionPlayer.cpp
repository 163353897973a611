#include "viewer/TransitionPlayer.h"

#include <QPainter>
#include <algorithm>
#include <cstring>

namespace pelora {

CTransitionPlayer::CTransitionPlayer(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CTransitionPlayer::advance);
}

void CTransitionPlayer::start(const QImage& shown, const QImage& picture, int effect) {
    abort();
    picture_ = picture.convertToFormat(QImage::Format_RGB32);
    // What the window showed, where it reaches; the stock gray elsewhere.
    canvas_ = QImage(picture_.size(), QImage::Format_RGB32);
    canvas_.fill(QColor(128, 128, 128));
    if (!shown.isNull()) {
        QPainter painter(&canvas_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, shown);
    }
    effect_ = effect;
    plan_ = TransitionSteps(effect, picture_.width(), picture_.height());
    next_ = 0;
    dueMs_ = 0;
    running_ = true;
    clock_.start();
    emit started();
    advance();
}

void CTransitionPlayer::advance() {
    if (!running_) return;
    QRegion changed;
    // Every step that is due, in order: a late tick catches up.
    while (next_ < int(plan_.steps.size()) && dueMs_ <= clock_.elapsed()) {
        const TransitionStep& step = plan_.steps[size_t(next_)];
        copyStep(step, changed);
        dueMs_ += step.pauseMs;
        ++next_;
    }
    if (!changed.isEmpty()) emit canvasChanged(changed);
    if (next_ >= int(plan_.steps.size())) {
        finish();
        return;
    }
    timer_.start(int(std::max<qint64>(0, dueMs_ - clock_.elapsed())));
}

void CTransitionPlayer::copyStep(const TransitionStep& step, QRegion& changed) {
    const QRect canvasRect = canvas_.rect();
    const QRect pictureRect = picture_.rect();
    for (const StripCopy& copy : step.copies) {
        // Only what lies inside both the picture and the canvas is copied.
        QRect source(copy.sourceX, copy.sourceY, copy.width, copy.height);
        const QPoint shift(copy.x - copy.sourceX, copy.y - copy.sourceY);
        source &= pictureRect;
        source &= canvasRect.translated(-shift);
        if (source.isEmpty()) continue;
        const QRect target = source.translated(shift);
        const size_t bytes = size_t(source.width()) * 4;
        for (int row = 0; row < source.height(); ++row) {
            const uchar* from = picture_.constScanLine(source.top() + row) + source.left() * 4;
            uchar* to = canvas_.scanLine(target.top() + row) + target.left() * 4;
            std::memmove(to, from, bytes);
        }
        changed += target;
    }
}

bool CTransitionPlayer::cancel() {
    if (!running_) return true;
    if (!plan_.cancellable) return false;
    // Straight to the final step: the whole picture.
    QRegion changed;
    copyStep(plan_.steps.back(), changed);
    next_ = int(plan_.steps.size());
    emit canvasChanged(changed);
    finish();
    return true;
}

void CTransitionPlayer::abort() {
    timer_.stop();
    running_ = false;
}

void CTransitionPlayer::finish() {
    timer_.stop();
    running_ = false;
    emit finished();
}

}  // namespace pelora
