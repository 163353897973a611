// The wallpaper commands over a desktop that only records what it is told:
// the backup file, the "twpaper" / "swpaper" values, Restore and Clear, and
// the gsettings arguments of GNOME. The real desktop is never touched.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "image/ImgFile.h"
#include "platform/DesktopWallpaper.h"
#include "platform/Settings.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageView.h"
#include "viewer/ViewFrame.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

// Shared record of what the fake desktop is asked to do. values holds the current layout pair and
// starts as {"1", "1"}. written keeps every writeValues call in order. refuse makes setWallpaper
// report failure while it still logs the path.
struct DesktopLog {
    WallpaperValues values{"1", "1"};  // the desktop's layout before Pelora
    std::vector<WallpaperValues> written;
    std::vector<std::string> shown;  // setWallpaper's paths
    bool refuse = false;
};

// A DesktopBackend that never reaches a real desktop. Reads return the log's values, writes
// replace and log them, and setWallpaper logs the path and succeeds unless refuse is set.
class RecordingDesktop : public DesktopBackend {
  public:
    explicit RecordingDesktop(DesktopLog& log) : log_(log) {}
    WallpaperValues readValues() override { return log_.values; }
    bool writeValues(const WallpaperValues& values) override {
        log_.written.push_back(values);
        log_.values = values;
        return true;
    }
    bool setWallpaper(const std::string& path) override {
        log_.shown.push_back(path);
        return !log_.refuse;
    }

  private:
    // Held by reference, so the log must outlive this backend.
    DesktopLog& log_;
};

// Builds a DesktopWallpaper over a scratch profile, a data folder inside the scratch directory,
// and a RecordingDesktop bound to log.
struct WallpaperFixture {
    WallpaperFixture()
        : settings(QString::fromStdString(dir.file("profile.ini"))),
          files(WallpaperFilesIn(dir.file("data"))),
          wallpaper(settings, std::make_unique<RecordingDesktop>(log), files) {}
    // A save that writes `bytes` as the picture.
    [[nodiscard]] std::function<int(const std::string&)> writes(std::vector<uint8_t> bytes) {
        // The bytes are captured by value, so the returned save stays usable after the caller's
        // vector is gone. It always reports 0.
        return [bytes](const std::string& path) {
            test::WriteBytes(path, bytes);
            return 0;
        };
    }
    // Reads the backed-up pair from the profile's info section, where "?" marks a key that was
    // never written.
    [[nodiscard]] WallpaperValues backedUp() const {
        return {settings.readString("info", "twpaper", "?"),
                settings.readString("info", "swpaper", "?")};
    }

    // Declaration order matters. dir comes first because settings and files are built from paths
    // inside it, and log precedes wallpaper because its backend keeps a reference to log, which is
    // therefore destroyed after it.
    test::ScratchDir dir;
    Settings settings;
    DesktopLog log;
    WallpaperFiles files;
    DesktopWallpaper wallpaper;
};

// The first set has no earlier picture, so no backup file appears. The desktop's prior values
// {"1", "1"} go to the profile, and Centered writes {"0", "0"}. Each later set first moves the
// current picture into the backup and the current values into the profile, then writes its own:
// Tiled gives {"1", "1"} and Stretch gives {"0", "2"}.
TEST(DesktopWallpaper, SettingBacksUpThePictureAndTheValues) {
    WallpaperFixture f;
    EXPECT_EQ(f.files.wallpaper, f.dir.file("data/Pelora Wallpaper.bmp"));
    bool shown = false;
    EXPECT_EQ(f.wallpaper.set(WallpaperStyle::Centered, f.writes({1}), &shown), 0);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(std::filesystem::exists(f.files.backup)) << "no earlier picture to keep";
    EXPECT_EQ(f.backedUp(), (WallpaperValues{"1", "1"}));
    EXPECT_EQ(f.log.values, (WallpaperValues{"0", "0"}));
    EXPECT_EQ(f.log.shown, std::vector<std::string>{f.files.wallpaper});

    struct Step {
        WallpaperStyle style;
        WallpaperValues values;
    } steps[] = {{WallpaperStyle::Tiled, {"1", "1"}}, {WallpaperStyle::Stretch, {"0", "2"}}};
    // picture is the byte of the wallpaper now on disk. Each step writes picture + 1, so the
    // backup should then hold picture.
    uint8_t picture = 1;
    for (const Step& step : steps) {
        const WallpaperValues before = f.log.values;
        EXPECT_EQ(f.wallpaper.set(step.style, f.writes({uint8_t(picture + 1)})), 0);
        EXPECT_EQ(test::ReadBytes(f.files.backup), std::vector<uint8_t>{picture});
        EXPECT_EQ(test::ReadBytes(f.files.wallpaper), std::vector<uint8_t>{uint8_t(picture + 1)});
        EXPECT_EQ(f.backedUp(), before);
        EXPECT_EQ(f.log.values, step.values);
        ++picture;
    }

    // Restore: the picture and the values before the last set.
    f.log.shown.clear();
    // After Tiled and then Stretch, the backup holds byte 2 and the saved values are Tiled's {"1",
    // "1"}. Restore brings both back and shows the wallpaper path again.
    EXPECT_TRUE(f.wallpaper.restore());
    EXPECT_EQ(test::ReadBytes(f.files.wallpaper), std::vector<uint8_t>{2});
    EXPECT_EQ(f.log.values, (WallpaperValues{"1", "1"}));
    EXPECT_EQ(f.log.shown, std::vector<std::string>{f.files.wallpaper});

    EXPECT_TRUE(f.wallpaper.clear());
    // Clear hands the desktop an empty path.
    EXPECT_EQ(f.log.shown.back(), "");
}

// With no set before it, restore finds no picture and creates neither file. It still makes exactly
// one write, an empty pair of values, and shows nothing.
TEST(DesktopWallpaper, RestoreBeforeAnyWallpaperCopiesNothingAndWritesEmptyValues) {
    WallpaperFixture f;
    EXPECT_TRUE(f.wallpaper.restore());
    EXPECT_FALSE(std::filesystem::exists(f.files.wallpaper));
    EXPECT_FALSE(std::filesystem::exists(f.files.backup));
    ASSERT_EQ(f.log.written.size(), 1u);
    EXPECT_EQ(f.log.written[0], (WallpaperValues{"", ""}));
    EXPECT_TRUE(f.log.shown.empty()) << "no picture of ours to show";
}

// The save callback fails with 5, and set returns that same code. It also reports shown as false,
// writes no values, shows no picture and saves no backup values to the profile.
TEST(DesktopWallpaper, AFailedSaveLeavesTheDesktopAlone) {
    WallpaperFixture f;
    bool shown = true;
    EXPECT_EQ(f.wallpaper.set(
                  WallpaperStyle::Tiled, [](const std::string&) { return 5; }, &shown),
              5);
    EXPECT_FALSE(shown);
    EXPECT_TRUE(f.log.written.empty());
    EXPECT_TRUE(f.log.shown.empty());
    EXPECT_EQ(f.backedUp(), (WallpaperValues{"?", "?"}));
}

// Drives the GNOME backend through a callback that records each argument list and answers every
// read with options. readValues issues one get of picture-options. A name that has no number keeps
// "0" and the name itself. writeValues turns each pair into one set with a quoted option, and an
// empty pair issues no call.
TEST(DesktopWallpaper, GnomeGetsItThroughGsettings) {
    std::vector<QStringList> calls;
    QString options = "'zoom'\n";
    // Output is filled only when the backend asks for it, and every call reports success.
    auto backend = GnomeDesktopBackend([&](const QStringList& arguments, QString* output) {
        calls.push_back(arguments);
        if (output != nullptr) *output = options;
        return true;
    });
    const QString schema = "org.gnome.desktop.background";
    // A layout Windows had no number for is kept by name and written back.
    EXPECT_EQ(backend->readValues(), (WallpaperValues{"0", "zoom"}));
    EXPECT_EQ(calls.back(), (QStringList{"get", schema, "picture-options"}));
    struct Case {
        WallpaperValues values;
        const char* option;  // null: nothing written
    } cases[] = {{{"0", "0"}, "'centered'"},
                 {{"1", "1"}, "'wallpaper'"},
                 {{"0", "2"}, "'stretched'"},
                 {{"0", "zoom"}, "'zoom'"},
                 {{"", ""}, nullptr}};
    for (const Case& c : cases) {
        calls.clear();
        EXPECT_TRUE(backend->writeValues(c.values));
        if (c.option == nullptr) {
            EXPECT_TRUE(calls.empty());
        } else {
            EXPECT_EQ(calls,
                      (std::vector<QStringList>{{"set", schema, "picture-options", c.option}}));
        }
    }
    // When 'wallpaper' is reported, the read maps back to Tiled's pair, the same pair that wrote
    // 'wallpaper' above.
    options = "'wallpaper'\n";
    EXPECT_EQ(backend->readValues(), ValuesOf(WallpaperStyle::Tiled));

    calls.clear();
    // The path is sent as a quoted file URI, with the apostrophe, the spaces and the non-ASCII
    // letter percent-encoded as UTF-8. The same URI is set for both the light and the dark picture
    // key.
    EXPECT_TRUE(backend->setWallpaper("/home/ann/.local/share/Pelora/it's Ä/Pelora Wallpaper.bmp"));
    const QString uri =
        "'file:///home/ann/.local/share/Pelora/it%27s%20%C3%84/"
        "Pelora%20Wallpaper.bmp'";
    EXPECT_EQ(calls, (std::vector<QStringList>{{"set", schema, "picture-uri", uri},
                                               {"set", schema, "picture-uri-dark", uri}}));
    calls.clear();
    // An empty path sets both keys to an empty quoted string.
    EXPECT_TRUE(backend->setWallpaper(""));
    EXPECT_EQ(calls, (std::vector<QStringList>{{"set", schema, "picture-uri", "''"},
                                               {"set", schema, "picture-uri-dark", "''"}}));
}

// Matching ignores case and checks each colon-separated entry. A name that merely begins with
// GNOME, or an empty name, does not match.
TEST(DesktopWallpaper, GnomeIsToldFromTheSessionsDesktopNames) {
    EXPECT_TRUE(IsGnomeDesktop("GNOME"));
    EXPECT_TRUE(IsGnomeDesktop("ubuntu:GNOME"));
    EXPECT_TRUE(IsGnomeDesktop("gnome"));
    EXPECT_FALSE(IsGnomeDesktop("KDE"));
    EXPECT_FALSE(IsGnomeDesktop("GNOME-Flashback"));
    EXPECT_FALSE(IsGnomeDesktop(""));
}

// A 2 x 2 picture with four distinct pixels shows where each layout places it. Centred on 6 x 4,
// it starts at (2, 1), so its white corner lands at (3, 2) and everything else is black. Tiled on
// 5 x 3, column 4 wraps to column 0, and (3, 2) maps to (1, 0), which is green. Stretched to 8 x
// 8, the outer corners keep the corner colours.
TEST(DesktopWallpaper, TheXBackgroundIsComposedCentredTiledOrStretched) {
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(0, 0, 255));
    picture.setPixel(1, 1, qRgb(255, 255, 255));
    const QRgb black = qRgb(0, 0, 0);
    const QImage centred =
        ComposeWallpaper(picture, QSize(6, 4), ValuesOf(WallpaperStyle::Centered));
    EXPECT_EQ(centred.pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(centred.pixel(3, 2), qRgb(255, 255, 255));
    EXPECT_EQ(centred.pixel(0, 0), black);
    EXPECT_EQ(centred.pixel(5, 3), black);
    const QImage tiled = ComposeWallpaper(picture, QSize(5, 3), ValuesOf(WallpaperStyle::Tiled));
    EXPECT_EQ(tiled.pixel(4, 0), qRgb(255, 0, 0));
    EXPECT_EQ(tiled.pixel(3, 2), qRgb(0, 255, 0));
    const QImage stretched =
        ComposeWallpaper(picture, QSize(8, 8), ValuesOf(WallpaperStyle::Stretch));
    EXPECT_EQ(stretched.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(stretched.pixel(7, 7), qRgb(255, 255, 255));
}

// The frame's commands: the picture as the view shows it becomes the
// wallpaper; failures are told.
TEST(DesktopWallpaper, TheViewersCommandsSaveTheShownPictureAsBmp) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    CViewFrame frame(settings);
    DesktopLog log;
    const WallpaperFiles files = WallpaperFilesIn(dir.file("data"));
    // The frame gets its own DesktopWallpaper over the recording log, so its commands are checked
    // without a real desktop.
    frame.setDesktopWallpaper(std::make_unique<DesktopWallpaper>(
        settings, std::make_unique<RecordingDesktop>(log), files));
    std::vector<QString> notices;
    // Only notify is replaced, so messages are collected instead of shown. The other hooks stay as
    // the frame set them.
    SaveAsHooks hooks = frame.saveAsHooks();
    hooks.notify = [&](QWidget*, const QString& text) { notices.push_back(text); };
    frame.setSaveAsHooks(hooks);
    frame.resize(800, 700);
    frame.show();
    const std::string picture = dir.file("sky.png.bmp");
    test::WriteSolidBmp(picture, 40, 30, 0x2080F0);
    frame.openFile(picture);
    // Opening completes asynchronously, and the commands need the decoded record before they can
    // save anything.
    ASSERT_TRUE(test::WaitUntil([&] { return frame.document().record() != nullptr; }));

    // Stretch saves the shown 40-pixel-wide picture as a 24-bit file at the wallpaper path, writes
    // Stretch's values and raises no notice.
    frame.action(ID_WALLPAPER_STRETCH)->trigger();
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(log.values, ValuesOf(WallpaperStyle::Stretch));
    CImgFile written;
    ASSERT_EQ(written.Load(files.wallpaper.c_str()), 0);
    EXPECT_EQ(written.image.header.biWidth, 40);
    EXPECT_EQ(written.image.header.biBitCount, 24);

    // With refuse set, the desktop's setWallpaper reports failure for the clear command, and the
    // frame turns that into exactly one notice.
    log.refuse = true;
    frame.action(ID_WALLPAPER_CLEAR)->trigger();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "The desktop did not take the wallpaper.");

    // A data folder that cannot be made: the save fails and says so.
    test::WriteBytes(dir.file("file"), {0});
    // file/sub lies under the regular file written just above, so no folder can be created there.
    frame.setDesktopWallpaper(std::make_unique<DesktopWallpaper>(
        settings, std::make_unique<RecordingDesktop>(log), WallpaperFilesIn(dir.file("file/sub"))));
    log.shown.clear();
    frame.action(ID_WALLPAPER_CENTERED)->trigger();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_TRUE(notices[1].contains("Pelora Wallpaper.bmp could not be saved"))
        << notices[1].toStdString();
    // Because the save failed, nothing was handed to the desktop.
    EXPECT_TRUE(log.shown.empty());
}

}  // namespace
}  // namespace pelora
