// Rotate/Flip through libRevolo.so and Resize, offscreen: the library's call
// (angles, flags, colour, the record left alone), the files each command
// writes, and the original kept when a save fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "browser/FolderImageList.h"
#include "image/ResultCode.h"
#include "image/codecs/Jpeg.h"
#include "tests/gui/EditTestSupport.h"
#include "tests/support/GifBytes.h"
#include "tests/support/RecordBuilder.h"
#include "tests/support/Records.h"
#include "viewer/RevoloCall.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

using test::EditFixture;
using test::GetPixel;
using test::LoadInfo;

// Colours as 0xRRGGBB, the form in which GetPixel results are compared below.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// Returns the permission and special bits of path, or 0 when stat fails, so a missing file never
// matches an expected mode.
mode_t ModeOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// One dialog choice. operation names the radio button to click, and angleButton names the angle
// button, or is null for mirror and flip. otherAngle is entered only when nonzero. flags and angle
// are the answer expected back.
struct RevoloCase {
    const char* operation;    // radio button
    const char* angleButton;  // or null
    int otherAngle;
    bool replace;
    int flags;
    int angle;
};

// Each case drives the Rotate/Flip dialog from a modal hook and checks the flags and angle
// returned. colour stays 0 because no fill colour is picked. The pixels are copied before the loop
// and compared after every call, so the library must only answer and leave the picture unchanged.
TEST(Revolo, ReturnsTheChosenTransformAndLeavesTheRecordAlone) {
    const RevoloCase cases[] = {
        {"rotate", "angle90", 0, false, kRevoloRotate, 90},
        {"rotate", "angle180", 0, true, kRevoloRotate | kRevoloReplace, 180},
        {"rotate", "angle270", 0, false, kRevoloRotate, 270},
        {"rotate", "angleOther", -30, false, kRevoloRotate, -30},
        {"mirror", nullptr, 0, true, kRevoloMirror | kRevoloReplace, 0},
        {"flip", nullptr, 0, false, kRevoloFlip, 0},
    };
    const OwnedRecord image = test::MakeBlockRecord(40, 20, 24);
    const std::vector<uint8_t> before(image->bits, image->bits + image->header.biSizeImage);
    for (const RevoloCase& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + (c.angleButton ? c.angleButton : ""));
        QString title;
        // The hook must be armed before CallRevolo, because the dialog runs modally inside that
        // call and only the hook can click it.
        test::OnNextModal([&](QDialog* dialog) {
            title = dialog->windowTitle();
            dialog->findChild<QRadioButton*>(c.operation)->click();
            if (c.angleButton != nullptr) dialog->findChild<QRadioButton*>(c.angleButton)->click();
            if (c.otherAngle != 0)
                dialog->findChild<QSpinBox*>("otherAngle")->setValue(c.otherAngle);
            dialog->findChild<QCheckBox*>("replaceFile")->setChecked(c.replace);
            dialog->accept();
        });
        // The library is loaded from PELORA_REVOLO_DIR.
        const RevoloAnswer answer = CallRevolo(PELORA_REVOLO_DIR, *image, nullptr);
        EXPECT_TRUE(answer.called);
        EXPECT_EQ(title, "Rotate/Flip");
        EXPECT_EQ(answer.flags, c.flags);
        EXPECT_EQ(answer.angle, c.angle);
        EXPECT_EQ(answer.colour, 0u);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), image->bits));
        EXPECT_EQ(image->header.biWidth, 40);
    }
}

// Rejecting the dialog gives flags 0. Choosing Other without entering an angle must give 45 and
// enable the fill colour button. The colour dialog that button opens is answered by a nested hook
// set before the click.
TEST(Revolo, CancelReturnsNothingAndTheFillColourComesBack) {
    const OwnedRecord image = test::MakeBlockRecord(8, 8, 24);
    test::OnNextModal([](QDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(CallRevolo(PELORA_REVOLO_DIR, *image, nullptr).flags, 0);

    test::OnNextModal([](QDialog* dialog) {
        dialog->findChild<QRadioButton*>("angleOther")->click();
        auto* button = dialog->findChild<QPushButton*>("fillColour");
        ASSERT_TRUE(button->isEnabled());
        test::OnNextModal([](QDialog* colours) {
            auto* picker = qobject_cast<QColorDialog*>(colours);
            ASSERT_NE(picker, nullptr);
            picker->setCurrentColor(QColor(10, 20, 30));
            picker->accept();
        });
        button->click();
        dialog->accept();
    });
    const RevoloAnswer answer = CallRevolo(PELORA_REVOLO_DIR, *image, nullptr);
    EXPECT_EQ(answer.flags, kRevoloRotate);
    EXPECT_EQ(answer.angle, 45);
    // The colour comes back with red in the low byte: 10 | 20 << 8 | 30 << 16.
    EXPECT_EQ(answer.colour, 10u | 20u << 8 | 30u << 16);
}

// An empty directory holds no library, so called stays false and no dialog is ever shown.
TEST(Revolo, AMissingLibraryIsNotCalled) {
    test::ScratchDir empty;
    const OwnedRecord image = test::MakeBlockRecord(8, 8, 24);
    EXPECT_FALSE(CallRevolo(QString::fromStdString(empty.path().string()), *image, nullptr).called);
}

// Rotate/Flip as the command applies Revolo's answer.
EditOutcome Apply(EditFixture& f, const std::string& path, int flags, int angle) {
    // Loads the file into its own CImgFile and applies the given flags and angle as if Revolo had
    // answered them, with fill colour 0.
    CImgFile work;
    EXPECT_EQ(LoadInfo(path, &work).result, 0);
    return ApplyRotateFlip(f.target, path, work, {true, flags, angle, 0});
}

// A 40 x 20 picture, red on the left and blue on the right, is turned 90 degrees with replace and
// becomes 20 x 40 in place. Mode 0604 is set first to check that the rewrite keeps it. Exactly one
// image file may remain afterwards, so no copy or temporary file is left.
TEST(RotateFlip, ReplaceTurnsTheFileKeepsItsPermissionsAndShowsIt) {
    EditFixture f;
    const std::string path = f.dir.file("two.bmp");
    test::WriteTwoColourBmp(path, 40, 20, kRed, kBlue);
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    ASSERT_TRUE(f.open(path));
    const EditOutcome out = Apply(f, path, kRevoloRotate | kRevoloReplace, 90);
    EXPECT_EQ(out.result, kOk);
    EXPECT_EQ(out.savedPath, path);
    CImgFile turned;
    const test::FileInfo info = LoadInfo(path, &turned);
    EXPECT_EQ(info.width, 20);
    EXPECT_EQ(info.height, 40);
    // Clockwise: the left half (red) is on top now.
    EXPECT_EQ(GetPixel(turned.image, 10, 5), kRed);
    EXPECT_EQ(GetPixel(turned.image, 10, 35), kBlue);
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(test::FilesUnder(f.dir.path(), {".bmp", ".jpg"}).size(), 1u);
    ASSERT_TRUE(f.shows(path));
    // The view shows the rewritten file, so its source width is now the turned 20.
    EXPECT_EQ(f.frame.view()->shown().sourceWidth, 20);
}

// Without replace, the mirror is written to path + ".jpg" and the original bytes stay untouched.
TEST(RotateFlip, WithoutReplaceWritesAJpegBesideAndShowsThat) {
    EditFixture f;
    const std::string path = f.dir.file("two.bmp");
    test::WriteTwoColourBmp(path, 40, 20, kRed, kBlue);
    const std::vector<uint8_t> original = test::ReadBytes(path);
    ASSERT_TRUE(f.open(path));
    const EditOutcome out = Apply(f, path, kRevoloMirror, 0);
    EXPECT_EQ(out.result, kOk);
    EXPECT_EQ(out.savedPath, path + ".jpg");
    EXPECT_EQ(test::ReadBytes(path), original);
    CImgFile mirrored;
    ASSERT_EQ(LoadInfo(path + ".jpg", &mirrored).width, 40);
    // JPEG is lossy: the colours come back close, on swapped sides.
    const uint32_t left = GetPixel(mirrored.image, 5, 10);
    const uint32_t right = GetPixel(mirrored.image, 35, 10);
    // Blue is the low byte and red the high one, so after mirroring the left sample must be
    // strongly blue and the right strongly red. The 0xE0 threshold leaves room for JPEG error.
    EXPECT_GT(left & 0xFF, 0xE0u) << std::hex << left;
    EXPECT_GT(right >> 16, 0xE0u) << std::hex << right;
    EXPECT_TRUE(f.shows(path + ".jpg"));
}

// Writes larger than `bytes` fail (EFBIG) while it lives.
class FileSizeLimit {
  public:
    // SIGXFSZ is ignored first, so a write past the limit fails with an error instead of ending
    // the process. Only the soft limit is lowered.
    explicit FileSizeLimit(rlim_t bytes) {
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the saved limit and then the earlier signal handler, the reverse of the
    // constructor.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// With replace, a GIF must become a JPEG, and the GIF may go only after the JPEG is written. Under
// a 100-byte file limit the JPEG cannot be written, so the GIF must stay and no JPEG may exist.
// Without the limit, the JPEG appears, the GIF moves to the trash under XDG_DATA_HOME, and the
// folder list still counts one picture.
TEST(RotateFlip, AFormatWithoutSaverIsReplacedByAJpegOnlyOnceThatIsWritten) {
    EditFixture f;
    test::GifBytes gif;
    gif.screenWidth = 64;
    gif.screenHeight = 32;
    gif.globalTable = {kRed, kBlue};
    test::GifImage picture;
    picture.width = 64;
    picture.height = 32;
    // The left 32 columns use palette entry 0, red, and the right 32 use entry 1, blue.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            picture.indices.push_back(x < 32 ? 0 : 1);
    gif.images.push_back(picture);
    const std::string path = f.dir.file("a.gif");
    test::WriteBytes(path, gif.build());
    ASSERT_TRUE(f.open(path));
    EditOutcome out;
    {
        // The limit holds only inside this block, so the second Apply runs unrestricted.
        FileSizeLimit limit(100);
        out = Apply(f, path, kRevoloFlip | kRevoloReplace, 0);
    }
    EXPECT_NE(out.result, kOk);
    EXPECT_TRUE(std::filesystem::exists(path)) << "the original went before its replacement";
    EXPECT_FALSE(std::filesystem::exists(path + ".jpg"));

    out = Apply(f, path, kRevoloFlip | kRevoloReplace, 0);
    EXPECT_EQ(out.result, kOk);
    EXPECT_EQ(out.savedPath, path + ".jpg");
    EXPECT_EQ(LoadInfo(path + ".jpg").width, 64);
    EXPECT_FALSE(std::filesystem::exists(path));
    const std::string trashed =
        qEnvironmentVariable("XDG_DATA_HOME").toStdString() + "/Trash/files/a.gif";
    EXPECT_TRUE(std::filesystem::exists(trashed)) << trashed;
    EXPECT_TRUE(f.shows(path + ".jpg"));
    EXPECT_EQ(f.frame.imageList().count(), 1);
}

// Both sides of 64 x 32 divide into whole coding blocks, so the 270-degree turn is lossless and
// the width becomes 32. The 33 x 17 picture still turns to 17 x 33, but not losslessly.
TEST(RotateFlip, JpegQuarterTurnsOverTheFileAreLosslessWhereTheSizeAllows) {
    EditFixture f;
    // Quality 85 in the first slot, with the other three option slots zero.
    const int32_t options[4] = {85, 0, 0, 0};
    const std::string whole = f.dir.file("whole.jpg");
    const std::string odd = f.dir.file("odd.jpg");
    ASSERT_EQ(SaveJpeg(whole.c_str(), *test::MakeBlockRecord(64, 32, 24), options), kOk);
    ASSERT_EQ(SaveJpeg(odd.c_str(), *test::MakeBlockRecord(33, 17, 24), options), kOk);
    ASSERT_TRUE(f.open(whole));
    EditOutcome out = Apply(f, whole, kRevoloRotate | kRevoloReplace, 270);
    EXPECT_EQ(out.result, kOk);
    EXPECT_TRUE(out.lossless);
    EXPECT_EQ(LoadInfo(whole).width, 32);
    // Not whole coding blocks: decoded, turned and encoded again.
    ASSERT_TRUE(f.open(odd));
    out = Apply(f, odd, kRevoloRotate | kRevoloReplace, 90);
    EXPECT_EQ(out.result, kOk);
    EXPECT_FALSE(out.lossless);
    EXPECT_EQ(LoadInfo(odd).width, 17);
    EXPECT_EQ(LoadInfo(odd).height, 33);
}

// With no library in the given directory, RotateFlipCommand shows a message box naming
// libRevolo.so. The hook reads the box's label and dismisses it.
TEST(RotateFlip, TheCommandSaysWhenThePluginIsMissing) {
    EditFixture f;
    const std::string path = f.dir.file("two.bmp");
    test::WriteTwoColourBmp(path, 40, 20, kRed, kBlue);
    ASSERT_TRUE(f.open(path));
    QString text;
    test::OnNextModal([&](QDialog* box) {
        text = box->findChild<QLabel*>("qt_msgbox_label")->text();
        box->reject();
    });
    test::ScratchDir empty;
    RotateFlipCommand(f.target, QString::fromStdString(empty.path().string()));
    EXPECT_TRUE(text.contains("libRevolo.so")) << text.toStdString();
}

// Halving 640 x 480 without over-the-file writes 320 x 240 to path + ".jpg", leaves the BMP byte
// for byte as it was and shows the JPEG.
TEST(Resize, OkAtHalfSizeWritesAJpegBesideAndShowsIt) {
    EditFixture f;
    const std::string path = f.dir.file("photo.bmp");
    test::WriteSolidBmp(path, 640, 480, 0x00FF00);
    const std::vector<uint8_t> original = test::ReadBytes(path);
    ASSERT_TRUE(f.open(path));
    const EditOutcome out = ApplyResize(f.target, 320, 240, false);
    EXPECT_EQ(out.result, kOk);
    EXPECT_EQ(out.savedPath, path + ".jpg");
    EXPECT_EQ(LoadInfo(path + ".jpg").width, 320);
    EXPECT_EQ(LoadInfo(path + ".jpg").height, 240);
    EXPECT_EQ(test::ReadBytes(path), original);
    EXPECT_TRUE(f.shows(path + ".jpg"));
}

// The dialog opens with the picture's own width of 640. Setting 25 percent and pressing
// over-the-file rewrites the BMP at 160 x 120, so the percentage scales both sides in proportion
// and the button applies the change.
TEST(Resize, TheMenuCommandRunsTheDialogAndOverTheFileEndsIt) {
    EditFixture f;
    const std::string path = f.dir.file("photo.bmp");
    test::WriteSolidBmp(path, 640, 480, 0x00FF00);
    ASSERT_TRUE(f.open(path));
    int shownWidth = 0;
    test::OnNextModal([&](QDialog* dialog) {
        shownWidth = dialog->findChild<QSpinBox*>("widthPixels")->value();
        dialog->findChild<QSpinBox*>("widthPercent")->setValue(25);
        dialog->findChild<QPushButton*>("overTheFile")->click();
    });
    f.frame.action(ID_RESIZE)->trigger();
    EXPECT_EQ(shownWidth, 640);
    EXPECT_EQ(LoadInfo(path).width, 160);
    EXPECT_EQ(LoadInfo(path).height, 120);
    EXPECT_TRUE(f.shows(path));
}

// Over the file, the BMP is rewritten at 24 bits like its source and keeps mode 0640. No second
// image file is left, and the view shows the new width of 320.
TEST(Resize, OverTheFileReplacesItAtItsOwnDepthKeepingItsPermissions) {
    EditFixture f;
    const std::string path = f.dir.file("photo.bmp");
    test::WriteSolidBmp(path, 640, 480, 0x00FF00);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(f.open(path));
    const EditOutcome out = ApplyResize(f.target, 320, 240, true);
    EXPECT_EQ(out.result, kOk);
    EXPECT_EQ(out.savedPath, path);
    CImgFile resized;
    EXPECT_EQ(LoadInfo(path, &resized).width, 320);
    EXPECT_EQ(resized.image.header.biBitCount, 24);
    EXPECT_EQ(ModeOf(path), 0640u);
    EXPECT_EQ(test::FilesUnder(f.dir.path(), {".bmp", ".jpg"}).size(), 1u);
    ASSERT_TRUE(f.shows(path));
    EXPECT_EQ(f.frame.view()->shown().sourceWidth, 320);
}

// A file size cap below what the new BMP needs makes the save over the file fail. The original
// must then survive byte for byte.
TEST(Resize, OverTheFileKeepsTheOriginalWhenTheSaveFails) {
    EditFixture f;
    const std::string path = f.dir.file("photo.bmp");
    test::WriteSolidBmp(path, 640, 480, 0x00FF00);
    const std::vector<uint8_t> original = test::ReadBytes(path);
    ASSERT_TRUE(f.open(path));
    EditOutcome out;
    {
        FileSizeLimit limit(100000);  // the new 600 x 450 BMP needs 810,054 bytes
        out = ApplyResize(f.target, 600, 450, true);
    }
    EXPECT_NE(out.result, kOk);
    EXPECT_EQ(test::ReadBytes(path), original);
    // No temporary file left behind.
    for (const auto& file : test::FilesUnder(f.dir.path(), {}))
        EXPECT_TRUE(file.filename() == "photo.bmp" || file.filename() == "profile.ini") << file;
    // The resized picture is still on screen, in memory only.
    EXPECT_TRUE(f.frame.document().edited());
    EXPECT_EQ(f.frame.view()->shown().sourceWidth, 600);
}

// A 1600 x 1200 JPEG of alternating white and black columns is opened in a best-fit view, which is
// checked to have decoded it smaller. Resizing to 1600 x 1200 must read the file again at full
// size. Neighbouring columns 800 and 801 must then differ by more than 100 in the low byte, which
// a grey reduced copy could not give.
TEST(Resize, ReadsAPictureDecodedSmallAgainAtFullSize) {
    EditFixture f;
    // One-pixel black and white stripes: a reduced decode averages them to grey.
    test::TestRecord stripes(1600, 1200, 24);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            stripes.set(x, y, x % 2 == 0 ? 0xFFFFFF : 0x000000);
    const std::string path = f.dir.file("big.jpg");
    const int32_t options[4] = {95, 0, 0, 0};
    ASSERT_EQ(SaveJpeg(path.c_str(), stripes.image, options), kOk);
    // Best fit is set before opening, so the first decode is already a reduced one.
    f.frame.view()->bestFit();
    ASSERT_TRUE(f.open(path));
    const ImageRecord* shown = f.frame.document().record();
    ASSERT_NE(shown, nullptr);
    ASSERT_LT(shown->header.biWidth, 1600) << "expected a reduced decode for the fitted view";
    ASSERT_EQ(ApplyResize(f.target, 1600, 1200, false).result, kOk);
    CImgFile resized;
    ASSERT_EQ(LoadInfo(path + ".jpg", &resized).width, 1600);
    const int a = int(GetPixel(resized.image, 800, 600) & 0xFF);
    const int b = int(GetPixel(resized.image, 801, 600) & 0xFF);
    EXPECT_GT(std::abs(a - b), 100) << "the stripes were lost: " << a << " " << b;
}

}  // namespace
}  // namespace pelora
