// A capture library for the tests: each entry gives a fixed answer, so
// that the program's side of every outcome runs without a screen.
#include <QImage>
#include <QWidget>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int status = 1;
QImage* Picture(int width, int height) {
    status = 0;
    auto* picture = new QImage(width, height, QImage::Format_RGB32);
    picture->fill(qRgb(51, 102, 153));
    return picture;
}
}  // namespace

FAKE_EXPORT QImage* CapScreen(QWidget*) {
    status = 2;  // the screen cannot be read
    return nullptr;
}
FAKE_EXPORT QImage* CapObject(QWidget*) {
    status = 1;
    return nullptr;
}
FAKE_EXPORT QImage* CapSelect(QWidget*) {
    return Picture(6, 4);
}
FAKE_EXPORT QImage* CapDefiniteArea(QWidget*, int width, int height) {
    return Picture(width, height);
}
FAKE_EXPORT int CapStatus() {
    return status;
}
