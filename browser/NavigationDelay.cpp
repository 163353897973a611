/*
 * Turns key presses, releases and selection moves into one deferred navigate call: each move
 * restarts the repeating timer, key events record which key is down, and a tick navigates only
 * once the moving key is released.
 */
#include "browser/NavigationDelay.h"

namespace pelora {

QtDelayTimer::QtDelayTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (onTimeout) onTimeout();
    });
}

KeyboardNavigationDelay::KeyboardNavigationDelay(std::unique_ptr<DelayTimer> timer,
                                                 std::function<void()> navigate)
    : timer_(std::move(timer)), navigate_(std::move(navigate)) {
    timer_->onTimeout = [this] { timeout(); };
}

void KeyboardNavigationDelay::selectionMovedByKey(int key) {
    movingKey_ = key;
    timer_->start(kDelayMs);
}

void KeyboardNavigationDelay::keyPressed(int key) {
    heldKey_ = key;
}

void KeyboardNavigationDelay::keyReleased(int key, bool autoRepeat) {
    // A held key repeats as release + press pairs marked auto-repeat.
    if (!autoRepeat && key == heldKey_) heldKey_ = 0;
}

void KeyboardNavigationDelay::cancel() {
    timer_->stop();
}

void KeyboardNavigationDelay::timeout() {
    // Holding Down, every tick returns here until the release clears heldKey_.
    if (heldKey_ != 0 && heldKey_ == movingKey_) return;  // still moving: wait another tick
    timer_->stop();
    navigate_();
}

}  // namespace pelora
