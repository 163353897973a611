// Quick keyboard moves through the folder tree navigate only once: each move
// (re)starts a 500 ms timer, and when it fires while the key that moved the
// selection is no longer held, the list follows the item selected then.
// While the key is held the timer keeps ticking and waits.
#pragma once

#include <QTimer>
#include <functional>
#include <memory>

namespace pelora {

// The timer behind the delay, so that tests can fire it by hand.
class DelayTimer {
  public:
    virtual ~DelayTimer() = default;
    virtual void start(int milliseconds) = 0;  // restarts when running; repeats until stopped
    virtual void stop() = 0;
    [[nodiscard]] virtual bool active() const = 0;
    std::function<void()> onTimeout;
};

class QtDelayTimer : public DelayTimer {
  public:
    QtDelayTimer();
    void start(int milliseconds) override { timer_.start(milliseconds); }
    void stop() override { timer_.stop(); }
    [[nodiscard]] bool active() const override { return timer_.isActive(); }

  private:
    QTimer timer_;
};

class KeyboardNavigationDelay {
  public:
    static constexpr int kDelayMs = 500;

    KeyboardNavigationDelay(std::unique_ptr<DelayTimer> timer, std::function<void()> navigate);

    // The selection moved because of this key's press.
    void selectionMovedByKey(int key);
    // Every key press and release the tree sees (auto-repeat included).
    void keyPressed(int key);
    void keyReleased(int key, bool autoRepeat);
    // The tree lost the focus: no release will come.
    void forgetHeldKey() { heldKey_ = 0; }
    // A mouse click or a program's selection navigates at once instead.
    void cancel();
    [[nodiscard]] bool waiting() const { return timer_->active(); }

  private:
    void timeout();

    std::unique_ptr<DelayTimer> timer_;
    std::function<void()> navigate_;
    int movingKey_ = 0;  // the key of the last move
    int heldKey_ = 0;    // the key down now, 0 when none
};

}  // namespace pelora
