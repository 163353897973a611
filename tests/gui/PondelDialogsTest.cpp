// The three dialogs of libpondel.so, loaded as the program loads it and
// driven through their controls while they run modally.
#include <gtest/gtest.h>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLibrary>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <vector>

#include "dialogs/PondelInterface.h"

namespace {

// The library as the program loads it: by file name, for the test's run.
class Pondel {
  public:
    // The path is built from the compile-time folder, and QLibrary loads the file on the first
    // resolve.
    Pondel() : library_(QString(PELORA_PONDEL_DIR) + "/libpondel.so") {}
    template <typename Function>
    Function entry(const char* name) {
        // resolve gives nullptr for a missing symbol; SetUp asserts on that before any call.
        return reinterpret_cast<Function>(library_.resolve(name));
    }

  private:
    QLibrary library_;
};

// Runs `act` on the modal dialog once it shows, while `call` runs it.
int WithDialog(const std::function<void(QWidget*)>& act, const std::function<int()>& call) {
    // The timer is polled from inside the dialog's own event loop, because `call` blocks in the
    // modal run until the dialog closes.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // No dialog shown yet: keep polling.
        if (dialog == nullptr) return;
        // Stopped before `act`, because `act` may run nested event loops in which this timer would
        // otherwise fire again.
        poll.stop();
        act(dialog);
    });
    poll.start();
    // Starts the modal run; the timer fires inside it, and the function returns whatever `call`
    // returns.
    return call();
}

// Runs `act` once a modal dialog other than `shown` opens (from inside
// `shown`'s own event loop).
void OnNestedDialog(QWidget* shown, std::function<void(QWidget*)> act) {
    // On the heap because this function returns long before the nested dialog opens; deleteLater
    // frees it once it has fired.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, shown, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Skips the outer dialog, which stays the active modal widget until the nested one
        // appears, and waits until the new one is visible.
        if (dialog == nullptr || dialog == shown || !dialog->isVisible()) return;
        poll->stop();
        // deleteLater rather than delete, because this runs inside the timer's own timeout signal.
        poll->deleteLater();
        act(dialog);
    });
    poll->start();
}

// A missing control records a failure but returns nullptr, so callers guard with `if` and can
// still close the dialog.
template <typename Widget>
Widget* Find(QWidget* dialog, const char* name) {
    auto* widget = dialog->findChild<Widget*>(name);
    if (widget == nullptr) ADD_FAILURE() << "no control " << name;
    return widget;
}

// QAbstractButton covers push, radio and check buttons alike.
void Click(QWidget* dialog, const char* name) {
    if (auto* button = Find<QAbstractButton>(dialog, name)) button->click();
}

// Replaces the text of an edit as typed keys.
void Retype(QWidget* edit, const QString& text) {
    // Typed as keys rather than set, so the control's edit handlers run as they would for a user.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
}

// What the program hands Print: the block preset with both fonts, and a
// 300 x 200 24-bit picture.
struct PrintCall {
    pondel::PrintSettingsBlock block{};
    // 900 bytes a row is 300 pixels × 3 bytes, already a multiple of 4, for 200 rows.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(900 * 200, 0x80);
    pondel::DibImage image{};

    PrintCall() {
        for (pondel::LogicalFont* font : {&block.headerFont, &block.footerFont}) {
            // Height -20 is what LabelPointsOfHeight turns into 12pt.
            font->height = -20;
            std::strcpy(font->faceName, "Arial");
        }
        // A 40-byte info header: 300 wide, 200 high, one plane, 24 bits per pixel, all other
        // fields zero.
        image.header = {40, 300, 200, 1, 24, 0, 0, 0, 0, 0, 0};
        // `bits` points into this object's own vector, so a copied or moved PrintCall would point
        // at the original's pixels.
        image.bits = pixels.data();
    }
};

void ForgetPrinterDefaults() {
    // The same organisation and profile name the library uses, so the removal reaches its store.
    QSettings store("Pelora", pondel::kProfileName);
    // Each test starts from the printer's own paper rather than a size stored by an earlier test.
    store.remove("PrinterDefaults");
    store.sync();
}

// Picks the "PDF file" printer, the last of the list.
void ChoosePdfPrinter(QWidget* dialog) {
    auto* printers = Find<QComboBox>(dialog, "printer");
    if (printers == nullptr) return;
    // The helper relies on the PDF printer being the last entry.
    EXPECT_EQ(printers->itemText(printers->count() - 1), pondel::kPdfPrinterName);
    printers->setCurrentIndex(printers->count() - 1);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted here to run the dialog's handler.
    emit printers->activated(printers->count() - 1);
}

class PondelDialogs : public ::testing::Test {
  protected:
    void SetUp() override {
        print = library.entry<PondelPrint>("Print");
        rename = library.entry<PondelRenameFile>("RenameFilePondel");
        slideShow = library.entry<PondelSlideShow>("SlideShow");
        // An assertion in SetUp ends the test before a null entry could be called.
        ASSERT_NE(print, nullptr);
        ASSERT_NE(rename, nullptr);
        ASSERT_NE(slideShow, nullptr);
        ForgetPrinterDefaults();
    }
    Pondel library;
    PondelPrint print = nullptr;
    PondelRenameFile rename = nullptr;
    PondelSlideShow slideShow = nullptr;
};

TEST_F(PondelDialogs, PrintOnA4WithDefaultsAndATwelvePointHeader) {
    PrintCall call;
    call.block.headerFont.height = -16;  // 12 points at 96 dots per inch
    QString paper, fontLabel;
    int dpi = 0;
    const int code = WithDialog(
        [&](QWidget* dialog) {
            dpi = dialog->logicalDpiY();
            ChoosePdfPrinter(dialog);
            if (auto* label = Find<QLabel>(dialog, "paper")) paper = label->text();
            if (auto* label = Find<QLabel>(dialog, "fontLabel")) fontLabel = label->text();
            if (auto* text = Find<QLineEdit>(dialog, "text")) QTest::keyClicks(text, "Holiday");
            Click(dialog, "print");
        },
        [&] { return print(nullptr, &call.block, &call.image); });
    // Checked after the dialog closes, but before any number below that depends on it.
    ASSERT_EQ(dpi, 96) << "the header numbers below assume a 96 dpi screen";
    EXPECT_EQ(code, pondel::kEndOk);
    EXPECT_EQ(paper, "A4 (210\u00d7297 mm)");
    EXPECT_EQ(fontLabel, "9pt | Arial");  // -(-16) x 6 / 10
    EXPECT_STREQ(call.block.headerText, "Holiday");
    // Centre (1) is the header alignment when none is chosen.
    EXPECT_EQ(call.block.headerAlignment, 1);
    EXPECT_EQ(call.block.copies, 1);
    // Fit to width: 210 - 10 - 10 = 190 mm wide, and 190 × 200 / 300 ≈ 126.67 mm high.
    const float height = 200.0f / 300.0f * 190.0f;
    EXPECT_FLOAT_EQ(call.block.imageWidth, 190.0f);
    EXPECT_NEAR(call.block.imageHeight, height, 1e-3);
    EXPECT_FLOAT_EQ(call.block.imageLeft, 10.0f);
    // 27 = the 15 mm top margin + the 12 mm header band, and 255 = 297 - 15 - 15 - 12; the picture
    // is centred in that space.
    EXPECT_NEAR(call.block.imageTop, 27.0f + (255.0f - height) * 0.5f, 1e-3);
    const pondel::MillimetreRect& r = call.block.headerRect;
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.right, 200);
    // The header band is 12 mm high, from 15 to 27, between the side margins.
    EXPECT_EQ(r.bottom, 27);
}

TEST_F(PondelDialogs, PrintCopiesWrapTypedLengthsAreHeldCancelLeavesTheBlock) {
    PrintCall call;
    int code = WithDialog(
        [&](QWidget* dialog) {
            ChoosePdfPrinter(dialog);
            if (auto* copies = Find<QAbstractSpinBox>(dialog, "copies")) {
                // 6499 followed by Up wraps to 1.
                Retype(copies, "6499");
                QTest::keyClick(copies, Qt::Key_Up);
            }
            if (auto* size = Find<QComboBox>(dialog, "sizeMode")) {
                // Specify Size makes the typed width the one used.
                size->setCurrentIndex(0);  // Specify Size
                emit size->activated(0);
            }
            // A length beyond any float is held to 10 m; "abc" reads as 0.
            if (auto* width = Find<QAbstractSpinBox>(dialog, "imageWidth")) Retype(width, "1e39");
            if (auto* left = Find<QAbstractSpinBox>(dialog, "marginLeft")) Retype(left, "abc");
            Click(dialog, "print");
        },
        [&] { return print(nullptr, &call.block, &call.image); });
    EXPECT_EQ(code, pondel::kEndOk);
    EXPECT_EQ(call.block.copies, 1);
    EXPECT_FLOAT_EQ(call.block.imageWidth, 10000.0f);
    EXPECT_NEAR(call.block.imageHeight, 10000.0f / 1.5f, 0.5f);  // the aspect kept
    // Centred on the paper minus the margins: (210 - 0 - 10 - 10000) / 2, which is far off the
    // left edge.
    EXPECT_FLOAT_EQ(call.block.imageLeft, (210.0f - 0.0f - 10.0f - 10000.0f) * 0.5f);  // centred

    PrintCall untouched;
    // A copy by value, so memcmp compares against the state before the call.
    const pondel::PrintSettingsBlock before = untouched.block;
    code = WithDialog(
        [&](QWidget* dialog) {
            if (auto* text = Find<QLineEdit>(dialog, "text")) QTest::keyClicks(text, "Lost");
            if (auto* margin = Find<QAbstractSpinBox>(dialog, "marginTop"))
                QTest::keyClick(margin, Qt::Key_Up);
            Click(dialog, "cancel");
        },
        [&] { return print(nullptr, &untouched.block, &untouched.image); });
    EXPECT_EQ(code, pondel::kEndCancel);
    // A byte-for-byte match shows Cancel wrote nothing back, not even the typed text or the
    // stepped margin.
    EXPECT_EQ(std::memcmp(&before, &untouched.block, sizeof before), 0);
}

TEST_F(PondelDialogs, PrintKeepsTheStoredPaperWidth) {
    {
        // The braces close this QSettings, which writes its value back, before the library opens
        // the store.
        QSettings store("Pelora", pondel::kProfileName);
        // Stored in tenths of a millimetre: 200 × 297 mm, a width that matches no table paper,
        // hence "user-defined".
        store.setValue("PrinterDefaults/PDF file", "2000x2970");
    }
    PrintCall call;
    QString paper;
    WithDialog(
        [&](QWidget* dialog) {
            ChoosePdfPrinter(dialog);
            if (auto* label = Find<QLabel>(dialog, "paper")) paper = label->text();
            if (auto* size = Find<QComboBox>(dialog, "sizeMode")) {
                size->setCurrentIndex(1);  // Fit to Page
                emit size->activated(1);
            }
            Click(dialog, "print");
        },
        [&] { return print(nullptr, &call.block, &call.image); });
    EXPECT_EQ(paper, "user-defined (200\u00d7297 mm)");
    // Fit to Page on 200 × 297: 200 - 20 = 180 wide and 297 - 30 = 267 high.
    EXPECT_FLOAT_EQ(call.block.imageWidth, 180.0f);
    EXPECT_FLOAT_EQ(call.block.imageHeight, 267.0f);
    // Removes the stored size so later tests see the printer's default paper.
    ForgetPrinterDefaults();
}

TEST_F(PondelDialogs, PropertiesStoresThePaperAsThePrintersDefault) {
    PrintCall call;
    QString before, after;
    WithDialog(
        [&](QWidget* dialog) {
            ChoosePdfPrinter(dialog);
            before = Find<QLabel>(dialog, "paper")->text();
            // Queued before the click, because Properties opens the page setup modally and blocks
            // inside this handler.
            OnNestedDialog(dialog, [](QWidget* setup) {
                bool chosen = false;
                for (QComboBox* combo : setup->findChildren<QComboBox*>()) {
                    // MatchStartsWith, so "A5" is found whatever follows it in the entry's text.
                    const int a5 = combo->findText("A5", Qt::MatchStartsWith);
                    if (a5 < 0) continue;
                    combo->setCurrentIndex(a5);
                    emit combo->activated(a5);
                    chosen = true;
                    break;
                }
                EXPECT_TRUE(chosen) << "no paper list in the page setup dialog";
                if (auto* box = qobject_cast<QDialog*>(setup)) box->accept();
            });
            Click(dialog, "properties");
            // Read only after the page setup was accepted and the click returned.
            after = Find<QLabel>(dialog, "paper")->text();
            Click(dialog, "print");
        },
        [&] { return print(nullptr, &call.block, &call.image); });
    EXPECT_EQ(before, "A4 (210\u00d7297 mm)");
    EXPECT_EQ(after, "A5 (148\u00d7210 mm)");
    QSettings store("Pelora", pondel::kProfileName);
    // A5's 148 × 210 mm, stored in tenths of a millimetre.
    EXPECT_EQ(store.value("PrinterDefaults/PDF file").toString(), "1480x2100");
    // 148 mm minus the two 10 mm side margins.
    EXPECT_FLOAT_EQ(call.block.imageWidth, 148.0f - 20.0f);
    ForgetPrinterDefaults();
}

// The preview frame stands for the paper: a red picture fitted to the width
// and centred fills the width between the side margins, in the middle of the
// area between the top and bottom margins.
TEST_F(PondelDialogs, PreviewShowsThePictureWhereTheLayoutPutsIt) {
    PrintCall call;
    // 4 bytes a pixel, so the 1200-byte rows need no padding.
    std::vector<uint8_t> red(300 * 4 * 200);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i + 2] = 255;  // blue, green, red, reserved
    // The header from PrintCall is kept; only the depth and the pixels change.
    call.image.header.bitCount = 32;
    call.image.bits = red.data();
    QImage shot;
    QRect client;
    WithDialog(
        [&](QWidget* dialog) {
            ChoosePdfPrinter(dialog);
            if (auto* preview = Find<QFrame>(dialog, "preview")) {
                // 2 pixels a millimetre plus the frame on both sides, so the contents rect is
                // exactly 420 × 594.
                preview->resize(210 * 2 + 2 * preview->frameWidth(),
                                297 * 2 + 2 * preview->frameWidth());
                client = preview->contentsRect();
                // Captured before Cancel, while the preview still shows the layout.
                shot = preview->grab().toImage();
            }
            Click(dialog, "cancel");
        },
        [&] { return print(nullptr, &call.block, &call.image); });
    ASSERT_FALSE(shot.isNull());
    QRect found;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            // Joining every exactly-red pixel gives the picture's bounding box.
            if (shot.pixel(x, y) == qRgb(255, 0, 0)) found |= QRect(x, y, 1, 1);
        }
    }
    ASSERT_FALSE(found.isEmpty()) << "no picture in the preview";
    // 2 pixels a millimetre: margins 20 px at the sides, 30 px top and bottom;
    // the picture 380 x 253 px in the 534 px between the margins.
    const QRect expected(client.left() + 20, client.top() + 30 + (534 - 253) / 2, 380, 253);
    // One pixel of slack for rounding at each edge.
    EXPECT_LE(std::abs(found.left() - expected.left()), 1) << found.left();
    EXPECT_LE(std::abs(found.right() - expected.right()), 1) << found.right();
    EXPECT_LE(std::abs(found.top() - expected.top()), 1) << found.top();
    EXPECT_LE(std::abs(found.bottom() - expected.bottom()), 1) << found.bottom();
}

TEST_F(PondelDialogs, RenameWritesOnlyOnOkAndNeverPastItsBytes) {
    struct Case {
        const char* shows;
        QString typed;  // empty: keep the name as shown
        bool ok;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a new name on OK", "sunset.png", true, "sunset.png"},
        {"the name kept on OK", "", true, "old.jpg"},
        {"Cancel leaves the buffer", "other.jpg", false, "old.jpg"},
        {"a long name cut to 255 bytes", QString(300, 'n'), true, std::string(255, 'n')},
    };
    for (const Case& c : cases) {
        // Filled with 'Z' so any write past the 256 bytes of name and terminator shows up.
        char buffer[300];
        std::memset(buffer, 'Z', sizeof buffer);
        // strcpy leaves the 'Z' bytes after the terminator in place.
        std::strcpy(buffer, "old.jpg");
        QString shown;
        const int code = WithDialog(
            [&](QWidget* dialog) {
                if (auto* edit = Find<QLineEdit>(dialog, "name")) {
                    shown = edit->text();
                    if (!c.typed.isEmpty()) Retype(edit, c.typed);
                }
                // Return acts as OK and Escape as Cancel.
                QTest::keyClick(dialog, c.ok ? Qt::Key_Return : Qt::Key_Escape);
            },
            [&] { return rename(buffer, nullptr); });
        EXPECT_EQ(shown, "old.jpg") << c.shows;
        EXPECT_EQ(code, c.ok ? pondel::kEndOk : pondel::kEndCancel) << c.shows;
        EXPECT_EQ(std::string(buffer), c.expected) << c.shows;
        // Every byte from index 256 on must still be 'Z'.
        for (size_t i = 256; i < sizeof buffer; ++i) {
            if (buffer[i] != 'Z') {
                ADD_FAILURE() << c.shows << ": byte " << i << " written";
                break;
            }
        }
    }
}

class SlideShowDialog : public PondelDialogs {
  protected:
    void SetUp() override {
        PondelDialogs::SetUp();
        // A profile of its own, cleared before each test, so the dialog starts with no stored
        // values and the user's profile is left alone.
        QSettings store("Pelora", kProfile);
        store.clear();
    }
    static int Stored(const char* name, int missing = -1) {
        QSettings store("Pelora", kProfile);
        // Missing keys give `missing`, -1 unless given.
        return store.value(QString("ViewFr/") + name, missing).toInt();
    }
    static constexpr const char* kProfile = "Pelora Slide Test";
};

TEST_F(SlideShowDialog, DefaultsClampEffectAndStart) {
    QString durationShown, durationClamped;
    int sliderClamped = 0;
    bool effectChecked = false, effectEnabled = true, basicChecked = false, basicEnabled = false;
    bool repeatShown = true;
    const int code = WithDialog(
        [&](QWidget* dialog) {
            auto* delay = Find<QLineEdit>(dialog, "delay");
            auto* duration = Find<QLabel>(dialog, "duration");
            auto* slider = Find<QSlider>(dialog, "slider");
            auto* full = Find<QCheckBox>(dialog, "fullScreen");
            // Closes the dialog when a control is missing, so `slideShow` returns and the test
            // fails instead of hanging.
            if (!delay || !duration || !slider || !full) return Click(dialog, "cancel");
            durationShown = duration->text();
            repeatShown = Find<QCheckBox>(dialog, "repeat")->isChecked();
            // 99999999 ms is held to 86400000, which is 24 hours.
            Retype(delay, "99999999");
            sliderClamped = slider->value();
            durationClamped = duration->text();
            // Choosing "effect" checks full screen and disables it; "basic" enables it again and
            // leaves it checked.
            Click(dialog, "effect");
            effectChecked = full->isChecked();
            effectEnabled = full->isEnabled();
            Click(dialog, "basic");
            basicChecked = full->isChecked();
            basicEnabled = full->isEnabled();
            Click(dialog, "random");
            Click(dialog, "start");
        },
        [&] { return slideShow(kProfile, nullptr); });
    EXPECT_EQ(code, pondel::kEndOk);
    EXPECT_EQ(durationShown, "3 second, 0 milli");
    EXPECT_FALSE(repeatShown);
    EXPECT_EQ(sliderClamped, 86400000);
    EXPECT_EQ(durationClamped, "24 hour,0 minute");
    EXPECT_TRUE(effectChecked);
    EXPECT_FALSE(effectEnabled);
    EXPECT_TRUE(basicChecked);
    EXPECT_TRUE(basicEnabled);
    EXPECT_EQ(Stored("slideDelay"), 86400000);
    EXPECT_EQ(Stored("slideStyle"), 1);
    // "random" is stored as sequence 3.
    EXPECT_EQ(Stored("slideSeq"), 3);
    EXPECT_EQ(Stored("bSlideRepeat"), 0);
    EXPECT_EQ(Stored("bSlideFullscreen"), 1);
}

TEST_F(SlideShowDialog, ReadsTheExistingSectionSaveStaysCancelWritesNothing) {
    {
        QSettings store("Pelora", kProfile);
        // The lowercase section checks that the dialog reads an existing section spelled
        // differently and writes into it.
        store.setValue("viewfr/slideDelay", 90000);
        store.setValue("viewfr/slideStyle", 2);
        store.setValue("viewfr/slideSeq", 2);
    }
    QString duration;
    bool fullEnabled = true, reverse = false, stillOpen = false;
    int code = WithDialog(
        [&](QWidget* dialog) {
            duration = Find<QLabel>(dialog, "duration")->text();
            fullEnabled = Find<QCheckBox>(dialog, "fullScreen")->isEnabled();
            reverse = Find<QRadioButton>(dialog, "reverse")->isChecked();
            Click(dialog, "repeat");
            Click(dialog, "save");
            // Save stores the values but keeps the dialog open.
            stillOpen = dialog->isVisible();
            Click(dialog, "forward");
            Click(dialog, "cancel");
        },
        [&] { return slideShow(kProfile, nullptr); });
    EXPECT_EQ(code, pondel::kEndCancel);
    // 90000 ms reads as 1 minute, 30 seconds.
    EXPECT_EQ(duration, "1 minute,30 second");
    EXPECT_FALSE(fullEnabled);
    EXPECT_TRUE(reverse);
    EXPECT_TRUE(stillOpen);
    QSettings store("Pelora", kProfile);
    EXPECT_EQ(store.childGroups(), QStringList{"viewfr"});     // no second spelling
    EXPECT_EQ(store.value("viewfr/bSlideRepeat").toInt(), 1);  // saved
    EXPECT_EQ(store.value("viewfr/slideSeq").toInt(), 2);      // the change after Save: not
}

}  // namespace
