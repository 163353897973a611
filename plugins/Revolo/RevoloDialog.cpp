/*
 * Builds the rotate/flip dialog: three exclusive transforms, a nested set of four exclusive angles
 * with a spin box for any other angle, a fill colour button and a replace check box. Every radio
 * toggle calls updateStates, which enables the angle choices only while rotating, and the spin box
 * and colour button only for an other angle. The colour lives in fill_ and changes only through
 * the colour picker; flags, angle and fill read the final choices after exec returns.
 */
#include "RevoloDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace revolo {
namespace {

QRadioButton* Radio(const QString& text, const char* name, QWidget* parent) {
    auto* radio = new QRadioButton(text, parent);
    radio->setObjectName(name);
    return radio;
}

}  // namespace

RevoloDialog::RevoloDialog(int width, int height, QColor fill, QWidget* parent)
    : QDialog(parent), fill_(fill) {
    setWindowTitle("Rotate/Flip");
    setObjectName("RevoloDialog");
    auto* layout = new QVBoxLayout(this);
    // The size line appears only when both sides are positive, so a caller that passes zeros gets
    // no label.
    if (width > 0 && height > 0)
        layout->addWidget(new QLabel(QString("Picture: %1 x %2 pixels").arg(width).arg(height)));

    auto* operation = new QGroupBox("Transform", this);
    auto* operationLayout = new QGridLayout(operation);
    rotate_ = Radio("&Rotate clockwise by", "rotate", operation);
    mirror_ = Radio("&Mirror (left to right)", "mirror", operation);
    flip_ = Radio("&Flip (top to bottom)", "flip", operation);
    // Two separate button groups keep the transform choice and the angle choice exclusive each on
    // its own, so picking an angle never clears the transform.
    auto* operations = new QButtonGroup(this);
    for (QRadioButton* radio : {rotate_, mirror_, flip_})
        operations->addButton(radio);
    rotate_->setChecked(true);

    auto* angles = new QWidget(operation);
    auto* anglesLayout = new QGridLayout(angles);
    anglesLayout->setContentsMargins(24, 0, 0, 0);
    angle90_ = Radio("90 degrees", "angle90", angles);
    angle180_ = Radio("180 degrees", "angle180", angles);
    angle270_ = Radio("270 degrees (90 counter-clockwise)", "angle270", angles);
    angleOther_ = Radio("&Other:", "angleOther", angles);
    otherAngle_ = new QSpinBox(angles);
    otherAngle_->setObjectName("otherAngle");
    // Negative values turn counter-clockwise; the range stops one degree short of a full turn
    // either way.
    otherAngle_->setRange(-359, 359);
    otherAngle_->setValue(45);
    otherAngle_->setSuffix(" degrees");
    auto* angleGroup = new QButtonGroup(this);
    for (QRadioButton* radio : {angle90_, angle180_, angle270_, angleOther_})
        angleGroup->addButton(radio);
    angle90_->setChecked(true);
    anglesLayout->addWidget(angle90_, 0, 0, 1, 2);
    anglesLayout->addWidget(angle180_, 1, 0, 1, 2);
    anglesLayout->addWidget(angle270_, 2, 0, 1, 2);
    anglesLayout->addWidget(angleOther_, 3, 0);
    anglesLayout->addWidget(otherAngle_, 3, 1);

    auto* fillRow = new QHBoxLayout;
    fillRow->setContentsMargins(24, 0, 0, 0);
    fillRow->addWidget(new QLabel("Fill the uncovered corners with:", operation));
    colourButton_ = new QPushButton(operation);
    colourButton_->setObjectName("fillColour");
    colourButton_->setFixedWidth(64);
    fillRow->addWidget(colourButton_);
    fillRow->addStretch();

    operationLayout->addWidget(rotate_, 0, 0);
    operationLayout->addWidget(angles, 1, 0);
    operationLayout->addLayout(fillRow, 2, 0);
    operationLayout->addWidget(mirror_, 3, 0);
    operationLayout->addWidget(flip_, 4, 0);
    layout->addWidget(operation);

    replace_ = new QCheckBox("R&eplace the file", this);
    replace_->setObjectName("replaceFile");
    replace_->setToolTip("Otherwise the result is saved as a new JPEG file beside it.");
    layout->addWidget(replace_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colourButton_, &QPushButton::clicked, this, &RevoloDialog::pickColour);
    for (QRadioButton* radio :
         {rotate_, mirror_, flip_, angleOther_, angle90_, angle180_, angle270_})
        connect(radio, &QRadioButton::toggled, this, &RevoloDialog::updateStates);
    // Run once by hand so that the button colour and the enabled states match the defaults before
    // any toggle fires: with rotate and 90 degrees checked, the spin box and colour button start
    // disabled.
    showColour();
    updateStates();
}

int RevoloDialog::flags() const {
    // The replace bit is added to exactly one transform bit, and flip is the fallback when neither
    // rotate nor mirror is checked. For example, mirror with replace checked gives kMirror |
    // kReplace = 10.
    int flags = replace_->isChecked() ? kReplace : 0;
    if (rotate_->isChecked()) return flags | kRotate;
    if (mirror_->isChecked()) return flags | kMirror;
    return flags | kFlip;
}

int RevoloDialog::angle() const {
    if (!rotate_->isChecked()) return 0;
    if (angle90_->isChecked()) return 90;
    if (angle180_->isChecked()) return 180;
    if (angle270_->isChecked()) return 270;
    // Reached only with Other checked; its value can be negative, such as -30 for a
    // counter-clockwise turn.
    return otherAngle_->value();
}

void RevoloDialog::pickColour() {
    QColor chosen = QColorDialog::getColor(fill_, this, "Fill Colour");
    // A cancelled colour dialog returns an invalid colour, which leaves fill_ and the button as
    // they were.
    if (!chosen.isValid()) return;
    fill_ = chosen;
    showColour();
}

void RevoloDialog::showColour() {
    // The button shows the colour as its background, named as #rrggbb, such as #ff0000 for red.
    colourButton_->setStyleSheet(QString("background-color: %1").arg(fill_.name()));
    colourButton_->setToolTip(fill_.name());
}

void RevoloDialog::updateStates() {
    const bool rotating = rotate_->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(angle90_), static_cast<QWidget*>(angle180_),
                            static_cast<QWidget*>(angle270_), static_cast<QWidget*>(angleOther_)})
        widget->setEnabled(rotating);
    otherAngle_->setEnabled(rotating && angleOther_->isChecked());
    // Quarter turns cover the whole picture: nothing to fill.
    colourButton_->setEnabled(rotating && angleOther_->isChecked());
}

}  // namespace revolo
