/*
 * Tests the screen-capture command, from the stored settings to the files it writes. A grab
 * arrives as a QImage; StoreCapture takes it together with a Settings profile, whose Capture group
 * holds location, imgFmt and autoSave, and a CaptureCounter that numbers the files, and it returns
 * a CaptureOutcome holding a result code and the path it chose. The tests read the files back
 * through CImgFile and probe them with PixelAt. RunCapture and CallCapture reach a capture library
 * in a given folder and hand every dialog and message to callbacks, so the tests can drive them
 * without user input. The menus, the options dialog and the size dialog are checked on their
 * widgets.
 */
#include "viewer/CaptureCommand.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "image/ImgFile.h"
#include "platform/Settings.h"
#include "tests/gui/EditTestSupport.h"
#include "tests/support/TestFiles.h"
#include "viewer/CaptureOptionsDialog.h"
#include "viewer/SaveAs.h"

namespace pelora {
namespace {

// A picture as the capture library hands it over: 32 bits, one colour.
QImage Grab(int width, int height, QRgb colour) {
    // RGB32 keeps 32 bits per pixel with an unused top byte, the depth the record test expects for
    // a grab.
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// The colour (0xRRGGBB) of pixel (x, y), top row 0, of a loaded 24- or 32-bit record.
uint32_t PixelAt(const ImageRecord& image, int x, int y) {
    const int depth = image.header.biBitCount;
    const int32_t stride = RowStride(image.header.biWidth, depth);
    // Records keep their rows bottom up, so top row y sits at row height - 1 - y; in a 3 by 2
    // picture at 32 bits, pixel (2, 0) starts at byte stride + 8.
    const uint8_t* pixel = image.bits + size_t(image.header.biHeight - 1 - y) * size_t(stride) +
                           size_t(x) * size_t(depth / 8);
    // Bytes run blue, green, red; the fourth byte of a 32-bit pixel is ignored.
    return uint32_t(pixel[2]) << 16 | uint32_t(pixel[1]) << 8 | pixel[0];
}

struct CaptureFolder {
    // dir comes first because location and settings below are built from it, in declaration order.
    test::ScratchDir dir;
    // A folder that does not exist yet: the first capture makes it.
    std::string location = dir.file("shots") + "/";
    Settings settings{QString::fromStdString(dir.file("profile.ini"))};

    // Points the capture location at shots/ and stores the format code; 1 writes BMP files, as the
    // format table shows.
    explicit CaptureFolder(int formatCode) {
        settings.writeString("Capture", "location", QString::fromStdString(location));
        settings.writeInt("Capture", "imgFmt", formatCode);
    }
};

TEST(CaptureFormats, StoredCodesAndListPositionsMapBothWays) {
    const struct {
        int position;
        int code;
        const char* extension;
    } table[] = {{0, 3, ".jpg"},  {1, 1, ".bmp"},  {2, 8, ".pcx"},  {3, 26, ".pix"},
                 {4, 4, ".png"},  {5, 15, ".ras"}, {6, 20, ".rla"}, {7, 21, ".rle"},
                 {8, 16, ".sgi"}, {9, 7, ".tga"},  {10, 6, ".tif"}};
    // Eleven formats, each at its listed position.
    ASSERT_EQ(CaptureFormats().size(), std::size(table));
    for (const auto& row : table) {
        EXPECT_EQ(CaptureFormatPosition(row.code), row.position) << row.code;
        EXPECT_EQ(CaptureFormatCode(row.position), row.code) << row.position;
        EXPECT_STREQ(CaptureExtension(row.code), row.extension) << row.code;
    }
    // Codes outside the list: the first position, and a JPEG's extension.
    for (int code : {0, 2, 24, 32, 999, -1}) {
        EXPECT_EQ(CaptureFormatPosition(code), 0) << code;
        EXPECT_STREQ(CaptureExtension(code), ".jpg") << code;
    }
    // Positions outside 0 to 10 give code 3, the JPEG at position 0.
    for (int position : {-1, 11, 100})
        EXPECT_EQ(CaptureFormatCode(position), 3) << position;
    // The arguments are folder, number and format code; an unknown code, 77, falls back to .jpg.
    EXPECT_EQ(CaptureFileName("/pictures/Capture/", 3, 3), "/pictures/Capture/capture3.jpg");
    EXPECT_EQ(CaptureFileName("/p/", 12, 77), "/p/capture12.jpg");
}

TEST(CaptureNumbering, CapturesCountFromOneAndANewRunOverwritesTheFirst) {
    CaptureFolder folder(1);
    // One counter lasts for one run, and its first capture is numbered 1.
    CaptureCounter run;
    const CaptureOutcome first =
        StoreCapture(Grab(40, 30, qRgb(200, 20, 10)), folder.settings, run);
    const CaptureOutcome second =
        StoreCapture(Grab(40, 30, qRgb(10, 200, 20)), folder.settings, run);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(first.path, folder.location + "capture1.bmp");
    EXPECT_EQ(second.path, folder.location + "capture2.bmp");
    ASSERT_TRUE(std::filesystem::exists(second.path));

    // A fresh counter starts at 1 again and writes over capture1.bmp.
    CaptureCounter nextRun;
    const CaptureOutcome again =
        StoreCapture(Grab(40, 30, qRgb(10, 20, 200)), folder.settings, nextRun);
    EXPECT_EQ(again.path, first.path);
    CImgFile file;
    ASSERT_EQ(file.Load(again.path.c_str()), 0);
    // qRgb(10, 20, 200) is 0x0A14C8, the third grab's colour, so the file holds the new picture.
    EXPECT_EQ(PixelAt(file.image, 5, 5), 0x0A14C8u) << "capture1.bmp was not overwritten";
}

TEST(CaptureSave, AFolderThatCannotBeMadeFailsWithAReason) {
    CaptureFolder folder(1);
    // A plain file sits where the folder should be, so shots/ cannot be created below it.
    test::WriteBytes(folder.dir.file("plain"), {1, 2, 3});
    folder.settings.writeString("Capture", "location",
                                QString::fromStdString(folder.dir.file("plain") + "/shots/"));
    CaptureCounter counter;
    const CaptureOutcome outcome =
        StoreCapture(Grab(8, 8, qRgb(1, 2, 3)), folder.settings, counter);
    EXPECT_NE(outcome.result, 0);
    // The path is still chosen and reported even though saving failed.
    EXPECT_EQ(outcome.path, folder.dir.file("plain") + "/shots/capture1.bmp");
    // SaveFailureText turns the path and the code into a message that mentions the missing folder.
    EXPECT_TRUE(SaveFailureText(outcome.path, outcome.result).contains("does not exist"));
}

TEST(CaptureSave, EachFormatGetsItsDepthBeforeSaving) {
    // A 32-bit grab; the depth each format's file holds afterwards (0: the
    // saver's own choice) and its colours.
    const struct {
        int formatCode;
        int depth;
        int tolerance;  // JPEG (and TIFF, saved JPEG-compressed) change colours a little
    } table[] = {{1, 32, 0},  {8, 24, 0}, {6, 24, 6}, {3, 24, 6},
                 {26, 24, 0}, {16, 0, 0}, {7, 32, 0}};
    // Codes 1, 8, 6, 3, 26, 16 and 7 are BMP, PCX, TIFF, JPEG, PIX, SGI and TGA in the format
    // table; BMP and TGA keep 32 bits, the others hold 24, and SGI's depth is not checked.
    for (const auto& row : table) {
        CaptureFolder folder(row.formatCode);
        CaptureCounter counter;
        QImage picture = Grab(24, 16, qRgb(30, 140, 220));
        // Yellow at the top-left corner: a file written with its rows in the wrong order would
        // show it at the bottom instead.
        picture.setPixel(0, 0, qRgb(250, 250, 0));  // top left, to catch upside-down rows
        const CaptureOutcome outcome = StoreCapture(picture, folder.settings, counter);
        ASSERT_EQ(outcome.result, 0) << row.formatCode;
        CImgFile file;
        ASSERT_EQ(file.Load(outcome.path.c_str()), 0) << outcome.path;
        if (row.depth != 0) {
            EXPECT_EQ(file.loadedBitCount, row.depth) << outcome.path;
        }
        const uint32_t corner = PixelAt(file.image, 0, 0);
        const uint32_t inside = PixelAt(file.image, 12, 8);
        // True when the blue, green and red bytes are each within the row's tolerance.
        const auto near = [&](uint32_t got, uint32_t want) {
            for (int shift : {0, 8, 16}) {
                if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) >
                    row.tolerance)
                    return false;
            }
            return true;
        };
        // qRgb(30, 140, 220) is 0x1E8CDC.
        EXPECT_TRUE(near(inside, 0x1E8CDC)) << outcome.path << " " << std::hex << inside;
        // The one-pixel corner is checked only for lossless formats, where compression cannot
        // blend it with its neighbours.
        if (row.tolerance == 0) {
            EXPECT_EQ(corner, 0xFAFA00u) << outcome.path;
        }
    }
}

TEST(CaptureRecord, PicturesKeepTheirDepthAndRowsGoBottomUp) {
    OwnedRecord record;
    QImage wide = Grab(3, 2, qRgb(1, 2, 3));
    wide.setPixel(2, 0, qRgb(200, 100, 50));
    // A 32-bit grab becomes a 32-bit record with a 40-byte header, no compression, format code 1
    // and one picture.
    ASSERT_TRUE(RecordFromCapture(wide, record));
    EXPECT_EQ(record->header.biSize, 40u);
    EXPECT_EQ(record->header.biBitCount, 32);
    EXPECT_EQ(record->header.biCompression, 0u);
    EXPECT_EQ(record->state, Complete);
    EXPECT_EQ(record->formatCode, 1);
    EXPECT_EQ(record->imageCount, 1);
    EXPECT_EQ(record->sourceWidth, 3);
    // Pixel (2, 0) on the top row holds qRgb(200, 100, 50); the next check reads byte 2 * 4 + 2,
    // the red byte of pixel 2 in the bottom row, which is the fill's red of 1.
    EXPECT_EQ(PixelAt(*record, 2, 0), 0xC86432u);
    // The first row in memory is the bottom one.
    EXPECT_EQ(record->bits[2 * 4 + 2], 1);

    // An 8-bit indexed grab keeps its two-entry colour table as the record's palette.
    QImage indexed(5, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(255, 0, 128)});
    indexed.fill(0);
    indexed.setPixel(4, 0, 1);
    // The same record is filled again, and the checks below see only the indexed picture.
    ASSERT_TRUE(RecordFromCapture(indexed, record));
    EXPECT_EQ(record->header.biBitCount, 8);
    EXPECT_EQ(record->header.biClrUsed, 2u);
    EXPECT_EQ(record->palette[1].rgbRed, 255);
    EXPECT_EQ(record->palette[1].rgbBlue, 128);
    const int32_t stride = RowStride(5, 8);
    // stride + 4 is x 4 on the second row in memory, the top row, where index 1 was set.
    EXPECT_EQ(record->bits[stride + 4], 1);  // the top row, stored last
    EXPECT_EQ(record->bits[4], 0);
}

TEST(CaptureLibrary, AMissingLibraryEndsTheCommandBeforeAnyDialog) {
    test::ScratchDir empty;
    bool asked = false;
    // The empty folder has no capture library, so the call ends with Missing before the size
    // callback runs.
    const CaptureCall call = CallCapture(QString::fromStdString(empty.path().string()),
                                         CaptureMode::DefiniteArea, nullptr, [&](int&, int&) {
                                             asked = true;
                                             return true;
                                         });
    EXPECT_EQ(call.status, CaptureStatus::Missing);
    EXPECT_FALSE(asked);
    EXPECT_EQ(call.picture, nullptr);
}

TEST(CaptureCommand, EachOutcomeOfTheLibraryEndsAsItShould) {
    // The library of the tests: Full Screen cannot read the screen, Window
    // Object captures nothing, Select Area gives 6 x 4 and Definite Area the
    // size asked for.
    CaptureFolder folder(1);
    // Shared by all cases, so the file numbers carry on from one case to the next.
    CaptureCounter counter;
    struct Case {
        CaptureMode mode;
        bool confirmSize;
        const char* told;  // message shown, or null
        const char* file;  // file written and shown, or null
        const char* size;
    } cases[] = {
        {CaptureMode::Screen, true, "Cannot capture the screen in this session.", nullptr, ""},
        {CaptureMode::Object, true, nullptr, nullptr, ""},
        {CaptureMode::Select, true, nullptr, "capture1.bmp", "6x4"},
        {CaptureMode::DefiniteArea, false, nullptr, nullptr, ""},
        {CaptureMode::DefiniteArea, true, nullptr, "capture2.bmp", "7x5"},
    };
    QWidget frame;
    frame.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        QString told;
        std::string shown;
        // Frame and settings, then the callbacks for showing a saved file, showing a message and
        // asking for a size, then the counter.
        const CaptureTarget target{&frame,
                                   folder.settings,
                                   [&](const std::string& path) { shown = path; },
                                   [&](QWidget*, const QString& text) { told = text; },
                                   [&](QWidget*, int& width, int& height) {
                                       // The size dialog is offered 32 by 32; the callback answers
                                       // 7 by 5 and confirms or cancels as the case says.
                                       EXPECT_EQ(width, 32);
                                       EXPECT_EQ(height, 32);
                                       width = 7;
                                       height = 5;
                                       return c.confirmSize;
                                   },
                                   &counter};
        // PELORA_FAKE_CAPTURE_DIR names the folder of the test library whose behaviour the comment
        // above lists.
        const CaptureOutcome outcome = RunCapture(target, c.mode, PELORA_FAKE_CAPTURE_DIR);
        EXPECT_EQ(told, QString(c.told == nullptr ? "" : c.told));
        if (c.file == nullptr) {
            // A result of -1 with nothing shown covers the screen failure, the empty capture and
            // the cancelled size.
            EXPECT_EQ(outcome.result, -1);
            EXPECT_EQ(shown, "");
            continue;
        }
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(shown, folder.location + c.file);
        CImgFile file;
        ASSERT_EQ(file.Load(shown.c_str()), 0);
        EXPECT_EQ(QString("%1x%2").arg(file.image.header.biWidth).arg(file.image.header.biHeight),
                  c.size);
    }
    // The failed and cancelled calls took no number, so two files were written.
    EXPECT_EQ(counter.value(), 2) << "only pictures count";
}

TEST(CaptureMenu, StandsBetweenToolsAndHelpAndIsTheButtonsWholeDropDown) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    CViewFrame frame(settings);
    QStringList titles;
    // Titles in menu-bar order; & marks each mnemonic.
    for (QAction* menu : frame.menuBar()->actions())
        titles << menu->text();
    EXPECT_EQ(titles,
              QStringList({"&File", "&Edit", "&View", "&Zoom", "&Tools", "&Capture", "&Help"}));
    const QList<int> ids = {ID_CAPTURE_FULL_SCREEN, ID_CAPTURE_SELECT, ID_CAPTURE_WINDOW,
                            ID_CAPTURE_DEFINITE_AREA, ID_CAPTURE_OPTIONS};
    const auto idsOf = [](const QMenu* menu) {
        QList<int> found;
        for (QAction* action : menu->actions())
            found << action->data().toInt();
        return found;
    };
    // Action 5 is the Capture menu, and its actions carry their command ids in their data.
    EXPECT_EQ(idsOf(frame.menuBar()->actions()[5]->menu()), ids);
    auto* toolbar = frame.findChild<QToolBar*>("ViewerToolbar");
    ASSERT_NE(toolbar, nullptr);
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(frame.action(ID_CAPTURE)));
    ASSERT_NE(button, nullptr);
    // InstantPopup opens the menu on any press, so the button's drop-down is this same list of
    // five.
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(idsOf(button->menu()), ids);
}

TEST(CaptureOptionsDialog, ReadsTheSettingsAndOkWritesTheChoices) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    // Code 8, PCX, should land on position 2, and autoSave 0 should lock the location and format
    // controls.
    settings.writeInt("Capture", "imgFmt", 8);
    settings.writeInt("Capture", "autoSave", 0);
    {
        CCaptureOptionsDlg dialog(settings);
        auto* format = dialog.findChild<QComboBox*>("format");
        auto* browse = dialog.findChild<QPushButton*>("browse");
        auto* autoSave = dialog.findChild<QCheckBox*>("autoSave");
        EXPECT_EQ(format->currentIndex(), 2);
        EXPECT_EQ(format->itemText(2), "pcx format");
        EXPECT_FALSE(autoSave->isChecked());
        EXPECT_FALSE(browse->isEnabled());
        EXPECT_FALSE(format->isEnabled());
        // No stored location: "Capture/" in the program's data folder.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("location")->text(), DefaultCaptureFolder());
        // The default folder ends in Capture/.
        EXPECT_TRUE(DefaultCaptureFolder().endsWith("/Capture/"));

        // Checking autoSave enables the browse button and the format list at once.
        autoSave->setChecked(true);
        EXPECT_TRUE(browse->isEnabled());
        EXPECT_TRUE(format->isEnabled());
        QString start;
        // The chooser is injected: it gets the current location as its start and returns the
        // chosen folder.
        dialog.setFolderChooser([&](QWidget*, const QString& from) {
            start = from;
            return QString("/tmp/shots");
        });
        dialog.browse();
        EXPECT_EQ(start, DefaultCaptureFolder());
        // A trailing / is added to the chosen folder.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("location")->text(), "/tmp/shots/");
        dialog.setFolderChooser([](QWidget*, const QString&) { return QString("/tmp/other/"); });
        dialog.browse();
        // A folder that already ends in / is kept as it is.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("location")->text(), "/tmp/other/");
        dialog.setFolderChooser([](QWidget*, const QString&) { return QString(); });
        dialog.browse();  // cancelled: the location stays
        EXPECT_EQ(dialog.findChild<QLineEdit*>("location")->text(), "/tmp/other/");
        // Position 10 is TIFF, code 6.
        format->setCurrentIndex(10);
        // Only accept writes the choices, and it does so before the dialog goes at the block's
        // end.
        dialog.accept();
    }
    EXPECT_EQ(settings.readInt("Capture", "imgFmt", -1), 6);
    EXPECT_EQ(settings.readInt("Capture", "autoSave", -1), 1);
    EXPECT_EQ(settings.readString("Capture", "location"), "/tmp/other/");

    // An unknown stored code shows the first entry, which stores 3; Cancel writes nothing.
    settings.writeInt("Capture", "imgFmt", 999);
    {
        CCaptureOptionsDlg dialog(settings);
        // An unknown code shows the first entry, and the location is the one the first dialog
        // stored.
        EXPECT_EQ(dialog.findChild<QComboBox*>("format")->currentIndex(), 0);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("location")->text(), "/tmp/other/");
        dialog.reject();
    }
    // reject left the stored 999 alone.
    EXPECT_EQ(settings.readInt("Capture", "imgFmt", -1), 999);
    {
        CCaptureOptionsDlg dialog(settings);
        dialog.accept();
    }
    // Accepting without touching anything stores the shown entry's code, 3, in place of 999.
    EXPECT_EQ(settings.readInt("Capture", "imgFmt", -1), 3);
}

TEST(CaptureSizeDialog, StartsAt32AndRefusesValuesOutOfRange) {
    CCaptureSizeDlg dialog;
    dialog.show();
    auto* width = dialog.findChild<QLineEdit*>("width");
    auto* height = dialog.findChild<QLineEdit*>("height");
    EXPECT_EQ(dialog.width(), 32);
    EXPECT_EQ(dialog.height(), 32);
    // A value above 10000, a negative one, an empty one and one with letters are each rejected.
    for (const char* bad : {"10001", "-1", "", "12px"}) {
        height->setText(bad);
        QString message;
        // Answers the message box that accept raises and keeps its text.
        test::OnNextModal([&](QDialog* box) {
            message = box->findChild<QLabel*>("qt_msgbox_label")->text();
            box->accept();
        });
        // Resets the result before each try, so that no round carries over another's result.
        dialog.setResult(0);
        dialog.accept();
        EXPECT_EQ(message, "Please enter an integer between 0 and 10000.") << bad;
        // Refused input keeps the dialog open.
        EXPECT_TRUE(dialog.isVisible()) << bad;
    }
    // 0 and 10000 are the inclusive limits and are accepted.
    width->setText("0");
    height->setText("10000");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.width(), 0);
    EXPECT_EQ(dialog.height(), 10000);
}

}  // namespace
}  // namespace pelora
