// The desktop wallpaper: Pelora's picture made the wallpaper centred, tiled
// or stretched, with a backup of the previous picture and of the desktop's
// layout values ("twpaper" and "swpaper" in section "info"), Restore and
// Clear. The desktop itself is reached through a backend: GNOME's settings
// through gsettings, or the X root window's background; tests put in one
// that records the calls.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

namespace pelora {

class Settings;

// The desktop's layout values as Windows kept them: "TileWallpaper" ("1":
// tiled) and "WallpaperStyle" ("0" centred, "2" stretched).
struct WallpaperValues {
    QString tile;
    QString style;
    bool operator==(const WallpaperValues&) const = default;
};

enum class WallpaperStyle { Centered, Tiled, Stretch };
[[nodiscard]] WallpaperValues ValuesOf(WallpaperStyle style);

class DesktopBackend {
  public:
    virtual ~DesktopBackend() = default;
    [[nodiscard]] virtual WallpaperValues readValues() = 0;
    virtual bool writeValues(const WallpaperValues& values) = 0;
    // Shows the picture at `path` (a BMP) laid out by the values last
    // written; an empty path leaves the desktop without a picture.
    virtual bool setWallpaper(const std::string& path) = 0;
};

// Where the wallpaper and its backup are kept: Pelora's data folder.
struct WallpaperFiles {
    std::string wallpaper;  // ".../Pelora Wallpaper.bmp"
    std::string backup;     // ".../backup/Pelora Wallpaper.bmp"
};
[[nodiscard]] WallpaperFiles WallpaperFilesIn(const std::string& folder);
[[nodiscard]] WallpaperFiles StandardWallpaperFiles();

class DesktopWallpaper {
  public:
    DesktopWallpaper(Settings& settings, std::unique_ptr<DesktopBackend> backend,
                     WallpaperFiles files);

    // Saves the picture as the wallpaper (through `save`, which writes a BMP
    // to the path it is given and returns a result code) and shows it in
    // `style`. Returns the save's result code (the desktop is not touched
    // when it is not 0), or 0 with *shown false when the desktop refused.
    int set(WallpaperStyle style, const std::function<int(const std::string&)>& save,
            bool* shown = nullptr);
    // Puts the backed-up picture and values back and shows them.
    bool restore();
    // Leaves the desktop without a picture.
    bool clear();

    [[nodiscard]] const WallpaperFiles& files() const { return files_; }

  private:
    Settings& settings_;
    std::unique_ptr<DesktopBackend> backend_;
    WallpaperFiles files_;
};

// Runs gsettings with the arguments (never through a shell); true when it
// exits with 0. Its standard output goes to *output when asked for.
using CommandRunner = std::function<bool(const QStringList& arguments, QString* output)>;
[[nodiscard]] CommandRunner GsettingsRunner();

// org.gnome.desktop.background: picture-uri and picture-uri-dark,
// picture-options centered / wallpaper / stretched.
[[nodiscard]] std::unique_ptr<DesktopBackend> GnomeDesktopBackend(CommandRunner run);
// The X root window's background, composed by the program; the values are
// kept in the profile's section "Desktop".
[[nodiscard]] std::unique_ptr<DesktopBackend> XRootDesktopBackend(Settings& settings);
// The backend of the desktop this session runs (XDG_CURRENT_DESKTOP).
[[nodiscard]] std::unique_ptr<DesktopBackend> SystemDesktopBackend(Settings& settings);
[[nodiscard]] bool IsGnomeDesktop(const QString& currentDesktop);

// The screen picture of the X background: `picture` centred, tiled or
// stretched over `screen` by the values; black elsewhere.
[[nodiscard]] QImage ComposeWallpaper(const QImage& picture, QSize screen,
                                      const WallpaperValues& values);

}  // namespace pelora
