/*
 * Builds the Resize dialog and keeps its four spin boxes consistent. The radio buttons enable one
 * pair. While "Scale width and height" is checked, editing one box of the active pair sets the
 * other: percentages are copied one to one, and pixels go through the source's aspect ratio.
 * setQuietly raises updating_ so that the other box's handler returns instead of echoing back.
 * done checks the enabled boxes before closing, and newWidth and newHeight read the result
 * afterwards.
 */
#include "viewer/ResizeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cstdint>

#include "viewer/EditCommands.h"

namespace pelora {
namespace {

// The spin-box maxima; every box allows 0 as its minimum.
constexpr int kMaxPercent = 1000;
constexpr int kMaxPixels = 10000;

QSpinBox* Box(int maximum, int value, const char* name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(0, maximum);
    box->setSingleStep(1);
    box->setValue(value);
    return box;
}

// value / from x to, truncated; 0 when `from` is 0.
int Proportional(int value, int from, int to) {
    if (from <= 0) return 0;
    // Example: value 333, from 1000, to 600 gives 199 (199.8 truncated). The 64-bit product keeps
    // 10000 times a large source from overflowing.
    return int(int64_t(value) * to / from);
}

}  // namespace

CResizeDlg::CResizeDlg(int sourceWidth, int sourceHeight, QWidget* parent)
    : QDialog(parent), sourceWidth_(sourceWidth), sourceHeight_(sourceHeight) {
    setWindowTitle("Resize");
    setObjectName("ResizeDialog");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    percentMode_ = new QRadioButton("Percentage of original:", this);
    percentMode_->setObjectName("percentMode");
    pixelMode_ = new QRadioButton("Size in pixels:", this);
    pixelMode_->setObjectName("pixelMode");
    widthPercent_ = Box(kMaxPercent, 100, "widthPercent", this);
    heightPercent_ = Box(kMaxPercent, 100, "heightPercent", this);
    // QSpinBox clamps a source side above 10000 to the maximum.
    widthPixels_ = Box(kMaxPixels, sourceWidth, "widthPixels", this);
    heightPixels_ = Box(kMaxPixels, sourceHeight, "heightPixels", this);
    grid->addWidget(percentMode_, 0, 0, 1, 4);
    grid->addWidget(new QLabel("Width:", this), 1, 0);
    grid->addWidget(widthPercent_, 1, 1);
    grid->addWidget(new QLabel("Height:", this), 1, 2);
    grid->addWidget(heightPercent_, 1, 3);
    grid->addWidget(pixelMode_, 2, 0, 1, 4);
    grid->addWidget(new QLabel("Width:", this), 3, 0);
    grid->addWidget(widthPixels_, 3, 1);
    grid->addWidget(new QLabel("Height:", this), 3, 2);
    grid->addWidget(heightPixels_, 3, 3);
    layout->addLayout(grid);
    scale_ = new QCheckBox("Scale width and height", this);
    scale_->setObjectName("scale");
    scale_->setChecked(true);
    layout->addWidget(scale_);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    QPushButton* overFile = buttons->addButton("Over the file", QDialogButtonBox::ActionRole);
    overFile->setObjectName("overTheFile");
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Ending through done means the same input check applies as for OK.
    connect(overFile, &QPushButton::clicked, this, [this] { done(kOverTheFile); });

    // Checking this before the connection sends no toggled signal, so updateModes is called once
    // by hand at the end. Radio buttons sharing a parent are exclusive, so the one connection on
    // percentMode_ sees every switch of mode.
    percentMode_->setChecked(true);
    connect(percentMode_, &QRadioButton::toggled, this, &CResizeDlg::updateModes);
    connect(widthPercent_, &QSpinBox::valueChanged, this, &CResizeDlg::widthPercentChanged);
    connect(heightPercent_, &QSpinBox::valueChanged, this, &CResizeDlg::heightPercentChanged);
    connect(widthPixels_, &QSpinBox::valueChanged, this, &CResizeDlg::widthPixelsChanged);
    connect(heightPixels_, &QSpinBox::valueChanged, this, &CResizeDlg::heightPixelsChanged);
    connect(scale_, &QCheckBox::toggled, this, &CResizeDlg::scaleToggled);
    updateModes();
}

bool CResizeDlg::percentageMode() const {
    return percentMode_->isChecked();
}

int CResizeDlg::newWidth() const {
    if (!percentageMode()) return widthPixels_->value();
    // Example: 640 at 150% gives 960, while 333 at 33% gives 109 (109.89 truncated).
    return int(sourceWidth_ * widthPercent_->value() * 0.01);
}

int CResizeDlg::newHeight() const {
    if (!percentageMode()) return heightPixels_->value();
    return int(sourceHeight_ * heightPercent_->value() * 0.01);
}

void CResizeDlg::done(int result) {
    if (result != QDialog::Rejected) {
        for (QSpinBox* box : {widthPercent_, heightPercent_, widthPixels_, heightPixels_}) {
            // Disabled boxes are skipped, so text the inactive pair cannot accept does not block
            // the dialog.
            if (!box->isEnabled() || box->hasAcceptableInput()) continue;
            QMessageBox::warning(this, windowTitle(),
                                 QString("Please enter an integer between %1 and %2.")
                                     .arg(box->minimum())
                                     .arg(box->maximum()));
            box->setFocus();
            box->selectAll();
            // The dialog stays open with the offending box focused and selected.
            return;
        }
    }
    // Cancel and Escape close the dialog without any check.
    QDialog::done(result);
}

void CResizeDlg::setQuietly(QSpinBox* box, int value) {
    // The flag only brackets setValue, whose valueChanged handlers run synchronously and see it
    // set.
    updating_ = true;
    box->setValue(value);
    updating_ = false;
}

void CResizeDlg::widthPercentChanged(int value) {
    // Percentages are copied one to one.
    if (!updating_ && scale_->isChecked()) setQuietly(heightPercent_, value);
}

void CResizeDlg::heightPercentChanged(int value) {
    if (!updating_ && scale_->isChecked()) setQuietly(widthPercent_, value);
}

void CResizeDlg::widthPixelsChanged(int value) {
    if (!updating_ && scale_->isChecked())
        setQuietly(heightPixels_, Proportional(value, sourceWidth_, sourceHeight_));
}

void CResizeDlg::heightPixelsChanged(int value) {
    if (!updating_ && scale_->isChecked())
        setQuietly(widthPixels_, Proportional(value, sourceHeight_, sourceWidth_));
}

void CResizeDlg::scaleToggled(bool on) {
    // Unchecking leaves the values as they are. Checking rebuilds both heights from the widths, so
    // the widths win.
    if (!on) return;
    setQuietly(heightPercent_, widthPercent_->value());
    setQuietly(heightPixels_, Proportional(widthPixels_->value(), sourceWidth_, sourceHeight_));
}

void CResizeDlg::updateModes() {
    const bool percent = percentageMode();
    widthPercent_->setEnabled(percent);
    heightPercent_->setEnabled(percent);
    widthPixels_->setEnabled(!percent);
    heightPixels_->setEnabled(!percent);
}

}  // namespace pelora
