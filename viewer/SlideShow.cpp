/*
 * Drives a slide show through a host interface. start applies the display mode, may switch to full
 * screen and starts the host's timer. Each tick then either ends a finished one-pass show or moves
 * to the next picture. A random show keeps one pick ahead in upcoming_ so the host can prepare it.
 * The settings are copied at start and stay fixed until the next start.
 */
#include "viewer/SlideShow.h"

#include <algorithm>
#include <cstdlib>

#include "platform/Settings.h"

namespace pelora {
namespace {

// A timer cannot tick faster than this; longer than this it cannot wait.
constexpr int kShortestDelay = 10;
// The delay is clamped to this range, so a stored delay of 0 or less ticks every 10 ms.
constexpr int kLongestDelay = 0x7FFFFFFF;

}  // namespace

SlideShowSettings SlideShowSettings::read(const Settings& settings) {
    SlideShowSettings values;
    values.style = settings.readInt("ViewFr", "slideStyle", values.style);
    values.sequence = settings.readInt("ViewFr", "slideSeq", values.sequence);
    values.repeat = settings.readInt("ViewFr", "bSlideRepeat", 1) != 0;
    values.delay = settings.readInt("ViewFr", "slideDelay", values.delay);
    values.fullScreen = settings.readInt("ViewFr", "bSlideFullscreen", 0) != 0;
    return values;
}

SlideShow::SlideShow(SlideShowHost& host, std::function<int()> random)
    : host_(host), random_(random ? std::move(random) : [] { return std::rand(); }) {}

void SlideShow::toggle(const SlideShowSettings& settings) {
    if (running_) {
        stop();
    } else {
        start(settings);
    }
}

void SlideShow::start(const SlideShowSettings& settings) {
    // A restart stops the running show first, so its timer is stopped before the new one starts.
    if (running_) stop();
    settings_ = settings;
    host_.setDisplayMode(settings_.style);
    enteredFullScreen_ = false;
    if ((settings_.style == DISPLAY_EFFECT || settings_.fullScreen) && !host_.inFullScreen()) {
        host_.toggleFullScreen();
        // This is true only if toggling actually led to full screen, so a refused switch is never
        // undone later.
        enteredFullScreen_ = host_.inFullScreen();
    }
    // Only a one-pass show counts ticks. A repeating show never reads ticks_.
    if (!settings_.repeat) ticks_ = 0;
    running_ = true;
    upcoming_ = pick();
    host_.startSlideTimer(std::clamp(settings_.delay, kShortestDelay, kLongestDelay));
    host_.slideShowChanged();
}

void SlideShow::stop() {
    if (!running_) return;
    host_.stopSlideTimer();
    running_ = false;
    upcoming_ = 0;
    host_.slideShowChanged();
}

int SlideShow::pick() {
    const int count = host_.imageCount();
    // Forward, reverse or an empty list give 0, meaning no prepared pick.
    if (settings_.sequence == SLIDE_FORWARD || settings_.sequence == SLIDE_REVERSE || count < 1)
        return 0;
    // rand() is never negative; the modulo keeps a stand-in's value in range too.
    return (random_() % count + count) % count + 1;
}

void SlideShow::tick() {
    if (!running_) return;
    const int count = host_.imageCount();
    // A list emptied under the show (its files deleted) ends it.
    bool lastPassDone = count < 1;
    // With 5 pictures, ticks 1 to 4 step and tick 5 stops, so 5 pictures are shown in all.
    if (!settings_.repeat && ++ticks_ >= count) lastPassDone = true;
    if (lastPassDone) {
        // This is decided before stop(), while the show's full-screen state is still known.
        const bool leave = enteredFullScreen_ && host_.inFullScreen();
        stop();
        if (leave) host_.toggleFullScreen();
        return;
    }
    if (settings_.sequence == SLIDE_FORWARD) {
        host_.stepImage(true);
    } else if (settings_.sequence == SLIDE_REVERSE) {
        host_.stepImage(false);
    } else {
        // The prepared pick is used while it is still in range. If the list shrank to 5 and the
        // pick was 7, a fresh one is drawn.
        const int chosen = upcoming_ >= 1 && upcoming_ <= count ? upcoming_ : pick();
        upcoming_ = pick();
        host_.selectImage(chosen);
    }
}

}  // namespace pelora
