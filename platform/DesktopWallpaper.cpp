/*
 * Sets and restores the desktop wallpaper. set first backs up the previous picture, then has the
 * caller save the new one into the application's data folder. It records the desktop's current
 * tile and style values in settings, then applies the requested style and the picture through a
 * backend. restore copies the backup back and reapplies the recorded values. The GNOME backend
 * drives gsettings and maps its picture options to tile and style strings. The X root backend
 * keeps those strings in settings and paints the root window itself, with ComposeWallpaper fitting
 * the picture to the screen size it is given.
 */
#include "platform/DesktopWallpaper.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>

#include "image/DisplayConversion.h"
#include "image/ImgFile.h"
#include "image/PixelRows.h"
#include "platform/FilePath.h"
#include "platform/Settings.h"
#include "platform/X11RootBackground.h"

namespace pelora {
namespace {

constexpr char kFileName[] = "Pelora Wallpaper.bmp";

// Copies `from` over `to`; false (and nothing done) when `from` is missing.
bool CopyOver(const std::string& from, const std::string& to) {
    std::error_code error;
    // The error-code overloads throw nothing; a failed directory creation shows up as a failed
    // copy.
    if (!std::filesystem::is_regular_file(from, error)) return false;
    std::filesystem::create_directories(std::filesystem::path(to).parent_path(), error);
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                      error);
}

// A GVariant text string: quoted, with quote and backslash escaped.
QString GVariantString(const QString& text) {
    QString escaped = text;
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again:
    // it's becomes 'it\'s'.
    escaped.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + escaped + '\'';
}

// A file:// URI: unreserved characters and '/' stay, every other byte is %XX.
QString PictureUri(const std::string& path) {
    return "file://" + QString::fromLatin1(QByteArray::fromStdString(path).toPercentEncoding("/"));
}

constexpr char kSchema[] = "org.gnome.desktop.background";

class GnomeBackend : public DesktopBackend {
  public:
    explicit GnomeBackend(CommandRunner run) : run_(std::move(run)) {}

    // gsettings prints the value quoted, e.g. 'zoom', so blanks and quotes are stripped. A failed
    // call returns empty values, which writeValues later accepts without doing anything.
    WallpaperValues readValues() override {
        QString output;
        if (!run_({"get", kSchema, "picture-options"}, &output)) return {};
        const QString option = output.trimmed().remove('\'');
        if (option == "centered") return ValuesOf(WallpaperStyle::Centered);
        if (option == "wallpaper") return ValuesOf(WallpaperStyle::Tiled);
        if (option == "stretched") return ValuesOf(WallpaperStyle::Stretch);
        // Layouts Windows had no number for keep GNOME's name.
        return {"0", option};
    }

    bool writeValues(const WallpaperValues& values) override {
        QString option;
        // Tiling is checked before the style. GNOME names kept by readValues are written back as
        // they are, so such a layout survives a set followed by a restore.
        if (values.tile == "1") {
            option = "wallpaper";
        } else if (values.style == "2") {
            option = "stretched";
        } else if (values.style == "0") {
            option = "centered";
        } else if (values.style == "none" || values.style == "zoom" || values.style == "scaled" ||
                   values.style == "spanned") {
            option = values.style;
        } else {
            return true;  // nothing GNOME could take (an empty backup)
        }
        return run_({"set", kSchema, "picture-options", GVariantString(option)}, nullptr);
    }

    bool setWallpaper(const std::string& path) override {
        // An empty path sets an empty URI, which is what clear relies on to remove the picture.
        const QString uri = GVariantString(path.empty() ? QString() : PictureUri(path));
        const bool ok = run_({"set", kSchema, "picture-uri", uri}, nullptr);
        // GNOME 42 and later show this one with a dark style; older ones lack it.
        run_({"set", kSchema, "picture-uri-dark", uri}, nullptr);
        return ok;
    }

  private:
    CommandRunner run_;
};

class XRootBackend : public DesktopBackend {
  public:
    explicit XRootBackend(Settings& settings) : settings_(settings) {}

    WallpaperValues readValues() override {
        // There is no desktop setting to query here, so the values last written to settings are
        // returned.
        return {settings_.readString("Desktop", "TileWallpaper"),
                settings_.readString("Desktop", "WallpaperStyle")};
    }

    bool writeValues(const WallpaperValues& values) override {
        settings_.writeString("Desktop", "TileWallpaper", values.tile);
        settings_.writeString("Desktop", "WallpaperStyle", values.style);
        settings_.sync();
        return true;
    }

    bool setWallpaper(const std::string& path) override {
        if (path.empty()) return SetX11RootBackground(nullptr);
        CImgFile file;
        // The picture is decoded and converted once; the lambda then composes it for whatever
        // screen size SetX11RootBackground passes.
        if (file.Load(path.c_str(), 1) != 0 || file.image.state != Complete) return false;
        const ImageRecord& image = file.image;
        QImage picture(image.header.biWidth, image.header.biHeight, QImage::Format_RGB32);
        if (picture.isNull() ||
            !ToDisplayBuffer(ViewOf(image), reinterpret_cast<uint32_t*>(picture.bits()),
                             size_t(picture.bytesPerLine())))
            return false;
        // In set, writeValues runs before setWallpaper, so these are already the newly requested
        // values.
        const WallpaperValues values = readValues();
        return SetX11RootBackground(
            [&](QSize screen) { return ComposeWallpaper(picture, screen, values); });
    }

  private:
    Settings& settings_;
};

}  // namespace

// Pairs are {tile, style}. Centered and any unlisted style give {"0", "0"}.
WallpaperValues ValuesOf(WallpaperStyle style) {
    switch (style) {
        case WallpaperStyle::Tiled:
            return {"1", "1"};
        case WallpaperStyle::Stretch:
            return {"0", "2"};
        case WallpaperStyle::Centered:
        default:
            return {"0", "0"};
    }
}

WallpaperFiles WallpaperFilesIn(const std::string& folder) {
    return {folder + "/" + kFileName, folder + "/backup/" + kFileName};
}

WallpaperFiles StandardWallpaperFiles() {
    return WallpaperFilesIn(
        PathBytes(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
}

DesktopWallpaper::DesktopWallpaper(Settings& settings, std::unique_ptr<DesktopBackend> backend,
                                   WallpaperFiles files)
    : settings_(settings), backend_(std::move(backend)), files_(std::move(files)) {}

int DesktopWallpaper::set(WallpaperStyle style, const std::function<int(const std::string&)>& save,
                          bool* shown) {
    if (shown != nullptr) *shown = false;
    // Backs up the current wallpaper before save overwrites it; with no previous file, nothing is
    // copied.
    CopyOver(files_.wallpaper, files_.backup);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(files_.wallpaper).parent_path(),
                                        error);
    if (const int result = save(files_.wallpaper); result != 0) return result;
    // Read before the new style is written, so these are the desktop's values from before this
    // call; restore writes them back.
    const WallpaperValues before = backend_->readValues();
    settings_.writeString("info", "twpaper", before.tile);
    settings_.writeString("info", "swpaper", before.style);
    settings_.sync();
    // If writeValues fails, setWallpaper is not tried. A backend failure does not change the
    // return value, which reflects only the save; *shown tells whether the desktop took the
    // picture.
    const bool ok =
        backend_->writeValues(ValuesOf(style)) && backend_->setWallpaper(files_.wallpaper);
    if (shown != nullptr) *shown = ok;
    return 0;
}

bool DesktopWallpaper::restore() {
    // Does nothing when no backup exists.
    CopyOver(files_.backup, files_.wallpaper);
    const WallpaperValues saved{settings_.readString("info", "twpaper"),
                                settings_.readString("info", "swpaper")};
    if (!backend_->writeValues(saved)) return false;
    // Before any wallpaper was set there is no picture: the desktop's own stays.
    std::error_code error;
    if (!std::filesystem::is_regular_file(files_.wallpaper, error)) return true;
    return backend_->setWallpaper(files_.wallpaper);
}

bool DesktopWallpaper::clear() {
    return backend_->setWallpaper(std::string());
}

CommandRunner GsettingsRunner() {
    return [](const QStringList& arguments, QString* output) {
        QProcess process;
        process.start("gsettings", arguments);
        // Waits at most 10 seconds. A hung gsettings is killed and waited for again, so no process
        // is left behind, and the call reports failure.
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        if (output != nullptr) *output = QString::fromUtf8(process.readAllStandardOutput());
        // Success needs a normal exit with code 0; output is captured even from a failed run.
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    };
}

std::unique_ptr<DesktopBackend> GnomeDesktopBackend(CommandRunner run) {
    return std::make_unique<GnomeBackend>(std::move(run));
}

std::unique_ptr<DesktopBackend> XRootDesktopBackend(Settings& settings) {
    return std::make_unique<XRootBackend>(settings);
}

bool IsGnomeDesktop(const QString& currentDesktop) {
    // XDG_CURRENT_DESKTOP may list several names; "ubuntu:GNOME", for instance, counts as GNOME.
    for (const QString& name : currentDesktop.split(':', Qt::SkipEmptyParts)) {
        if (name.compare("GNOME", Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

std::unique_ptr<DesktopBackend> SystemDesktopBackend(Settings& settings) {
    if (IsGnomeDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        return GnomeDesktopBackend(GsettingsRunner());
    return XRootDesktopBackend(settings);
}

QImage ComposeWallpaper(const QImage& picture, QSize screen, const WallpaperValues& values) {
    // A screen size that cannot be allocated returns the null image, and a null picture gives a
    // plain black screen.
    QImage composed(screen, QImage::Format_RGB32);
    if (composed.isNull()) return composed;
    composed.fill(Qt::black);
    if (picture.isNull()) return composed;
    QPainter painter(&composed);
    if (values.tile == "1") {
        // Tiles start at the top-left and are clipped at the right and bottom edges. A non-null
        // picture has a positive size, so both loops always advance.
        for (int y = 0; y < screen.height(); y += picture.height()) {
            for (int x = 0; x < screen.width(); x += picture.width())
                painter.drawImage(x, y, picture);
        }
    } else if (values.style == "2") {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), screen), picture);
    } else {
        // A picture larger than the screen gets negative offsets and is cropped about equally on
        // both sides.
        painter.drawImage((screen.width() - picture.width()) / 2,
                          (screen.height() - picture.height()) / 2, picture);
    }
    return composed;
}

}  // namespace pelora
