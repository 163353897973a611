// The print dialog's preview frame: the whole paper scaled into the frame,
// the margins as a dotted rectangle, header and footer text and the picture
// where the layout puts them.
#pragma once

#include <QFrame>
#include <QImage>
#include <functional>

#include "dialogs/PrintRules.h"

namespace pondel {

struct PreviewState {
    Paper paper;
    LayoutInput layout;  // margins, size mode, position, entered size, image pixels
    QString headerText, footerText;
    QFont headerFont, footerFont;  // point sizes stand for millimetres on the paper
    QColor headerColour, footerColour;
    int headerAlignment = 1, footerAlignment = 1;
};

class PrintPreview : public QFrame {
    Q_OBJECT
  public:
    explicit PrintPreview(QWidget* parent = nullptr);

    std::function<PreviewState()> state;
    void setPicture(QImage picture) { picture_ = std::move(picture); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

}  // namespace pondel
