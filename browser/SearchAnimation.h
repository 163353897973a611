// The search form's animation: a magnifying glass sweeping over a sheet of
// paper, 24 frames drawn in code and played in a loop while a search runs.
// Before the first search it shows nothing; stopped, it keeps its frame.
#pragma once

#include <QTimer>
#include <QWidget>

namespace pelora {

class SearchAnimation : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kFrames = 24;

    explicit SearchAnimation(QWidget* parent = nullptr);

    // Plays frames 0 to 23 over and over from frame 0.
    void play();
    void stop();
    [[nodiscard]] bool playing() const { return timer_.isActive(); }
    [[nodiscard]] int frame() const { return frame_; }
    // The next frame, as the timer shows it.
    void advance();

    QSize sizeHint() const override { return {40, 40}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QTimer timer_;
    int frame_ = 0;
    bool opened_ = false;  // played once: a frame is there to show
};

}  // namespace pelora
