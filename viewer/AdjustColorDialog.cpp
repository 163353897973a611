/*
 * Builds a row of four model radio buttons and a grid of three labelled sliders, and turns every
 * settled change into a preview sent to the view. Choosing a model renames the sliders, sets their
 * ranges from kModels, zeroes them and sends one preview. A slider settles when a drag is released
 * or on each key or groove step, copying its value into its value label. sendPreview reads the
 * values back from those labels, so the view, like value(), gets the last settled value, never a
 * position mid-drag.
 */
#include "viewer/AdjustColorDialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace pelora {
namespace {

struct ModelSpec {
    const char* names[3];
    int ranges[3];  // each slider runs from -range to range
};

// Indexed by the model id the button group reports, 0 to 3, in the same order as the radio
// buttons.
constexpr ModelSpec kModels[4] = {
    {{"R", "G", "B"}, {255, 255, 255}},
    {{"C", "M", "Y"}, {255, 255, 255}},
    {{"H", "S", "I"}, {180, 275, 422}},
    {{"H", "L", "S"}, {180, 100, 100}},
};

}  // namespace

CAdjustColorDlg::CAdjustColorDlg(QObject* view, QWidget* parent) : QDialog(parent), view_(view) {
    setWindowTitle("Adjust Color");
    setObjectName("AdjustColorDialog");
    auto* layout = new QVBoxLayout(this);
    auto* modelRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const char* modelTexts[4] = {"&RGB", "&CMYK", "HS&I", "H&LS"};
    for (int m = 0; m < 4; ++m) {
        models_[size_t(m)] = new QRadioButton(modelTexts[m], this);
        models_[size_t(m)]->setObjectName(QString("model%1").arg(m));
        group->addButton(models_[size_t(m)], m);
        modelRow->addWidget(models_[size_t(m)]);
    }
    models_[0]->setChecked(true);
    layout->addLayout(modelRow);

    auto* grid = new QGridLayout;
    for (int n = 0; n < 3; ++n) {
        const size_t i = size_t(n);
        names_[i] = new QLabel(kModels[0].names[n], this);
        sliders_[i] = new QSlider(Qt::Horizontal, this);
        sliders_[i]->setObjectName(QString("slider%1").arg(n));
        // The starting range and labels match the RGB row of kModels, the model checked at
        // construction.
        sliders_[i]->setRange(-255, 255);
        sliders_[i]->setSingleStep(1);
        sliders_[i]->setPageStep(4);
        sliders_[i]->setMinimumWidth(255);
        values_[i] = new QLabel("0", this);
        values_[i]->setObjectName(QString("value%1").arg(n));
        values_[i]->setMinimumWidth(32);
        minimums_[i] = new QLabel("-255", this);
        minimums_[i]->setObjectName(QString("minimum%1").arg(n));
        maximums_[i] = new QLabel("255", this);
        maximums_[i]->setObjectName(QString("maximum%1").arg(n));
        grid->addWidget(names_[i], 2 * n, 0);
        grid->addWidget(sliders_[i], 2 * n, 1, 1, 2);
        grid->addWidget(values_[i], 2 * n, 3);
        grid->addWidget(minimums_[i], 2 * n + 1, 1, Qt::AlignLeft);
        grid->addWidget(maximums_[i], 2 * n + 1, 2, Qt::AlignRight);
        // A drag previews when the slider is let go; keys and clicks on the
        // groove move it in steps, each previewed at once.
        connect(sliders_[i], &QSlider::sliderReleased, this, [this, n] { sliderSettled(n); });
        connect(sliders_[i], &QSlider::valueChanged, this, [this, n] {
            // valueChanged also fires during a drag; those calls are ignored here, and the release
            // handler above sends the one preview.
            if (!sliders_[size_t(n)]->isSliderDown()) sliderSettled(n);
        });
    }
    layout->addLayout(grid);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // idClicked fires for a click on any model button, including the one already checked, so each
    // such click resets the sliders.
    connect(group, &QButtonGroup::idClicked, this, &CAdjustColorDlg::chooseModel);
}

int CAdjustColorDlg::value(int slider) const {
    // Parses the label, not the slider, so a slider being dragged still reports its last settled
    // value.
    return values_[size_t(slider)]->text().toInt();
}

void CAdjustColorDlg::chooseModel(int model) {
    // Ids outside 0 to 3 change nothing.
    if (model < 0 || model > 3) return;
    model_ = model;
    const ModelSpec& spec = kModels[model];
    for (size_t i = 0; i < 3; ++i) {
        // Signals are blocked while the range and value change, so the reset does not call
        // sliderSettled up to three times; the one sendPreview below covers all three sliders.
        QSignalBlocker quiet(sliders_[i]);
        names_[i]->setText(spec.names[i]);
        sliders_[i]->setRange(-spec.ranges[i], spec.ranges[i]);
        sliders_[i]->setValue(0);
        values_[i]->setText("0");
        minimums_[i]->setText(QString::number(-spec.ranges[i]));
        maximums_[i]->setText(QString::number(spec.ranges[i]));
    }
    sendPreview();
}

void CAdjustColorDlg::sliderSettled(int n) {
    values_[size_t(n)]->setText(QString::number(sliders_[size_t(n)]->value()));
    sendPreview();
}

void CAdjustColorDlg::sendPreview() {
    if (view_ == nullptr) return;
    // Each value is cut to 16 bits: model 2 with -5, 10, 0 packs to wParam 0x0002FFFB and lParam
    // 0x000A0000. sendEvent delivers it to the view before returning.
    AdjustPreviewEvent event = AdjustPreviewEvent::Pack(model_, value(0), value(1), value(2));
    QCoreApplication::sendEvent(view_, &event);
}

}  // namespace pelora
