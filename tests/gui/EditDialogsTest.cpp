// The Resize and Adjust Color dialogs' rules, offscreen, and the colour
// preview: the file untouched, Cancel restoring the pixels exactly.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <vector>

#include "image/ColourAdjust.h"
#include "tests/gui/EditTestSupport.h"
#include "tests/support/Records.h"
#include "viewer/AdjustColorDialog.h"
#include "viewer/ResizeDialog.h"
#include "viewer/ViewerCommands.h"

namespace pelora {
namespace {

QSpinBox* Box(QDialog& dialog, const char* name) {
    return dialog.findChild<QSpinBox*>(name);
}

// The dialog opens at 640x480 in percentage mode with Scale checked, so only the percentage boxes
// are enabled. The checks then work through both modes, with Scale on and with Scale off.
TEST(ResizeDialog, ScaleRulesModesAndLimits) {
    CResizeDlg dialog(640, 480);
    QSpinBox* widthPercent = Box(dialog, "widthPercent");
    QSpinBox* heightPercent = Box(dialog, "heightPercent");
    QSpinBox* widthPixels = Box(dialog, "widthPixels");
    QSpinBox* heightPixels = Box(dialog, "heightPixels");
    auto* scale = dialog.findChild<QCheckBox*>("scale");
    EXPECT_EQ(widthPercent->value(), 100);
    EXPECT_EQ(heightPixels->value(), 480);
    EXPECT_TRUE(scale->isChecked());
    EXPECT_TRUE(widthPercent->isEnabled());
    EXPECT_FALSE(widthPixels->isEnabled());

    // With Scale on, a width percentage of 50 carries over to the height, and the new size is half
    // of 640x480, which is 320x240.
    widthPercent->setValue(50);
    EXPECT_EQ(heightPercent->value(), 50);
    EXPECT_EQ(dialog.newWidth(), 320);
    EXPECT_EQ(dialog.newHeight(), 240);
    // With Scale off the two percentages move apart: 30% of 480 gives a height of 144 while the
    // width stays at 50%.
    scale->setChecked(false);
    heightPercent->setValue(30);
    EXPECT_EQ(widthPercent->value(), 50);
    EXPECT_EQ(dialog.newHeight(), 144);
    scale->setChecked(true);  // copies the width percentage to the height
    EXPECT_EQ(heightPercent->value(), 50);

    // Pixel mode swaps which pair of boxes is enabled.
    dialog.findChild<QRadioButton*>("pixelMode")->click();
    EXPECT_FALSE(widthPercent->isEnabled());
    EXPECT_TRUE(heightPixels->isEnabled());
    // 320 of 640 pixels is half the width, so with Scale on the height becomes half of 480, which
    // is 240.
    widthPixels->setValue(320);
    EXPECT_EQ(heightPixels->value(), 240);
    heightPixels->setValue(100);  // 100 / 480 x 640 = 133.3
    EXPECT_EQ(widthPixels->value(), 133);
    EXPECT_EQ(dialog.newWidth(), 133);
    EXPECT_EQ(dialog.newHeight(), 100);
    // With Scale off the width can go to 500 while the height stays at 100.
    scale->setChecked(false);
    widthPixels->setValue(500);
    EXPECT_EQ(heightPixels->value(), 100);
    scale->setChecked(true);  // the height follows the width again
    // 500 / 640 x 480 = 375, so checking Scale again works the height out from the current width
    // instead of keeping 100.
    EXPECT_EQ(heightPixels->value(), 375);

    // The arrows stop at the ends.
    widthPercent->setValue(1000);
    // The width percentage stops at 1000, the width in pixels at 10000 and the height in pixels at
    // 0. A step past any of these ends leaves the value where it was.
    widthPercent->stepUp();
    EXPECT_EQ(widthPercent->value(), 1000);
    widthPixels->setValue(10000);
    widthPixels->stepUp();
    EXPECT_EQ(widthPixels->value(), 10000);
    heightPixels->setValue(0);
    heightPixels->stepDown();
    EXPECT_EQ(heightPixels->value(), 0);
}

// 50% of 333 is 166.5 and 50% of 101 is 50.5; the dialog reports 166 and 50, so the fractions are
// dropped, not rounded up.
TEST(ResizeDialog, PercentagesTruncateAndTheButtonsEndWithTheirCodes) {
    CResizeDlg dialog(333, 101);
    Box(dialog, "widthPercent")->setValue(50);
    EXPECT_EQ(dialog.newWidth(), 166);
    EXPECT_EQ(dialog.newHeight(), 50);
    // The overTheFile button ends the dialog with kOverTheFile as its result, not with
    // QDialog::Accepted.
    dialog.findChild<QPushButton*>("overTheFile")->click();
    EXPECT_EQ(dialog.result(), kOverTheFile);
}

TEST(ResizeDialog, ABoxWithoutANumberIsRefusedWithTheRangeMessage) {
    CResizeDlg dialog(640, 480);
    // The dialog is shown so that isVisible can later tell whether accept closed it.
    dialog.show();
    // Emptying the spin box's line edit leaves a box with no number in it, which accept must
    // refuse.
    Box(dialog, "heightPercent")->findChild<QLineEdit*>()->setText("");
    QString message;
    // The message box is modal, so its handler has to be registered before accept is called. The
    // handler reads the label text and closes the box, which lets accept return.
    test::OnNextModal([&](QDialog* box) {
        message = box->findChild<QLabel*>("qt_msgbox_label")->text();
        box->accept();
    });
    // Setting the result to 0 first means the Accepted seen at the end can only come from the
    // second accept.
    dialog.setResult(0);
    dialog.accept();
    EXPECT_EQ(message, "Please enter an integer between 0 and 1000.");
    EXPECT_TRUE(dialog.isVisible()) << "the dialog ended anyway";
    // A pixel box is not looked at while the percentages are in use.
    Box(dialog, "heightPercent")->setValue(40);
    Box(dialog, "widthPixels")->findChild<QLineEdit*>()->setText("");
    dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Records the previews a dialog sends.
class PreviewRecorder : public QObject {
  public:
    // One decoded preview: the colour model from the high half of wParam, followed by the three
    // slider values.
    struct Preview {
        int model, a, b, c;
    };
    // The previews in the order they arrived; the tests clear the list before the action they
    // check.
    std::vector<Preview> previews;

  protected:
    bool event(QEvent* event) override {
        // Only the preview event type is recorded; every other event goes on to QObject as usual.
        if (event->type() != EventType(WM_VIEW_ADJUST_PREVIEW)) return QObject::event(event);
        auto* p = static_cast<AdjustPreviewEvent*>(event);
        // The low halves are cast to int16_t so that negative slider values come back negative.
        // For example, -50 travels as 0xFFCE and reads back as -50.
        previews.push_back({int(p->wParam >> 16), int16_t(p->wParam & 0xFFFF),
                            int16_t(p->lParam >> 16), int16_t(p->lParam & 0xFFFF)});
        return true;
    }
};

// Reads a label's text by object name. As with Box, the result is used without a null check, so
// the name must exist.
QString Text(QDialog& dialog, const QString& name) {
    return dialog.findChild<QLabel*>(name)->text();
}

TEST(AdjustColorDialog, ModelsSetNamesRangesAndTextsAndSlidersSendPreviews) {
    PreviewRecorder view;
    // The recorder is passed to the dialog as its view, so every preview the dialog sends ends up
    // in its list.
    CAdjustColorDlg dialog(&view);
    // Before any model is chosen, the sliders run from -255 to 255 with a page step of 4, and the
    // labels show those limits and a value of 0.
    EXPECT_EQ(dialog.slider(0)->minimum(), -255);
    EXPECT_EQ(dialog.slider(2)->maximum(), 255);
    EXPECT_EQ(dialog.slider(1)->pageStep(), 4);
    EXPECT_EQ(Text(dialog, "minimum1"), "-255");
    EXPECT_EQ(Text(dialog, "value0"), "0");

    struct ModelCase {
        int model;
        int ranges[3];
    };
    // Each model number with its three slider ranges. Model 3 uses 180, 100 and 100, model 2 uses
    // 180, 275 and 422, and models 1 and 0 use 255 for all three.
    const ModelCase cases[] = {
        {3, {180, 100, 100}}, {2, {180, 275, 422}}, {1, {255, 255, 255}}, {0, {255, 255, 255}}};
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.model);
        // Slider 0 is moved off zero first, so the checks below prove that a model change resets
        // every slider to 0.
        dialog.slider(0)->setValue(20);
        view.previews.clear();
        // Each model click must send exactly one preview, carrying the new model and the reset
        // value 0.
        dialog.findChild<QRadioButton*>(QString("model%1").arg(c.model))->click();
        ASSERT_EQ(view.previews.size(), 1u);
        EXPECT_EQ(view.previews[0].model, c.model);
        EXPECT_EQ(view.previews[0].a, 0);
        for (int n = 0; n < 3; ++n) {
            EXPECT_EQ(dialog.slider(n)->minimum(), -c.ranges[n]);
            EXPECT_EQ(dialog.slider(n)->maximum(), c.ranges[n]);
            EXPECT_EQ(dialog.slider(n)->value(), 0);
            EXPECT_EQ(Text(dialog, QString("value%1").arg(n)), "0");
            EXPECT_EQ(Text(dialog, QString("maximum%1").arg(n)), QString::number(c.ranges[n]));
        }
    }

    // Model 3 is chosen before the list is cleared, so the preview from this click is not counted.
    dialog.findChild<QRadioButton*>("model3")->click();
    view.previews.clear();
    // A drag previews once, when the slider is let go.
    dialog.slider(1)->setSliderDown(true);
    // While the slider is held down, a value change only updates the label; the preview waits for
    // the release.
    dialog.slider(1)->setValue(70);
    EXPECT_TRUE(view.previews.empty());
    dialog.slider(1)->setSliderDown(false);
    ASSERT_EQ(view.previews.size(), 1u);
    EXPECT_EQ(Text(dialog, "value1"), "70");
    // A key step previews at once; negative values travel as signed 16 bits.
    dialog.slider(2)->setValue(-50);
    // The page step adds 4 to slider 0, so the last preview carries 4, 70 and -50 under model 3.
    dialog.slider(0)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_EQ(view.previews.size(), 3u);
    const PreviewRecorder::Preview last = view.previews.back();
    EXPECT_EQ(last.model, 3);
    EXPECT_EQ(last.a, 4);
    EXPECT_EQ(last.b, 70);
    EXPECT_EQ(last.c, -50);
}

struct PreviewFixture : test::EditFixture {
    // Each fixture writes a fresh 200x100 solid red BMP and keeps its bytes, so a test can show
    // the file on disk was never rewritten.
    PreviewFixture() {
        path = dir.file("red.bmp");
        test::WriteSolidBmp(path, 200, 100, 0xFF0000);
        bytes = test::ReadBytes(path);
    }
    [[nodiscard]] QRgb centre() {
        const QImage& bitmap = frame.document().bitmap();
        // The alpha byte is masked off so the pixel can be compared with plain 0xRRGGBB values.
        return bitmap.pixel(bitmap.width() / 2, bitmap.height() / 2) & 0xFFFFFF;
    }
    void preview(int model, int a, int b, int c) {
        // Packs the four values into a preview event and sends it synchronously to the frame's
        // view, without going through the dialog.
        AdjustPreviewEvent event = AdjustPreviewEvent::Pack(model, a, b, c);
        QCoreApplication::sendEvent(frame.view(), &event);
    }
    std::string path;
    std::vector<uint8_t> bytes;
};

TEST(AdjustColourPreview, PreviewsLeaveTheFileAndCancelRestoresThePixels) {
    PreviewFixture f;
    ASSERT_TRUE(f.open(f.path));
    // A deep copy of the bitmap taken before any preview, to compare against after Cancel.
    const QImage before = f.frame.document().bitmap().copy();
    const ImageRecord* record = f.frame.document().record();
    // Taking 255 off the red channel of pure red gives black at the centre.
    f.preview(kModelRgb, -255, 0, 0);
    EXPECT_TRUE(f.frame.document().previewing());
    EXPECT_EQ(f.centre(), 0x000000u);
    // Each preview starts from the unadjusted pixels, not from the last one.
    f.preview(kModelRgb, 0, 255, 0);
    // Adding 255 to green on the original red gives yellow, 0xFFFF00. Built on the black of the
    // first preview, the result would have had no red.
    EXPECT_EQ(f.centre(), 0xFFFF00u);
    // The record still holds red and is the same object, so previews change only the displayed
    // bitmap.
    EXPECT_EQ(test::GetPixel(*f.frame.document().record(), 5, 5), 0xFF0000u);
    EXPECT_EQ(f.frame.document().record(), record);
    // Ending with false cancels the preview: the bitmap matches the saved copy exactly, and the
    // document is not marked edited.
    f.frame.document().endColourPreview(false);
    EXPECT_FALSE(f.frame.document().previewing());
    EXPECT_TRUE(f.frame.document().bitmap() == before);
    EXPECT_FALSE(f.frame.document().edited());
    EXPECT_EQ(test::ReadBytes(f.path), f.bytes);
}

TEST(AdjustColourPreview, OkKeepsTheLastPreviewInMemoryOnly) {
    PreviewFixture f;
    ASSERT_TRUE(f.open(f.path));
    f.preview(kModelRgb, 0, 255, 0);
    // Both previews start from red, so blue +255 gives magenta, 0xFF00FF.
    f.preview(kModelRgb, 0, 0, 255);  // the last one counts
    // Ending with true writes the preview into the record and marks the document edited, while the
    // file bytes on disk stay as they were.
    f.frame.document().endColourPreview(true);
    EXPECT_TRUE(f.frame.document().edited());
    EXPECT_EQ(test::GetPixel(*f.frame.document().record(), 5, 5), 0xFF00FFu);
    EXPECT_EQ(f.centre(), 0xFF00FFu);
    EXPECT_EQ(test::ReadBytes(f.path), f.bytes);
}

TEST(AdjustColourPreview, AWindowResizedDuringThePreviewKeepsItAndCancelFitsTheNewSize) {
    PreviewFixture f;
    const std::string big = f.dir.file("big.bmp");
    test::WriteSolidBmp(big, 1200, 900, 0xFF0000);
    // The frame is made small and set to best fit before the 1200x900 picture is opened, so the
    // displayed bitmap is a scaled-down copy.
    f.frame.resize(420, 360);
    f.frame.view()->bestFit();
    ASSERT_TRUE(f.open(big));
    f.preview(kModelRgb, -255, 0, 0);
    const QSize before = f.frame.document().bitmap().size();
    f.frame.resize(900, 700);  // more pixels than the fitted bitmap holds
    // The enlarged frame makes best fit rebuild the bitmap at a new size, and the test waits for
    // that rebuild before checking.
    ASSERT_TRUE(test::WaitUntil([&] { return f.frame.document().bitmap().size() != before; }));
    const ZoomModel& zoom = f.frame.view()->zoom();
    const QSize fitted(zoom.displayWidth(), zoom.displayHeight());
    // The rebuilt bitmap must match the zoom model's display size, keep the black preview, and on
    // Cancel go back to red at that same new size.
    EXPECT_EQ(f.frame.document().bitmap().size(), fitted);
    EXPECT_EQ(f.centre(), 0x000000u) << "the preview was lost";
    EXPECT_TRUE(f.frame.document().previewing());
    f.frame.document().endColourPreview(false);
    EXPECT_EQ(f.frame.document().bitmap().size(), fitted);
    EXPECT_EQ(f.centre(), 0xFF0000u);
}

TEST(AdjustColourPreview, TheCommandsDialogPreviewsAndCancelPaintsThePictureAsBefore) {
    PreviewFixture f;
    ASSERT_TRUE(f.open(f.path));
    const QImage before = f.frame.document().bitmap().copy();
    QRgb during = 0;
    // Runs while the Adjust Color dialog is open: it moves slider 0 to -255, grabs what the view
    // paints, then rejects the dialog.
    test::OnNextModal([&](QDialog* dialog) {
        dialog->findChild<QSlider*>("slider0")->setValue(-255);
        during = f.frame.view()->grab().toImage().pixel(f.frame.view()->width() / 2,
                                                        f.frame.view()->height() / 2);
        dialog->reject();
    });
    // The action opens the dialog modally and returns once the handler has rejected it.
    f.frame.action(ID_ADJUST_COLOR)->trigger();
    // The view painted black during the dialog. After the reject, both the bitmap and a fresh grab
    // are back to the original red.
    EXPECT_EQ(during & 0xFFFFFF, 0x000000u);
    EXPECT_TRUE(f.frame.document().bitmap() == before);
    const QImage painted = f.frame.view()->grab().toImage();
    EXPECT_EQ(painted.pixel(painted.width() / 2, painted.height() / 2) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(test::ReadBytes(f.path), f.bytes);
}

}  // namespace
}  // namespace pelora
