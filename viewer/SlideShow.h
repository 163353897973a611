// The slide show's logic without a window: its settings, the order of the
// pictures, repeat or one pass, and when it stops. The image view is its
// host: it steps the image list, toggles full screen and runs the timer, so
// the rules can be driven by a test clock.
#pragma once

#include <functional>

namespace pelora {

class Settings;

inline constexpr int DISPLAY_GENERAL = 1;
inline constexpr int DISPLAY_EFFECT = 2;

enum SlideSequence : int { SLIDE_FORWARD = 1, SLIDE_REVERSE = 2, SLIDE_RANDOM = 3 };

// The five values of section "ViewFr" that the slide-show dialog writes.
struct SlideShowSettings {
    int style = DISPLAY_GENERAL;   // "slideStyle": the display mode while the show runs
    int sequence = SLIDE_FORWARD;  // "slideSeq"; any value but 1 and 2 is random
    bool repeat = true;            // "bSlideRepeat": false stops after one pass
    int delay = 3000;              // "slideDelay": ms between pictures
    bool fullScreen = false;       // "bSlideFullscreen"

    [[nodiscard]] static SlideShowSettings read(const Settings& settings);
};

// What the show asks of the view it runs in.
class SlideShowHost {
  public:
    virtual ~SlideShowHost() = default;
    [[nodiscard]] virtual int imageCount() const = 0;
    virtual void stepImage(bool forward) = 0;  // wraps around at both ends
    virtual void selectImage(int n) = 0;       // from 1
    [[nodiscard]] virtual bool inFullScreen() const = 0;
    virtual void toggleFullScreen() = 0;
    virtual void setDisplayMode(int mode) = 0;
    // The slide timer: ticks every `ms` until stopped.
    virtual void startSlideTimer(int ms) = 0;
    virtual void stopSlideTimer() = 0;
    // The show started or stopped (commands show its state).
    virtual void slideShowChanged() {}
};

class SlideShow {
  public:
    // `random` stands for the C library's rand().
    explicit SlideShow(SlideShowHost& host, std::function<int()> random = {});

    // Start/Stop: stops a running show, else starts one with `settings`.
    void toggle(const SlideShowSettings& settings);
    void start(const SlideShowSettings& settings);
    // Stops the timer; full screen stays as it is.
    void stop();
    // One tick of the slide timer.
    void tick();

    [[nodiscard]] bool running() const { return running_; }
    // The picture (from 1) a random show goes to next, so that it can be
    // decoded ahead; 0 when the next step is not random or no show runs.
    [[nodiscard]] int upcomingRandom() const { return running_ ? upcoming_ : 0; }

  private:
    int pick();

    SlideShowHost& host_;
    std::function<int()> random_;
    SlideShowSettings settings_;
    bool running_ = false;
    bool enteredFullScreen_ = false;  // the show made the view full screen
    int ticks_ = 0;                   // of a one-pass show
    int upcoming_ = 0;
};

}  // namespace pelora
