// The Resize dialog: the new size as percentages of the source size or in
// pixels, optionally keeping the proportions; OK, "Over the file" (end code
// 1056) and Cancel.
#pragma once

#include <QDialog>

class QCheckBox;
class QRadioButton;
class QSpinBox;

namespace pelora {

class CResizeDlg : public QDialog {
    Q_OBJECT
  public:
    CResizeDlg(int sourceWidth, int sourceHeight, QWidget* parent = nullptr);

    // The size chosen: from the percentages (truncated) or the pixel values.
    [[nodiscard]] int newWidth() const;
    [[nodiscard]] int newHeight() const;
    [[nodiscard]] bool percentageMode() const;

    // OK and "Over the file" refuse a box that holds no number in its range.
    void done(int result) override;

  private:
    void widthPercentChanged(int value);
    void heightPercentChanged(int value);
    void widthPixelsChanged(int value);
    void heightPixelsChanged(int value);
    void scaleToggled(bool on);
    void updateModes();
    // Sets a box without running its rule again.
    void setQuietly(QSpinBox* box, int value);

    int sourceWidth_, sourceHeight_;
    QRadioButton* percentMode_;
    QRadioButton* pixelMode_;
    QSpinBox* widthPercent_;
    QSpinBox* heightPercent_;
    QSpinBox* widthPixels_;
    QSpinBox* heightPixels_;
    QCheckBox* scale_;
    bool updating_ = false;
};

}  // namespace pelora
