// The X root window's background, set the way root-window setters agree on
// (_XROOTPMAP_ID and ESETROOT_PMAP_ID name the pixmap, which outlives the
// program; the one it replaces is freed).
#pragma once

#include <QImage>
#include <QSize>
#include <functional>

namespace pelora {

// Sets the background of the default screen's root window to the picture
// `compose` makes for the screen's size; a null `compose` removes the
// picture. False when there is no X display or the screen's pixel layout is
// not 24-bit true colour.
bool SetX11RootBackground(const std::function<QImage(QSize)>& compose);

}  // namespace pelora
