// Plays an animated picture (GIF, animated cursor) on a timer of the window
// thread: each step composes the next frame and hands it over scaled to the
// display size. Nothing is drawn from another thread.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QTimer>
#include <memory>

#include "image/AnimationCompositor.h"
#include "viewer/DecodeJob.h"

namespace pelora {

class CAnimationPlayer : public QObject {
    Q_OBJECT
  public:
    // Transparent pixels of the first frames show this (0xAARRGGBB).
    static constexpr uint32_t kBackground = 0xFF808080u;

    // Keeps `picture` alive while it plays.
    CAnimationPlayer(std::shared_ptr<const LoadedPicture> picture, QSize displaySize,
                     QObject* parent = nullptr);

    // Whether the picture can be played (more than one step, a canvas).
    [[nodiscard]] bool playable() const;
    // Shows the first frame at once, then the others in turn, for ever.
    void start();
    void stop();
    [[nodiscard]] bool running() const { return timer_.isActive(); }
    // Later frames come at this size.
    void setDisplaySize(QSize size) { displaySize_ = size; }

  signals:
    void frameReady(const QImage& frame);

  private:
    void step();

    std::shared_ptr<const LoadedPicture> picture_;
    AnimationCompositor compositor_;
    QSize displaySize_;
    QTimer timer_;
    int next_ = 0;
};

}  // namespace pelora
