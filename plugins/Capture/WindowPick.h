// The window under a point of the desktop, asked of the X server: the
// top-level window (with a window manager, the frame around a program's
// window) that is mapped and holds the point.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>

namespace capture {

// Whether the program talks to an X server (so WindowAt can answer).
[[nodiscard]] bool X11Session();

// The outer rectangle, in desktop coordinates, of the highest mapped
// top-level window holding `point`, leaving out window `skipped`. Nothing
// when only the desktop lies there or there is no X server.
[[nodiscard]] std::optional<QRect> WindowAt(QPoint point, uint32_t skipped);

}  // namespace capture
