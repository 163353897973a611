// The entry points the program calls. Each takes the window that asks (it
// is hidden while the screen is read) and returns a new picture that the
// caller takes over and deletes, or null when nothing was captured.
// CapStatus tells why the last call returned what it did.
#include <QImage>
#include <QWidget>

#include "ScreenGrab.h"
#include "StillOverlay.h"
#include "WindowPick.h"

#define CAPTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The outcome of the last entry called.
enum Status : int {
    kCaptured = 0,
    kCancelled = 1,    // the user marked nothing, or cancelled
    kUnavailable = 2,  // the screen cannot be read in this session
};
int lastStatus = kCancelled;

QImage* Answer(const QImage& picture) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        lastStatus = kCancelled;
        return nullptr;
    }
    lastStatus = kCaptured;
    return new QImage(picture);
}

// The still of the desktop with `parent`'s window out of the way, handed to
// `mark`, which gives the picture to return.
template <typename Mark>
QImage* Capture(QWidget* parent, Mark mark) {
    QImage still;
    {
        capture::HiddenWindow hidden(parent);
        still = capture::GrabDesktop();
        if (still.isNull()) {
            lastStatus = kUnavailable;
            return nullptr;
        }
        still = mark(still);
    }
    return Answer(still);
}

QImage* Marked(QWidget* parent, capture::Marking marking, QSize frame = {}) {
    return Capture(parent, [&](const QImage& still) -> QImage {
        const QRect desktop = capture::VirtualDesktop();
        capture::StillOverlay overlay(still, desktop, marking, frame);
        const std::optional<QRect> marked = overlay.run();
        if (!marked) return {};
        if (marking != capture::Marking::Click)
            return still.copy(marked->intersected(still.rect()));
        // The window under the click, as it was on the still; the bare
        // desktop gives the whole still.
        const QPoint point = marked->topLeft() + desktop.topLeft();
        const std::optional<QRect> window = capture::WindowAt(point, uint32_t(overlay.winId()));
        if (!window) return still;
        return still.copy(window->translated(-desktop.topLeft()).intersected(still.rect()));
    });
}

}  // namespace

CAPTURE_EXPORT QImage* CapScreen(QWidget* parent) {
    return Capture(parent, [](const QImage& still) { return still; });
}

CAPTURE_EXPORT QImage* CapSelect(QWidget* parent) {
    return Marked(parent, capture::Marking::Drag);
}

CAPTURE_EXPORT QImage* CapObject(QWidget* parent) {
    return Marked(parent, capture::Marking::Click);
}

CAPTURE_EXPORT QImage* CapDefiniteArea(QWidget* parent, int width, int height) {
    if (width <= 0 || height <= 0) {
        lastStatus = kCancelled;
        return nullptr;
    }
    return Marked(parent, capture::Marking::Frame, QSize(width, height));
}

// 0: the last entry captured a picture; 1: nothing was captured (cancelled
// or an empty mark); 2: the screen cannot be read in this session.
CAPTURE_EXPORT int CapStatus() {
    return lastStatus;
}
