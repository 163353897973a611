/*
 * Captures the whole virtual desktop through Qt. HiddenWindow hides the asking window and waits
 * for the screen to repaint before the grab, then shows the window again when destroyed.
 * GrabDesktop paints each screen's grab into one RGB32 still at that screen's place in the
 * bounding rectangle. Where the platform may hand out black instead of the screen, an all-black
 * still is rejected.
 */
#include "ScreenGrab.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace capture {
namespace {

// Time for the X server and the other programs to repaint what a hidden
// window covered.
constexpr int kRepaintMs = 300;

void LetRepaint() {
    QEventLoop loop;
    QTimer::singleShot(kRepaintMs, &loop, &QEventLoop::quit);
    // The nested loop runs for 300 ms and handles paint and window events but not user input, so
    // the hide has taken effect before the screen is read.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool WaylandPlatform() {
    return QGuiApplication::platformName().startsWith("wayland");
}

// An X11 program inside a Wayland session (XWayland) reads only black.
bool InsideWayland() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland" ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

HiddenWindow::HiddenWindow(QWidget* widget) {
    QWidget* window = widget != nullptr ? widget->window() : nullptr;
    // A null or invisible window is left alone, so the destructor restores only what was hidden
    // here.
    if (window == nullptr || !window->isVisible()) return;
    window_ = window;
    window->hide();
    LetRepaint();
}

HiddenWindow::~HiddenWindow() {
    // The QPointer becomes null if the window was deleted in the meantime.
    if (window_ == nullptr) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

QRect VirtualDesktop() {
    QRect desktop;
    for (QScreen* screen : QGuiApplication::screens())
        desktop |= screen->geometry();
    return desktop;
}

bool ScreenReadable() {
    return !WaylandPlatform();
}

bool AllBlack(const QImage& image) {
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // The alpha byte is ignored.
            if ((row[x] & 0xFFFFFF) != 0) return false;
        }
    }
    return true;
}

QImage GrabDesktop() {
    if (!ScreenReadable()) return {};
    const QRect desktop = VirtualDesktop();
    if (desktop.isEmpty()) return {};
    QImage still(desktop.size(), QImage::Format_RGB32);
    // Parts of the bounding rectangle that no screen covers stay black.
    still.fill(Qt::black);
    bool any = false;
    {
        QPainter painter(&still);
        for (QScreen* screen : QGuiApplication::screens()) {
            const QPixmap shot = screen->grabWindow(0);
            if (shot.isNull()) continue;
            any = true;
            // Some platforms answer every screen with the whole desktop.
            const QSize logical = shot.deviceIndependentSize().toSize();
            // A shot whose logical size equals the whole desktop, from a screen that is only part
            // of it, is drawn over the whole still. Otherwise each shot goes at its screen's
            // offset from the desktop's top-left corner, and drawPixmap scales a high-DPI shot to
            // that logical size.
            const QRect target = logical == desktop.size() && screen->geometry() != desktop
                                     ? QRect(QPoint(0, 0), desktop.size())
                                     : screen->geometry().translated(-desktop.topLeft());
            painter.drawPixmap(target, shot);
        }
    }
    if (!any) return {};
    // Only native X11 outside Wayland is trusted to report a really black screen; elsewhere an
    // all-black still counts as unreadable.
    const bool trustBlack = QGuiApplication::platformName() == "xcb" && !InsideWayland();
    if (!trustBlack && AllBlack(still)) return {};
    return still;
}

}  // namespace capture
