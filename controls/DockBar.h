// A dockable control bar: docks on any side of its main window, can float,
// and tells its child whether it lies horizontally (top, bottom) or
// vertically (left, right). Its title bar stands at the side of a
// horizontal bar, so the bar's thickness is its child's.
#pragma once

#include <QDockWidget>

namespace pelora {

class CDockBar : public QDockWidget {
    Q_OBJECT
  public:
    CDockBar(const QString& title, QWidget* parent = nullptr);

    [[nodiscard]] Qt::Orientation orientation() const { return orientation_; }

  signals:
    void orientationChanged(Qt::Orientation orientation);
    // The user closed the bar with its own button.
    void closedByUser();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void setOrientation(Qt::Orientation orientation);

    Qt::Orientation orientation_ = Qt::Horizontal;
};

}  // namespace pelora
