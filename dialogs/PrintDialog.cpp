/*
 * Runs the print dialog over a private copy of the caller's settings block, so nothing reaches the
 * caller until Print. buildControls creates and wires the widgets, and init fills them in. Every
 * user event then passes through dispatch into command, and each spin step goes to notify. Both
 * keep the dialog's numbers and the copy up to date and repaint the preview, which asks
 * previewState for the current state whenever it paints. On Print, command calls computeLayout,
 * which reads any pending typing, stores the computed layout in the copy and copies the whole copy
 * into the caller's block.
 */
#include "dialogs/PrintDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cstring>

#include "dialogs/BlockEdge.h"
#include "dialogs/StepEdit.h"
#include "dialogs/TextBuffer.h"

namespace pondel {

namespace {

// Control identifiers of the dialog's template.
enum Control {
    kPrinterCombo = 1016,
    kProperties = 1017,
    kQualityEdit = 1018,
    kCopiesEdit = 1019,
    kSizeModeCombo = 1020,
    kPositionCombo = 1021,
    kAspectBox = 1022,
    kWidthEdit = 1023,
    kHeightEdit = 1024,
    kCopiesSpin = 1027,
    // The four margin edits and spins are numbered in a row, so an offset from kTopEdit or
    // kTopSpin is also an index into marginEdits_.
    kTopEdit = 1028,  // to 1031: top, bottom, left, right
    kQualitySpin = 1032,
    kTopSpin = 1033,  // to 1036
    kWidthSpin = 1037,
    kHeightSpin = 1038,
    kTextEdit = 1041,
    kHeaderRadio = 1042,
    kFooterRadio = 1043,
    kAlignmentCombo = 1044,
    kFontButton = 1045,
};

// The template number passed to PondelDialog.
constexpr int kPrintTemplate = 101;

// Margins and sizes are always shown with two decimals, so 12.5 appears as "12.50".
QString Fixed2(double value) {
    return QString::asprintf("%.2f", value);
}

}  // namespace

// work_ starts as a copy of the caller's block, so fields the dialog never touches keep the
// caller's values.
PrintDialog::PrintDialog(PrintSettingsBlock* block, const DibImage* image, QWidget* parent)
    : PondelDialog(kPrintTemplate, parent), block_(block), work_(*block), image_(image) {
    setWindowTitle("Print");
    // A negative height marks a top-down bitmap, so its magnitude is used. INT32_MIN is left out
    // because it cannot be negated. A picture without a valid size keeps the 1×1 defaults.
    if (image_ != nullptr && image_->header.width > 0 && image_->header.height != 0 &&
        image_->header.height != INT32_MIN) {
        imageWidthPx_ = image_->header.width;
        imageHeightPx_ = image_->header.height < 0 ? -image_->header.height : image_->header.height;
    }
    buildControls();
}

double PrintDialog::dpiY() const {
    // Falls back to 96 dots per inch when the widget reports none.
    return logicalDpiY() > 0 ? logicalDpiY() : 96.0;
}

void PrintDialog::buildControls() {
    auto* grid = new QGridLayout;
    int row = 0;
    printerCombo_ = new QComboBox;
    printerCombo_->setObjectName("printer");
    properties_ = new QPushButton("P&roperties...");
    properties_->setObjectName("properties");
    properties_->setAutoDefault(false);
    grid->addWidget(new QLabel("Printer:"), row, 0);
    grid->addWidget(printerCombo_, row, 1, 1, 2);
    grid->addWidget(properties_, row++, 3);
    paperLabel_ = new QLabel;
    paperLabel_->setObjectName("paper");
    grid->addWidget(new QLabel("Paper:"), row, 0);
    grid->addWidget(paperLabel_, row++, 1, 1, 3);

    // Each number edit sends its arrow steps to notify as the matching spin, with +1 or -1. Losing
    // the focus reaches command as kLostFocus on the edit's own identifier.
    const auto makeEdit = [this](const char* name, int control, int spin) {
        auto* edit = new StepEdit;
        edit->setObjectName(name);
        edit->onStep = [this, spin](bool up) { notify(spin, up ? 1 : -1); };
        connect(edit, &QAbstractSpinBox::editingFinished, this,
                [this, control] { dispatch(control, kLostFocus); });
        return edit;
    };
    quality_ = makeEdit("quality", kQualityEdit, kQualitySpin);
    copiesEdit_ = makeEdit("copies", kCopiesEdit, kCopiesSpin);
    grid->addWidget(new QLabel("Print quality (dpi):"), row, 0);
    grid->addWidget(quality_, row, 1);
    grid->addWidget(new QLabel("Copies:"), row, 2);
    grid->addWidget(copiesEdit_, row++, 3);

    const char* marginNames[4] = {"marginTop", "marginBottom", "marginLeft", "marginRight"};
    const char* marginTexts[4] = {"Top (mm):", "Bottom (mm):", "Left (mm):", "Right (mm):"};
    for (int i = 0; i < 4; ++i) {
        marginEdits_[i] = makeEdit(marginNames[i], kTopEdit + i, kTopSpin + i);
        // Two margins go on each row: i / 2 picks the row and (i % 2) * 2 the column, so top and
        // bottom share the first row and left and right the second.
        grid->addWidget(new QLabel(marginTexts[i]), row + i / 2, (i % 2) * 2);
        grid->addWidget(marginEdits_[i], row + i / 2, (i % 2) * 2 + 1);
    }
    row += 2;

    sizeCombo_ = new QComboBox;
    sizeCombo_->setObjectName("sizeMode");
    sizeCombo_->addItems(
        {"Specify Size", "Fit to Page", "Fit to Page Width", "Fit to Page Height"});
    positionCombo_ = new QComboBox;
    positionCombo_->setObjectName("position");
    positionCombo_->addItems({"Top-left", "Top-center", "Top-right", "Middle-left", "Center",
                              "Middle-right", "Bottom-left", "Bottom-center", "Bottom-right"});
    grid->addWidget(new QLabel("Size:"), row, 0);
    grid->addWidget(sizeCombo_, row, 1);
    grid->addWidget(new QLabel("Position:"), row, 2);
    grid->addWidget(positionCombo_, row++, 3);
    widthEdit_ = makeEdit("imageWidth", kWidthEdit, kWidthSpin);
    heightEdit_ = makeEdit("imageHeight", kHeightEdit, kHeightSpin);
    grid->addWidget(new QLabel("Width (mm):"), row, 0);
    grid->addWidget(widthEdit_, row, 1);
    grid->addWidget(new QLabel("Height (mm):"), row, 2);
    grid->addWidget(heightEdit_, row++, 3);
    aspectBox_ = new QCheckBox("Maintain aspect ratio");
    aspectBox_->setObjectName("keepAspect");
    grid->addWidget(aspectBox_, row++, 1, 1, 3);

    auto* textBox = new QGroupBox("Header and footer");
    auto* textGrid = new QGridLayout(textBox);
    headerRadio_ = new QRadioButton("Header text");
    headerRadio_->setObjectName("headerRadio");
    footerRadio_ = new QRadioButton("Footer text");
    footerRadio_->setObjectName("footerRadio");
    alignmentCombo_ = new QComboBox;
    alignmentCombo_->setObjectName("alignment");
    alignmentCombo_->addItems({"Left", "Center", "Right"});
    textEdit_ = new QLineEdit;
    textEdit_->setObjectName("text");
    fontButton_ = new QPushButton("&Font...");
    fontButton_->setObjectName("fontButton");
    fontButton_->setAutoDefault(false);
    fontLabel_ = new QLabel;
    fontLabel_->setObjectName("fontLabel");
    textGrid->addWidget(headerRadio_, 0, 0);
    textGrid->addWidget(footerRadio_, 0, 1);
    textGrid->addWidget(alignmentCombo_, 0, 2);
    textGrid->addWidget(textEdit_, 1, 0, 1, 3);
    textGrid->addWidget(fontButton_, 2, 0);
    textGrid->addWidget(fontLabel_, 2, 1, 1, 2);
    grid->addWidget(textBox, row++, 0, 1, 4);

    preview_ = new PrintPreview;
    preview_->setObjectName("preview");
    // The preview pulls its state through this callback each time it paints, so update() is enough
    // to refresh it.
    preview_->state = [this] { return previewState(); };
    preview_->setPicture(PreviewFromDib(image_, 600));

    auto* buttons = new QDialogButtonBox;
    auto* print = buttons->addButton("&Print", QDialogButtonBox::AcceptRole);
    print->setObjectName("print");
    print->setDefault(true);
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName("cancel");
    // Print and Cancel send 1 and 2 through dispatch, so command(1) computes the layout before the
    // dialog ends.
    bindButton(print, 1);
    bindButton(cancel, 2);

    auto* columns = new QHBoxLayout;
    columns->addLayout(grid);
    columns->addWidget(preview_, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(columns);
    outer->addWidget(buttons);

    // QComboBox::activated fires only on a user's choice, so the setCurrentIndex calls in init do
    // not come back through command.
    connect(printerCombo_, &QComboBox::activated, this,
            [this] { dispatch(kPrinterCombo, kChanged); });
    bindButton(properties_, kProperties);
    connect(sizeCombo_, &QComboBox::activated, this,
            [this] { dispatch(kSizeModeCombo, kChanged); });
    connect(positionCombo_, &QComboBox::activated, this,
            [this] { dispatch(kPositionCombo, kChanged); });
    connect(alignmentCombo_, &QComboBox::activated, this,
            [this] { dispatch(kAlignmentCombo, kChanged); });
    bindButton(aspectBox_, kAspectBox);
    bindButton(headerRadio_, kHeaderRadio);
    bindButton(footerRadio_, kFooterRadio);
    bindButton(fontButton_, kFontButton);
    // textEdited fires only for typing, so setText in showTextBeingEdited does not write text back
    // into the block.
    connect(textEdit_, &QLineEdit::textEdited, this, [this] { dispatch(kTextEdit, kChanged); });
}

void PrintDialog::init() {
    printerCombo_->addItems(printers_.names());
    // The combo and the dialog's own state both start on the default printer.
    printerCombo_->setCurrentIndex(printers_.defaultIndex());
    selectPrinter(printers_.defaultIndex());

    positionCombo_->setCurrentIndex(position_);
    sizeCombo_->setCurrentIndex(sizeMode_);
    // The caller's alignments are replaced: header and footer both start centred.
    work_.headerAlignment = 1;
    work_.footerAlignment = 1;
    alignmentCombo_->setCurrentIndex(1);

    const double dpiX = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    // Turns pixels into millimetres at the screen's resolution. For example, 960 px at 96 dpi
    // gives 10 inches, which is 254 mm.
    width_ = float(imageWidthPx_ / dpiX * 25.4);
    height_ = float(imageHeightPx_ / dpiY() * 25.4);
    // aspect_ is width over height. A zero height leaves it at 1, which avoids a division by zero.
    aspect_ = height_ > 0 ? width_ / height_ : 1.0f;
    // The default size mode is not Specify Size, so width and height cannot be typed until that
    // mode is chosen.
    widthEdit_->setEnabled(false);
    heightEdit_->setEnabled(false);
    showNumbers();

    aspectBox_->setChecked(true);
    headerRadio_->setChecked(true);
    // Keeps one byte of the header and footer buffers free for the terminator.
    textEdit_->setMaxLength(kTextBytes - 1);
    showTextBeingEdited();
}

void PrintDialog::selectPrinter(int index) {
    printer_ = index;
    // Takes that printer's quality and paper from the list, then refreshes the paper label and
    // quality edit.
    current_ = printers_.settings(index);
    showPaper();
}

void PrintDialog::showPaper() {
    paper_ = ResolvePaper(current_.paper);
    paperLabel_->setText(QString::fromStdString(PaperLabel(paper_)));
    quality_->setText(QString::number(current_.quality));
    preview_->update();
}

void PrintDialog::showNumbers() {
    copiesEdit_->setText(QString::number(copies_));
    const float values[4] = {margins_.top, margins_.bottom, margins_.left, margins_.right};
    for (int i = 0; i < 4; ++i)
        marginEdits_[i]->setText(Fixed2(values[i]));
    widthEdit_->setText(Fixed2(width_));
    heightEdit_->setText(Fixed2(height_));
    preview_->update();
}

// Maps an edit's control identifier to its widget. Any identifier that names no edit gives
// nullptr, and callers check for it.
StepEdit* PrintDialog::editOf(int control) const {
    switch (control) {
        case kQualityEdit:
            return quality_;
        case kCopiesEdit:
            return copiesEdit_;
        case kWidthEdit:
            return widthEdit_;
        case kHeightEdit:
            return heightEdit_;
        default:
            return control >= kTopEdit && control < kTopEdit + 4 ? marginEdits_[control - kTopEdit]
                                                                 : nullptr;
    }
}

void PrintDialog::readEdit(int control) {
    const auto number = [](StepEdit* edit) {
        return ReadNumber(edit->currentText().toStdString());
    };
    // Lengths stay on a sheet a printer could hold, so the block never
    // carries a length no printer dot count can be made of.
    const auto length = [&number](StepEdit* edit) {
        return float(std::clamp(number(edit), 0.0, double(kMaxLengthMm)));
    };
    switch (control) {
        case kQualityEdit:
            // Quality is kept within ±1e6 so the conversion to int cannot overflow.
            current_.quality = int(std::clamp(number(quality_), -1e6, 1e6));
            break;
        case kCopiesEdit: {
            const double copies = number(copiesEdit_);
            // Copies are kept from 1 to 6499, and fractions are dropped: 0 becomes 1, 7000 becomes
            // 6499, and 2.7 becomes 2.
            copies_ = copies < 1 ? 1 : (copies > 6499 ? 6499 : int(copies));
            break;
        }
        case kWidthEdit:
            width_ = length(widthEdit_);
            // With the aspect ratio kept, the other side follows. A width of 100 at an aspect of 2
            // gives a height of 50.
            if (keepAspect_ && aspect_ > 0) height_ = width_ / aspect_;
            break;
        case kHeightEdit:
            height_ = length(heightEdit_);
            if (keepAspect_) width_ = height_ * aspect_;
            break;
        default: {
            // These pointers follow the same top, bottom, left, right order as marginEdits_.
            float* values[4] = {&margins_.top, &margins_.bottom, &margins_.left, &margins_.right};
            if (control >= kTopEdit && control < kTopEdit + 4)
                *values[control - kTopEdit] = length(marginEdits_[control - kTopEdit]);
            break;
        }
    }
}

// Same aspect rule as readEdit, applied after one arrow step.
void PrintDialog::stepSize(bool widthEdit, bool up) {
    if (widthEdit) {
        width_ = SizeAfterStep(width_, up);
        if (keepAspect_ && aspect_ > 0) height_ = width_ / aspect_;
    } else {
        height_ = SizeAfterStep(height_, up);
        if (keepAspect_) width_ = height_ * aspect_;
    }
}

LogicalFont& PrintDialog::editedFont() {
    // Chooses the font by editing_: 1 is the header, anything else the footer.
    return editing_ == 1 ? work_.headerFont : work_.footerFont;
}

void PrintDialog::showTextBeingEdited() {
    const bool header = editing_ == 1;
    textEdit_->setText(
        QString::fromUtf8(TextOfBuffer(header ? work_.headerText : work_.footerText, kTextBytes)));
    alignmentCombo_->setCurrentIndex(header ? work_.headerAlignment : work_.footerAlignment);
    const LogicalFont& font = editedFont();
    const std::string face = TextOfBuffer(font.faceName, sizeof font.faceName);
    // The label shows the stored height converted back to points, next to the face name.
    fontLabel_->setText(QString::fromStdString(FontLabel(LabelPointsOfHeight(font.height), face)));
}

void PrintDialog::chooseFont() {
    LogicalFont& font = editedFont();
    uint32_t& colour = editing_ == 1 ? work_.headerColour : work_.footerColour;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, FontFromLogical(font, dpiY()), this, "Font");
    // Cancelling the font dialog leaves the font and colour unchanged.
    if (!ok) return;
    // A cancelled colour dialog returns an invalid colour. The new font is still applied, and only
    // the colour stays as it was.
    const QColor picked = QColorDialog::getColor(ColourFromReference(colour), this, "Text Colour");
    font = LogicalFromFont(chosen, dpiY());
    if (picked.isValid()) colour = ReferenceFromColour(picked);
    // The label uses the point size just chosen rather than converting the stored height back.
    fontLabel_->setText(QString::fromStdString(
        FontLabel(chosen.pointSize(), TextOfBuffer(font.faceName, sizeof font.faceName))));
}

void PrintDialog::command(int control, int code) {
    switch (control) {
        // Print writes the caller's block. dispatch ends the dialog right after, so the preview is
        // not refreshed.
        case 1:
            computeLayout();
            return;
        case kPrinterCombo:
            selectPrinter(printerCombo_->currentIndex());
            break;
        case kProperties:
            // Reloads the printer's settings only when the Properties dialog reports a change,
            // which may change the paper.
            if (printers_.editDefaults(printer_, current_, this)) selectPrinter(printer_);
            break;
        case kSizeModeCombo:
            sizeMode_ = sizeCombo_->currentIndex();
            // Width and height can be typed only in Specify Size mode.
            widthEdit_->setEnabled(sizeMode_ == kSpecifySize);
            heightEdit_->setEnabled(sizeMode_ == kSpecifySize);
            break;
        case kPositionCombo:
            position_ = positionCombo_->currentIndex();
            break;
        case kAlignmentCombo:
            (editing_ == 1 ? work_.headerAlignment : work_.footerAlignment) =
                alignmentCombo_->currentIndex();
            break;
        case kAspectBox:
            keepAspect_ = aspectBox_->isChecked();
            break;
        case kHeaderRadio:
        case kFooterRadio:
            editing_ = control == kHeaderRadio ? 1 : 2;
            // Shows the other text's buffer, alignment and font.
            showTextBeingEdited();
            break;
        case kTextEdit: {
            // Each keystroke copies the line's UTF-8 bytes into the chosen buffer, so the block
            // always matches the line.
            const QByteArray text = textEdit_->text().toUtf8();
            CopyToBuffer(editing_ == 1 ? work_.headerText : work_.footerText, kTextBytes,
                         text.constData(), size_t(text.size()));
            break;
        }
        case kFontButton:
            chooseFont();
            break;
        default:
            // Text is read only when an edit loses the focus after typing. showNumbers then shows
            // it again in its clamped, two-decimal form. Cancel (2) also comes here, finds no edit
            // and does nothing.
            if (code == kLostFocus && editOf(control) != nullptr && editOf(control)->wasEdited()) {
                readEdit(control);
                showNumbers();
            }
            break;
    }
    preview_->update();
}

void PrintDialog::notify(int control, int code) {
    const bool up = code > 0;
    // A spin steps from what was typed into its edit.
    const int edit = control == kQualitySpin  ? kQualityEdit
                     : control == kCopiesSpin ? kCopiesEdit
                     : control == kWidthSpin  ? kWidthEdit
                     : control == kHeightSpin ? kHeightEdit
                                              : kTopEdit + (control - kTopSpin);
    // Pending typing is read first, so a step starts from the typed value rather than the last one
    // read.
    if (editOf(edit) != nullptr && editOf(edit)->wasEdited()) readEdit(edit);
    switch (control) {
        case kQualitySpin:
            // Quality returns early because showNumbers does not show the quality edit.
            current_.quality += up ? 1 : -1;
            quality_->setText(QString::number(current_.quality));
            return;
        case kCopiesSpin:
            copies_ = CopiesAfterStep(copies_, up);
            break;
        case kWidthSpin:
        case kHeightSpin:
            stepSize(control == kWidthSpin, up);
            break;
        default:
            if (control >= kTopSpin && control < kTopSpin + 4) {
                // StepMargin gets the paper's size in whole millimetres. For example, 2100 tenths
                // gives 210.
                StepMargin(margins_, Margin(control - kTopSpin), up, paper_.widthTenths / 10,
                           paper_.lengthTenths / 10);
            }
            break;
    }
    showNumbers();
}

LayoutInput PrintDialog::layoutInput() const {
    LayoutInput in;
    // Integer division drops part-millimetres: 2970 tenths gives 297 mm.
    in.paperWidthMm = paper_.widthTenths / 10;
    in.paperLengthMm = paper_.lengthTenths / 10;
    in.margins = margins_;
    in.sizeMode = sizeMode_;
    in.position = position_;
    in.enteredWidth = width_;
    in.enteredHeight = height_;
    in.imageWidthPx = imageWidthPx_;
    in.imageHeightPx = imageHeightPx_;
    // A header or footer counts as present only if its text is non-empty.
    in.hasHeader = work_.headerText[0] != 0;
    in.hasFooter = work_.footerText[0] != 0;
    in.headerFontHeight = work_.headerFont.height;
    in.footerFontHeight = work_.footerFont.height;
    in.dialogDpiY = dpiY();
    return in;
}

PreviewState PrintDialog::previewState() const {
    PreviewState s;
    s.paper = paper_;
    s.layout = layoutInput();
    s.headerText = QString::fromUtf8(TextOfBuffer(work_.headerText, kTextBytes));
    s.footerText = QString::fromUtf8(TextOfBuffer(work_.footerText, kTextBytes));
    s.headerFont = FontFromLogical(work_.headerFont, dpiY());
    s.footerFont = FontFromLogical(work_.footerFont, dpiY());
    s.headerColour = ColourFromReference(work_.headerColour);
    s.footerColour = ColourFromReference(work_.footerColour);
    s.headerAlignment = work_.headerAlignment;
    s.footerAlignment = work_.footerAlignment;
    return s;
}

void PrintDialog::computeLayout() {
    // Text typed into an edit that has not lost the focus yet counts too.
    for (int control : {int(kCopiesEdit), int(kWidthEdit), int(kHeightEdit), int(kTopEdit),
                        kTopEdit + 1, kTopEdit + 2, kTopEdit + 3}) {
        // Each listed identifier maps to an edit, so editOf never gives nullptr here.
        if (editOf(control)->wasEdited()) readEdit(control);
    }
    const LayoutResult layout = ComputeLayout(layoutInput());
    work_.printer = printer_;
    work_.copies = copies_;
    work_.imageLeft = layout.x;
    work_.imageTop = layout.y;
    work_.imageWidth = layout.width;
    work_.imageHeight = layout.height;
    // When the layout has no header or footer, the rectangle in work_ keeps its earlier value,
    // which starts as the caller's.
    if (layout.hasHeader) work_.headerRect = layout.headerRect;
    if (layout.hasFooter) work_.footerRect = layout.footerRect;
    // The only place the caller's block is written, so Cancel leaves it as it was.
    std::memcpy(block_, &work_, sizeof work_);
}

}  // namespace pondel
