// Save As in the viewer frame offscreen: the proposed name, each format's
// conversion before the dialog and the file it writes, and the failure notice.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFileInfo>
#include <filesystem>

#include "image/ImgFile.h"
#include "platform/Settings.h"
#include "tests/gui/FilePermissions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/Magick.h"
#include "tests/support/TestFiles.h"
#include "viewer/ImageView.h"
#include "viewer/SaveAs.h"
#include "viewer/ViewFrame.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

TEST(SaveAs, DefaultNameAndFilter) {
    struct Case {
        const char* path;
        const char* extension;
        const char* name;
    } cases[] = {
        {"/p/a.b.png", "jpg", "a.jpg"},              // cut after the first '.'
        {"/p/photo.final.bmp", "jpg", "photo.jpg"},  // the first dot ends the name
        {"/p/photo.bmp", "tiff", "photo.tiff"},
        {"/p.q/noext", "png", "noext.png"},  // a '.' of a folder is not the name's
        {"relative.gif", "xbm", "relative.xbm"},
        {"/p/.hidden.png", "bmp", ".bmp"},  // the rule as it stands
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultSaveName(c.path, c.extension), c.name) << c.path;
    // The filter holds the one extension as a description and pattern pair, closed by "||".
    EXPECT_EQ(SaveFilter("jpg"), "All Files (*.jpg)|*.jpg||");
    EXPECT_EQ(SaveFormats().front().commandId, ID_SAVE_AS_JPG);
    // Twelve formats, JPEG first.
    EXPECT_EQ(SaveFormats().size(), 12u);
}

// A viewer frame showing a 16-colour picture, its Save As dialog answered
// by the test.
struct SaveFixture {
    // settings is declared before frame, so it is built first, as the frame's constructor needs.
    SaveFixture() : settings(QString::fromStdString(dir.file("profile.ini"))), frame(settings) {
        picture = dir.file("photo.final.bmp");
        // 64 x 48, 16 colours: a 4-bit BMP, so every depth conversion happens.
        EXPECT_EQ(test::RunConvert("-size 64x48 gradient:red-blue -colors 16 -type Palette BMP3:'" +
                                   picture + "'"),
                  0);
        SaveAsHooks hooks;
        // The dialog hook records what it was asked and returns answer; an empty answer acts as
        // Cancel.
        hooks.askPath = [this](QWidget*, const QString& folder, const QString& name,
                               const QString& filter) {
            asked.push_back({folder, name, filter});
            return answer;
        };
        // Failure notices are collected instead of shown.
        hooks.notify = [this](QWidget*, const QString& text) { notices.push_back(text); };
        frame.setSaveAsHooks(hooks);
        frame.resize(800, 700);
        frame.show();
    }
    [[nodiscard]] bool open(const std::string& path) {
        frame.openFile(path);
        // The file counts as open only when loading has finished and a record exists for this
        // path, so the record of a file opened earlier is not mistaken for the new one.
        return test::WaitUntil([&] {
            return !frame.view()->loading() && frame.document().record() != nullptr &&
                   frame.document().path() == path;
        });
    }
    // The depth of the picture now shown, read from its header's bit count.
    [[nodiscard]] int shownDepth() { return frame.document().record()->header.biBitCount; }

    struct Asked {
        QString folder, name, filter;
    };
    test::ScratchDir dir;
    Settings settings;
    CViewFrame frame;
    std::string picture;
    QString answer;
    std::vector<Asked> asked;
    std::vector<QString> notices;
};

TEST(SaveAs, EachFormatConvertsBeforeTheDialogAndWritesItsFile) {
    struct Case {
        int id;
        int convertedTo;  // depth of the shown picture after the command; 0: unchanged
    } cases[] = {
        {ID_SAVE_AS_JPG, 24}, {ID_SAVE_AS_PNG, 0},  {ID_SAVE_AS_RAS, 0}, {ID_SAVE_AS_RLA, 0},
        {ID_SAVE_AS_RLE, 0},  {ID_SAVE_AS_SGI, 24}, {ID_SAVE_AS_TGA, 0}, {ID_SAVE_AS_TIFF, 0},
        {ID_SAVE_AS_XBM, 1},  {ID_SAVE_AS_PIX, 24}, {ID_SAVE_AS_PCX, 0}, {ID_SAVE_AS_BMP, 0},
    };
    for (const Case& c : cases) {
        // Each format gets a fresh fixture, so one format's conversion of the shown picture cannot
        // carry into the next.
        SaveFixture f;
        ASSERT_TRUE(f.open(f.picture));
        ASSERT_EQ(f.shownDepth(), 4);
        const SaveFormat& format = *SaveFormatOf(c.id);
        const std::string target = f.dir.file(std::string("out.") + format.extension);
        f.answer = QString::fromStdString(target);
        // The test expects the command to convert the shown picture, then ask for a name, then
        // write the file.
        f.frame.action(c.id)->trigger();

        ASSERT_EQ(f.asked.size(), 1u) << format.menuText;
        EXPECT_EQ(f.asked[0].folder, QString::fromStdString(f.dir.path().string()));
        // The proposed name cuts photo.final.bmp at its first dot.
        EXPECT_EQ(f.asked[0].name, QString("photo.") + format.extension);
        EXPECT_EQ(f.asked[0].filter, SaveFilter(format.extension));
        EXPECT_EQ(f.shownDepth(), c.convertedTo != 0 ? c.convertedTo : 4) << format.menuText;
        // The streamed message is built only when the check fails, which means notices is not
        // empty, so the [0] index is reached only when a notice exists.
        EXPECT_TRUE(f.notices.empty()) << format.menuText << ": " << f.notices[0].toStdString();

        CImgFile written;
        ASSERT_EQ(written.Load(target.c_str()), 0) << format.menuText;
        ASSERT_EQ(written.image.state, Complete) << format.menuText;
        EXPECT_EQ(written.image.header.biWidth, 64) << format.menuText;
        EXPECT_EQ(written.image.header.biHeight, 48) << format.menuText;
        // A converted picture is written at its new depth (XBM can only hold
        // one bit; JPEG, SGI and PIX were given 24).
        if (c.convertedTo != 0) {
            EXPECT_EQ(written.loadedBitCount, c.convertedTo) << format.menuText;
        }
    }
}

// Savers that take only some depths get the picture at one they write:
// without it these saves fail.
TEST(SaveAs, APictureIsWrittenAtADepthItsSaverTakes) {
    struct Case {
        const char* fixture;  // ImageMagick output
        int shownDepth;
        int id;
        int writtenDepth;
    } cases[] = {
        {"BMP3", 4, ID_SAVE_AS_TGA, 8},
        {"PNG32", 32, ID_SAVE_AS_TIFF, 24},
        {"PNG32", 32, ID_SAVE_AS_PCX, 24},
    };
    for (const Case& c : cases) {
        SaveFixture f;
        // The 4-bit case is made as a palette BMP; the 32-bit cases are made as PNGs with alpha
        // set.
        const std::string source =
            f.dir.file(std::string("source.") + (c.shownDepth == 4 ? "bmp" : "png"));
        ASSERT_EQ(test::RunConvert(std::string("-size 64x48 gradient:red-blue -colors 16 ") +
                                   (c.shownDepth == 4 ? "-type Palette " : "-alpha set ") +
                                   c.fixture + ":'" + source + "'"),
                  0);
        ASSERT_TRUE(f.open(source));
        ASSERT_EQ(f.shownDepth(), c.shownDepth);
        const std::string target = f.dir.file("out." + std::string(SaveFormatOf(c.id)->extension));
        f.answer = QString::fromStdString(target);
        f.frame.action(c.id)->trigger();
        EXPECT_TRUE(f.notices.empty()) << target << ": " << f.notices[0].toStdString();
        // Only what is written changes depth; the shown picture keeps the depth it had.
        EXPECT_EQ(f.shownDepth(), c.shownDepth) << "the shown picture is not converted";
        CImgFile written;
        ASSERT_EQ(written.Load(target.c_str()), 0) << target;
        EXPECT_EQ(written.loadedBitCount, c.writtenDepth) << target;
    }
}

TEST(SaveAs, ACancelledDialogKeepsTheConversion) {
    SaveFixture f;
    ASSERT_TRUE(f.open(f.picture));
    f.answer.clear();  // Cancel
    f.frame.action(ID_SAVE_AS_XBM)->trigger();
    ASSERT_EQ(f.asked.size(), 1u);
    // The one-bit XBM conversion has already been applied when the dialog is cancelled, and it
    // marks the document as edited.
    EXPECT_EQ(f.shownDepth(), 1);
    EXPECT_TRUE(f.frame.document().edited());
    EXPECT_TRUE(f.notices.empty());
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("photo.xbm")));
    EXPECT_EQ(f.frame.view()->shown().sourceWidth, 64) << "the zoom still counts the file's size";
}

TEST(SaveAs, WritesThePictureAtTheDisplaySize) {
    SaveFixture f;
    const std::string large = f.dir.file("large.bmp");
    test::WriteSolidBmp(large, 1600, 1200, 0x336699);
    // Best fit is chosen before the file is opened, so the 1600 x 1200 picture is shown smaller
    // than its file.
    f.frame.action(ID_ZOOM_BEST_FIT)->trigger();
    ASSERT_TRUE(f.open(large));
    const ZoomModel& zoom = f.frame.view()->zoom();
    ASSERT_LT(zoom.displayWidth(), 1600);
    const std::string target = f.dir.file("fitted.png");
    f.answer = QString::fromStdString(target);
    f.frame.action(ID_SAVE_AS_PNG)->trigger();
    CImgFile written;
    ASSERT_EQ(written.Load(target.c_str()), 0);
    // The written size follows the zoom's display size, not the file's 1600 x 1200.
    EXPECT_EQ(written.image.header.biWidth, zoom.displayWidth());
    EXPECT_EQ(written.image.header.biHeight, zoom.displayHeight());
}

TEST(SaveAs, AFailedSaveSaysWhyAndKeepsTheOldFile) {
    SaveFixture f;
    ASSERT_TRUE(f.open(f.picture));
    // A path inside a folder that does not exist.
    f.answer = QString::fromStdString(f.dir.file("missing/out.png"));
    f.frame.action(ID_SAVE_AS_PNG)->trigger();
    ASSERT_EQ(f.notices.size(), 1u);
    EXPECT_TRUE(f.notices[0].contains("out.png could not be saved")) << f.notices[0].toStdString();
    EXPECT_TRUE(f.notices[0].contains("does not exist")) << f.notices[0].toStdString();

    // Over an existing file in a folder that cannot be written to: the old
    // file stays as it was.
    const std::filesystem::path locked = f.dir.path() / "locked";
    std::filesystem::create_directory(locked);
    const std::string old = (locked / "old.png").string();
    test::WriteBytes(old, {1, 2, 3});
    ::chmod(locked.c_str(), 0555);
    f.answer = QString::fromStdString(old);
    {
        // The save is attempted only while obey is alive.
        test::ObeyFilePermissions obey;
        f.frame.action(ID_SAVE_AS_PNG)->trigger();
    }
    ::chmod(locked.c_str(), 0755);
    // The folder's write permission is restored before this ASSERT, so an early return cannot
    // leave the folder read-only.
    ASSERT_EQ(f.notices.size(), 2u);
    EXPECT_TRUE(f.notices[1].contains("old.png could not be saved")) << f.notices[1].toStdString();
    // The same three old bytes show the failed save left the existing file as it was.
    EXPECT_EQ(test::ReadBytes(old), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(SaveAs, OverwritingKeepsTheFilesPermissions) {
    SaveFixture f;
    ASSERT_TRUE(f.open(f.picture));
    const std::string target = f.dir.file("kept.bmp");
    test::WriteBytes(target, {1, 2, 3});
    ::chmod(target.c_str(), 0640);
    f.answer = QString::fromStdString(target);
    f.frame.action(ID_SAVE_AS_BMP)->trigger();
    EXPECT_TRUE(f.notices.empty());
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // Masking with 07777 compares only the permission bits, setuid, setgid and sticky included.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    CImgFile written;
    EXPECT_EQ(written.Load(target.c_str()), 0);
    EXPECT_EQ(written.image.state, Complete);
}

TEST(SaveAs, CtrlSIsJpgAndNeedsAPicture) {
    SaveFixture f;
    EXPECT_TRUE(f.frame.action(ID_SAVE_AS_JPG)->shortcuts().contains(QKeySequence("Ctrl+S")));
    f.frame.action(ID_SAVE_AS_JPG)->trigger();  // nothing shown: no dialog
    EXPECT_TRUE(f.asked.empty());
    ASSERT_TRUE(f.open(f.picture));
    // Once a picture is open, the command is enabled.
    EXPECT_TRUE(f.frame.action(ID_SAVE_AS_JPG)->isEnabled());
}

}  // namespace
}  // namespace pelora
