// Helpers of the user-interface tests: a QApplication on the offscreen
// platform (set by the test's environment), solid BMP fixtures written by our
// own BMP saver, and waiting for the event loop.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace pelora::test {

// Writes a width x height 24-bit BMP of one colour (0xRRGGBB).
void WriteSolidBmp(const std::string& path, int width, int height, uint32_t rgb);

// Runs the event loop until `done` holds or `milliseconds` passed.
[[nodiscard]] bool WaitUntil(const std::function<bool()>& done, int milliseconds = 5000);
// Runs the event loop for `milliseconds`.
void Pause(int milliseconds);

// Drags over and drops onto a widget as the window system would send them:
// an enter before the first move, a leave or a drop at the end.
struct DragTo {
    QWidget* target;
    std::unique_ptr<QMimeData> data;
    Qt::KeyboardModifiers keys = Qt::NoModifier;
    bool inside = false;

    Qt::DropAction moveTo(QPoint at) {
        if (!inside) {
            QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                                  keys);
            QApplication::sendEvent(target, &enter);
            inside = true;
        }
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(target, &move);
        return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    bool dropAt(QPoint at) {
        moveTo(at);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, keys);
        QApplication::sendEvent(target, &drop);
        inside = false;
        return drop.isAccepted();
    }
    void leave() {
        QDragLeaveEvent event;
        QApplication::sendEvent(target, &event);
        inside = false;
    }
};

// Calls `act` on the next modal dialog to open other than `except` (from
// inside that dialog's exec).
inline void OnNextModal(std::function<void(QDialog*)> act, QWidget* except = nullptr) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act, except] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == except || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

}  // namespace pelora::test
