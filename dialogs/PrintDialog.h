// The print dialog: printer and paper, quality and copies, margins, the
// picture's size and place, header and footer texts with their fonts, and
// the live preview. Print computes the layout into the caller's settings
// block; Cancel leaves the block as it was.
#pragma once

#include "dialogs/PondelDialog.h"
#include "dialogs/PrintPreview.h"
#include "dialogs/PrinterList.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pondel {

class StepEdit;

class PrintDialog : public PondelDialog {
    Q_OBJECT
  public:
    PrintDialog(PrintSettingsBlock* block, const DibImage* image, QWidget* parent);

  protected:
    void init() override;
    void command(int control, int code) override;
    void notify(int control, int code) override;

  private:
    void buildControls();
    void selectPrinter(int index);
    void showPaper();
    void showNumbers();
    void readEdit(int control);
    [[nodiscard]] StepEdit* editOf(int control) const;
    void stepSize(bool widthEdit, bool up);
    void showTextBeingEdited();
    void chooseFont();
    void computeLayout();
    [[nodiscard]] LayoutInput layoutInput() const;
    [[nodiscard]] PreviewState previewState() const;
    [[nodiscard]] LogicalFont& editedFont();
    [[nodiscard]] double dpiY() const;

    PrintSettingsBlock* block_;  // the caller's, written on Print only
    PrintSettingsBlock work_;
    const DibImage* image_;
    int imageWidthPx_ = 1, imageHeightPx_ = 1;

    PrinterList printers_;
    int printer_ = 0;
    PrinterSettings current_;
    Paper paper_;
    int copies_ = 1;
    Margins margins_;
    float width_ = 0, height_ = 0, aspect_ = 1;
    bool keepAspect_ = true;
    int sizeMode_ = kFitToPageWidth;
    int position_ = kPositionCenter;
    int editing_ = 1;  // 1 header, 2 footer

    QComboBox* printerCombo_ = nullptr;
    QPushButton* properties_ = nullptr;
    QLabel* paperLabel_ = nullptr;
    StepEdit* quality_ = nullptr;
    StepEdit* copiesEdit_ = nullptr;
    StepEdit* marginEdits_[4] = {};  // top, bottom, left, right
    StepEdit* widthEdit_ = nullptr;
    StepEdit* heightEdit_ = nullptr;
    QCheckBox* aspectBox_ = nullptr;
    QComboBox* positionCombo_ = nullptr;
    QComboBox* sizeCombo_ = nullptr;
    QRadioButton* headerRadio_ = nullptr;
    QRadioButton* footerRadio_ = nullptr;
    QComboBox* alignmentCombo_ = nullptr;
    QLineEdit* textEdit_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QLabel* fontLabel_ = nullptr;
    PrintPreview* preview_ = nullptr;
};

}  // namespace pondel
