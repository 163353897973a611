#include "viewer/TransitionPlayer.h"

#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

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
    // Every step that is due, in order: a late tick catches up. Where each
    // step covers the ones before it, only the last due one is copied.
    const qint64 now = clock_.elapsed();
    while (next_ < int(plan_.steps.size()) && dueMs_ <= now) {
        const TransitionStep& step = plan_.steps[size_t(next_)];
        const bool last = next_ + 1 == int(plan_.steps.size());
        const bool covered = plan_.cumulative && !last && dueMs_ + step.pauseMs <= now;
        if (!covered) copyStep(step, changed);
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
    // Only what lies inside both the picture and the canvas (one size) is copied.
    std::vector<StripCopy> copies;
    int top = canvas_.height(), bottom = 0;
    for (const StripCopy& copy : step.copies) {
        StripCopy clipped = ClippedCopy(copy, canvas_.width(), canvas_.height());
        if (clipped.width == 0) continue;
        copies.push_back(clipped);
        top = std::min(top, clipped.y);
        bottom = std::max(bottom, clipped.y + clipped.height);
        changed += QRect(clipped.x, clipped.y, clipped.width, clipped.height);
    }
    // Row by row through both pictures, each row's strips in the step's
    // order: the same result as strip by strip (the source is never the
    // canvas), with far fewer cache misses for the many thin strips.
    const qsizetype canvasStride = canvas_.bytesPerLine();
    const qsizetype pictureStride = picture_.bytesPerLine();
    uchar* canvasBits = canvas_.bits();
    const uchar* pictureBits = picture_.constBits();
    for (int y = top; y < bottom; ++y) {
        for (const StripCopy& copy : copies) {
            if (y < copy.y || y >= copy.y + copy.height) continue;
            const uchar* from =
                pictureBits + (copy.sourceY + y - copy.y) * pictureStride + copy.sourceX * 4;
            std::memcpy(canvasBits + y * canvasStride + copy.x * 4, from, size_t(copy.width) * 4);
        }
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
