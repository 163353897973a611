// The Wallpaper commands of the viewer: the picture as the view shows it
// made the desktop's wallpaper, Restore and Clear, each failure told.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace pelora {

class CImageDocument;
class DesktopWallpaper;

// Runs wallpaper command `commandId` (Centered, Tiled, Stretch, Restore,
// Clear) with the document's picture at the display size; `notify` tells
// the user what failed. True when the desktop took it.
bool RunWallpaperCommand(int commandId, DesktopWallpaper& wallpaper, const CImageDocument& document,
                         int displayWidth, int displayHeight,
                         const std::function<void(const QString&)>& notify);

}  // namespace pelora
