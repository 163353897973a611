// The Adjust Color dialog: a colour model and three slider values. Each
// released slider (and each model chosen) sends WM_VIEW_ADJUST_PREVIEW with
// the model and the values to the view, which previews the adjustment.
#pragma once

#include <QDialog>
#include <QEvent>
#include <array>
#include <cstdint>

#include "viewer/ViewMessages.h"

class QLabel;
class QRadioButton;
class QSlider;

namespace pelora {

// WM_VIEW_ADJUST_PREVIEW: wParam = model << 16 | value 1, lParam = value 2 << 16
// | value 3, each value a signed 16-bit number.
class AdjustPreviewEvent : public QEvent {
  public:
    AdjustPreviewEvent(uint32_t wParam, uint32_t lParam)
        : QEvent(EventType(WM_VIEW_ADJUST_PREVIEW)), wParam(wParam), lParam(lParam) {}
    static AdjustPreviewEvent Pack(int model, int a, int b, int c) {
        return AdjustPreviewEvent(uint32_t(model) << 16 | uint16_t(a),
                                  uint32_t(uint16_t(b)) << 16 | uint16_t(c));
    }
    uint32_t wParam;
    uint32_t lParam;
};

class CAdjustColorDlg : public QDialog {
    Q_OBJECT
  public:
    // `view` receives the previews.
    CAdjustColorDlg(QObject* view, QWidget* parent = nullptr);

    [[nodiscard]] int model() const { return model_; }
    [[nodiscard]] int value(int slider) const;  // slider 0, 1 or 2
    [[nodiscard]] QSlider* slider(int n) const { return sliders_[size_t(n)]; }

  private:
    void chooseModel(int model);
    void sliderSettled(int n);
    void sendPreview();

    QObject* view_;
    int model_ = 0;
    std::array<QRadioButton*, 4> models_{};
    std::array<QSlider*, 3> sliders_{};
    std::array<QLabel*, 3> names_{};
    std::array<QLabel*, 3> values_{};
    std::array<QLabel*, 3> minimums_{};
    std::array<QLabel*, 3> maximums_{};
};

}  // namespace pelora
