// CPreviewWnd: the preview pane below the folder tree. It shows the selected
// image once the preview lands; until then it keeps its place in the layout.
#pragma once

#include <QWidget>

namespace pelora {

class CPreviewWnd : public QWidget {
  public:
    explicit CPreviewWnd(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pelora
