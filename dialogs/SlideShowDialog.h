// "Slide Show Setting": delay (slider and edit, with its duration in words),
// order, repeat, basic or effect show, full screen. Save writes the values
// and stays; Start writes them and ends with 1; Cancel writes nothing.
#pragma once

#include <QString>

#include "dialogs/PondelDialog.h"
#include "dialogs/SlideShowRules.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace pondel {

// The five values in section "ViewFr" of the settings profile `profile`.
[[nodiscard]] SlideValues ReadSlideValues(const QString& profile);
void WriteSlideValues(const QString& profile, const SlideValues& values);

class SlideShowDialog : public PondelDialog {
    Q_OBJECT
  public:
    SlideShowDialog(const QString& profile, QWidget* parent);

    [[nodiscard]] const SlideValues& values() const { return values_; }

  protected:
    void init() override;
    void command(int control, int code) override;
    void notify(int control, int code) override;

  private:
    void showDuration();

    QString profile_;
    SlideValues values_;
    QSlider* slider_ = nullptr;
    QLineEdit* delayEdit_ = nullptr;
    QLabel* duration_ = nullptr;
    QRadioButton* order_[3] = {};  // forward, reverse, random
    QCheckBox* repeat_ = nullptr;
    QRadioButton* basic_ = nullptr;
    QRadioButton* effect_ = nullptr;
    QCheckBox* fullScreen_ = nullptr;
};

}  // namespace pondel
