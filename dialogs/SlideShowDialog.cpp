/*
 * Reads and writes the five slide-show values in the profile's "ViewFr" section and runs the
 * dialog that edits them. init loads the stored values through WithDialogDefaults into values_ and
 * sets the widgets from them. From then on values_ is the record, and command and notify update it
 * from user actions while keeping the other widgets in step. The slider and delay edit feed each
 * other through values_.delay, with signals blocked or focus checked so neither update echoes
 * back. Save and Start write values_ to the profile; Cancel writes nothing.
 */
#include "dialogs/SlideShowDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>

namespace pondel {

namespace {

constexpr int kSlideTemplate = 102;
// These are the control numbers passed to command and notify. The three sequence radios take 1005
// to 1007 in order.
enum Control {
    kSlider = 1001,
    kDelayEdit = 1002,
    kForward = 1005,  // 1006 reverse, 1007 random
    kRepeat = 1008,
    kBasic = 1009,
    kEffect = 1010,
    kSave = 1011,
    kFullScreen = 1013,
};
constexpr const char* kSection = "ViewFr";
// Key names are listed in the same order as the fields that ReadSlideValues and WriteSlideValues
// pair them with.
constexpr const char* kNames[5] = {"slideDelay", "slideStyle", "slideSeq", "bSlideRepeat",
                                   "bSlideFullscreen"};

// The spelling under which the section already exists, else "ViewFr".
QString Section(QSettings& store) {
    // Matches the section name ignoring case, so an existing spelling is reused.
    for (const QString& existing : store.childGroups()) {
        if (existing.compare(kSection, Qt::CaseInsensitive) == 0) return existing;
    }
    return kSection;
}

}  // namespace

SlideValues ReadSlideValues(const QString& profile) {
    QSettings store("Pelora", profile);
    store.beginGroup(Section(store));
    // Pointers into values let one loop fill the five fields in kNames order.
    int* fields[5];
    SlideValues values;
    fields[0] = &values.delay;
    fields[1] = &values.style;
    fields[2] = &values.sequence;
    fields[3] = &values.repeat;
    fields[4] = &values.fullScreen;
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        // A missing key or text that is not an integer reads as 0.
        const int value = store.value(kNames[i]).toInt(&ok);
        *fields[i] = ok ? value : 0;
    }
    return values;
}

void WriteSlideValues(const QString& profile, const SlideValues& values) {
    QSettings store("Pelora", profile);
    store.beginGroup(Section(store));
    // Packs the fields in kNames order, so all five keys are written each time.
    const int fields[5] = {values.delay, values.style, values.sequence, values.repeat,
                           values.fullScreen};
    for (int i = 0; i < 5; ++i)
        store.setValue(kNames[i], fields[i]);
    store.endGroup();
    store.sync();
}

SlideShowDialog::SlideShowDialog(const QString& profile, QWidget* parent)
    : PondelDialog(kSlideTemplate, parent), profile_(profile) {
    setWindowTitle("Slide Show Setting");
    auto* layout = new QVBoxLayout(this);

    auto* delayBox = new QGroupBox("Delay (milliseconds)");
    auto* delayGrid = new QGridLayout(delayBox);
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName("slider");
    delayEdit_ = new QLineEdit;
    delayEdit_->setObjectName("delay");
    duration_ = new QLabel;
    duration_->setObjectName("duration");
    delayGrid->addWidget(slider_, 0, 0, 1, 2);
    delayGrid->addWidget(delayEdit_, 1, 0);
    delayGrid->addWidget(duration_, 1, 1);
    layout->addWidget(delayBox);

    auto* orderBox = new QGroupBox("Sequence");
    auto* orderRow = new QHBoxLayout(orderBox);
    const char* orderTexts[3] = {"&Forward", "&Reverse", "R&andom"};
    const char* orderNames[3] = {"forward", "reverse", "random"};
    for (int i = 0; i < 3; ++i) {
        order_[i] = new QRadioButton(orderTexts[i]);
        order_[i]->setObjectName(orderNames[i]);
        orderRow->addWidget(order_[i]);
        // Radio i is bound to kForward + i, which command turns back into sequence i + 1.
        bindButton(order_[i], kForward + i);
    }
    repeat_ = new QCheckBox("Re&peat");
    repeat_->setObjectName("repeat");
    orderRow->addWidget(repeat_);
    layout->addWidget(orderBox);

    auto* styleBox = new QGroupBox("Style");
    auto* styleColumn = new QVBoxLayout(styleBox);
    basic_ = new QRadioButton("&Basic slide show");
    basic_->setObjectName("basic");
    effect_ = new QRadioButton("Slide show with effect");
    effect_->setObjectName("effect");
    fullScreen_ = new QCheckBox("Full &screen");
    fullScreen_->setObjectName("fullScreen");
    styleColumn->addWidget(basic_);
    styleColumn->addWidget(effect_);
    styleColumn->addWidget(fullScreen_);
    layout->addWidget(styleBox);

    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton("Sa&ve");
    save->setObjectName("save");
    save->setAutoDefault(false);
    auto* start = new QPushButton("&Start");
    start->setObjectName("start");
    start->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("cancel");
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(start);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    bindButton(repeat_, kRepeat);
    bindButton(basic_, kBasic);
    bindButton(effect_, kEffect);
    bindButton(fullScreen_, kFullScreen);
    bindButton(save, kSave);
    // Start is bound to 1 and Cancel to 2; command writes the values for 1 and does nothing for 2.
    bindButton(start, 1);
    bindButton(cancel, 2);
    connect(delayEdit_, &QLineEdit::textEdited, this, [this] { dispatch(kDelayEdit, kChanged); });
    // Every slider value change goes to notify, including changes set from code; notify filters
    // those out.
    connect(slider_, &QSlider::valueChanged, this, [this] { notify(kSlider, 0); });
}

void SlideShowDialog::init() {
    values_ = WithDialogDefaults(ReadSlideValues(profile_));
    repeat_->setChecked(values_.repeat != 0);
    fullScreen_->setChecked(values_.fullScreen != 0);
    // Style 1 checks Basic. Style 2 checks Effect and locks Full screen, matching command, where
    // Effect forces full screen on.
    if (values_.style == 1) basic_->setChecked(true);
    if (values_.style == 2) {
        effect_->setChecked(true);
        fullScreen_->setEnabled(false);
    }
    // Sequence 1..3 checks the matching radio; any other value leaves all three unchecked.
    if (values_.sequence >= 1 && values_.sequence <= 3)
        order_[values_.sequence - 1]->setChecked(true);
    // setRange can move the slider value and emit valueChanged, and notify ignores that unless the
    // slider has focus.
    slider_->setRange(1, kMaxSlideDelay);
    slider_->setPageStep(1000);
    slider_->setSingleStep(50);
    {
        // The blocker keeps this programmatic move from reaching notify.
        const QSignalBlocker quiet(slider_);
        slider_->setValue(values_.delay);
    }
    delayEdit_->setText(QString::number(values_.delay));
    showDuration();
}

void SlideShowDialog::showDuration() {
    duration_->setText(QString::fromStdString(DurationText(values_.delay)));
}

void SlideShowDialog::command(int control, int code) {
    switch (control) {
        case kForward:
        case kForward + 1:
        case kForward + 2:
            // Radios 1005, 1006 and 1007 give sequence 1, 2 and 3.
            values_.sequence = control - kForward + 1;
            break;
        case kRepeat:
            // Toggles the stored flag and re-sets the box so the widget and the value agree.
            values_.repeat = values_.repeat != 0 ? 0 : 1;
            repeat_->setChecked(values_.repeat != 0);
            break;
        case kFullScreen:
            values_.fullScreen = values_.fullScreen != 0 ? 0 : 1;
            fullScreen_->setChecked(values_.fullScreen != 0);
            break;
        case kBasic:
            values_.style = 1;
            // Basic re-enables Full screen but keeps its current value.
            fullScreen_->setEnabled(true);
            break;
        case kEffect:
            values_.style = 2;
            // Effect forces full screen on and disables the box so it cannot be switched off.
            values_.fullScreen = 1;
            fullScreen_->setChecked(true);
            fullScreen_->setEnabled(false);
            break;
        case kDelayEdit: {
            // The slider moves with signals blocked, so its change cannot reach notify and
            // overwrite the text being typed.
            values_.delay = DelayFromText(delayEdit_->text().toStdString());
            const QSignalBlocker quiet(slider_);
            slider_->setValue(values_.delay);
            showDuration();
            break;
        }
        case kSave:
        // Save and Start (1) both write all five values to the profile. Cancel (2) falls through
        // to default and writes nothing.
        case 1:
            WriteSlideValues(profile_, values_);
            break;
        default:
            break;
    }
}

void SlideShowDialog::notify(int control, int code) {
    // Only user moves count. A slider without focus is being set from code or by setRange, and its
    // value must not replace the typed delay.
    if (control != kSlider || !slider_->hasFocus()) return;
    values_.delay = slider_->value();
    delayEdit_->setText(QString::number(values_.delay));
    showDuration();
}

}  // namespace pondel
