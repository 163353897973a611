// A status-bar pane for long texts such as paths: it takes the room it is
// given and shows the text elided in the middle, so that the start of the
// path and the file name stay readable; the whole text is its tooltip.
#pragma once

#include <QLabel>

namespace pelora {

class CElidedLabel : public QLabel {
  public:
    explicit CElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    [[nodiscard]] const QString& fullText() const { return fullText_; }
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void elide();

    QString fullText_;
};

}  // namespace pelora
