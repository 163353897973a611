/*
 * Carries out one wallpaper command against the DesktopWallpaper object. Restore and Clear pass
 * straight through. Centered, Tiled and Stretch hand set a callback that saves the document's
 * picture at the display size to the path set supplies, then report a save error or the desktop's
 * refusal through notify.
 */
#include "viewer/WallpaperCommand.h"

#include "platform/DesktopWallpaper.h"
#include "viewer/ImageDocument.h"
#include "viewer/SaveAs.h"
#include "viewer/ViewerCommands.h"

namespace pelora {

bool RunWallpaperCommand(int commandId, DesktopWallpaper& wallpaper, const CImageDocument& document,
                         int displayWidth, int displayHeight,
                         const std::function<void(const QString&)>& notify) {
    const QString refused = "The desktop did not take the wallpaper.";
    if (commandId == ID_WALLPAPER_RESTORE) {
        if (wallpaper.restore()) return true;
        notify(refused);
        return false;
    }
    if (commandId == ID_WALLPAPER_CLEAR) {
        if (wallpaper.clear()) return true;
        notify(refused);
        return false;
    }
    WallpaperStyle style = WallpaperStyle::Centered;
    if (commandId == ID_WALLPAPER_TILED) {
        style = WallpaperStyle::Tiled;
    } else if (commandId == ID_WALLPAPER_STRETCH) {
        style = WallpaperStyle::Stretch;
    } else if (commandId != ID_WALLPAPER_CENTERED) {
        // Any other id returns false without a notice.
        return false;
    }
    const ImageRecord* record = document.record();
    // No picture or no display size also fails without a notice.
    if (record == nullptr || displayWidth <= 0 || displayHeight <= 0) return false;
    bool shown = false;
    const int result = wallpaper.set(
        style,
        [&](const std::string& path) {
            return SavePictureAs(*record, path, 1, nullptr, displayWidth, displayHeight);
        },
        &shown);
    // A nonzero result from set is shown as a save failure naming the wallpaper file.
    if (result != 0) {
        notify(SaveFailureText(wallpaper.files().wallpaper, result));
        return false;
    }
    if (!shown) notify(refused);
    return shown;
}

}  // namespace pelora
