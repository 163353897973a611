// Plays a transition effect on the window thread: each step copies the
// effect's strips of the new picture onto an off-screen canvas, and the view
// paints the canvas. A timer keeps the effect's pacing: step k is due k
// pauses after the start, so a late tick catches up instead of stretching
// the effect, and the strips keep their order.
#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QRegion>
#include <QTimer>

#include "viewer/TransitionEffects.h"

namespace pelora {

class CTransitionPlayer : public QObject {
    Q_OBJECT
  public:
    explicit CTransitionPlayer(QObject* parent = nullptr);

    // Shows `picture` (the canvas's size) over `shown` (what the window shows
    // now, same size) with effect `effect`. The first step is copied at once.
    void start(const QImage& shown, const QImage& picture, int effect);
    // A newer picture was chosen: ends a cancellable effect (the canvas gets
    // the whole picture) and returns true; an effect that cannot be cut
    // short runs on and false is returned.
    bool cancel();
    // Ends any effect at once, without drawing.
    void abort();

    [[nodiscard]] bool running() const { return running_; }
    [[nodiscard]] const QImage& canvas() const { return canvas_; }
    [[nodiscard]] int effect() const { return effect_; }
    // Steps copied so far, the final whole copy included.
    [[nodiscard]] int stepsDone() const { return next_; }
    [[nodiscard]] int stepCount() const { return int(plan_.steps.size()); }

  signals:
    // An effect begins; its first step follows at once.
    void started();
    // These parts of the canvas changed: repaint them.
    void canvasChanged(const QRegion& region);
    // The effect has drawn the whole picture (or was cut short).
    void finished();

  private:
    void advance();
    void copyStep(const TransitionStep& step, QRegion& changed);
    void finish();

    QImage canvas_, picture_;
    TransitionPlan plan_;
    int effect_ = -1;
    int next_ = 0;      // the next step to copy
    qint64 dueMs_ = 0;  // when step next_ is due, from the start
    bool running_ = false;
    QElapsedTimer clock_;
    QTimer timer_;
};

}  // namespace pelora
