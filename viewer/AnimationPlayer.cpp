/*
 * Drives a compositor from a single-shot timer. Each step composes steps in turn until one has a
 * positive delay, copies the compositor's pixels row by row into an ARGB32 image, and scales it to
 * the display size when that differs. It then emits the image and arms the timer for that delay.
 */
#include "viewer/AnimationPlayer.h"

#include <cstring>

namespace pelora {

CAnimationPlayer::CAnimationPlayer(std::shared_ptr<const LoadedPicture> picture, QSize displaySize,
                                   QObject* parent)
    : QObject(parent),
      picture_(std::move(picture)),
      compositor_(picture_->record.get(), kBackground),
      displaySize_(displaySize) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &CAnimationPlayer::step);
}

bool CAnimationPlayer::playable() const {
    return compositor_.ok() && compositor_.stepCount() > 1;
}

void CAnimationPlayer::start() {
    if (!playable()) return;
    // The compositor and next_ go back to step 0, so start after stop replays from the first
    // frame.
    compositor_.restart();
    next_ = 0;
    step();
}

void CAnimationPlayer::stop() {
    timer_.stop();
}

void CAnimationPlayer::step() {
    const int steps = compositor_.stepCount();
    // Steps that show no frame are passed over; one round at most, so an
    // animation without a single frame to show stops instead of spinning.
    for (int tries = 0; tries < steps; ++tries) {
        int delay = compositor_.compose(next_);
        next_ = (next_ + 1) % steps;
        if (delay <= 0) continue;
        QImage canvas(compositor_.width(), compositor_.height(), QImage::Format_ARGB32);
        // A canvas that cannot be allocated ends playback, because the timer is not armed again.
        if (canvas.isNull()) return;
        for (int y = 0; y < canvas.height(); ++y)
            std::memcpy(canvas.scanLine(y), compositor_.pixels() + size_t(y) * canvas.width(),
                        size_t(canvas.width()) * 4);
        if (displaySize_.isValid() && displaySize_ != canvas.size())
            canvas = canvas.scaled(displaySize_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        emit frameReady(canvas);
        timer_.start(delay);
        return;
    }
}

}  // namespace pelora
