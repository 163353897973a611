// The Rotate/Flip dialog: one transform (a rotation by a chosen angle, a
// mirror or a flip), the colour that fills the corners a rotation uncovers,
// and whether the result replaces the file.
#pragma once

#include <QColor>
#include <QDialog>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace revolo {

// The flag bits the entry point returns.
enum Flag : int { kRotate = 1, kMirror = 2, kFlip = 4, kReplace = 8 };

class RevoloDialog : public QDialog {
    Q_OBJECT
  public:
    RevoloDialog(int width, int height, QColor fill, QWidget* parent);

    // What was chosen: the flags, the clockwise angle in degrees (0 unless
    // rotating) and the fill colour.
    [[nodiscard]] int flags() const;
    [[nodiscard]] int angle() const;
    [[nodiscard]] QColor fill() const { return fill_; }

  private:
    void pickColour();
    void showColour();
    void updateStates();

    QRadioButton* rotate_;
    QRadioButton* mirror_;
    QRadioButton* flip_;
    QRadioButton* angle90_;
    QRadioButton* angle180_;
    QRadioButton* angle270_;
    QRadioButton* angleOther_;
    QSpinBox* otherAngle_;
    QPushButton* colourButton_;
    QCheckBox* replace_;
    QColor fill_;
};

}  // namespace revolo
