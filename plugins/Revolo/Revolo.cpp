// The entry point the program calls: the record in (read only: its first
// bytes are a bitmap information header), the angle and the fill colour
// (red in the low byte, then green, then blue) out, and the flags returned.
#include <QWidget>
#include <cstdint>
#include <cstring>

#include "RevoloDialog.h"

extern "C" __attribute__((visibility("default"))) int Revolo(const void* record, int* angle,
                                                             uint32_t* colour, QWidget* parent) {
    if (angle == nullptr || colour == nullptr) return 0;
    int32_t size[2] = {0, 0};  // biWidth, biHeight after the 4-byte biSize
    if (record != nullptr) std::memcpy(size, static_cast<const uint8_t*>(record) + 4, sizeof size);
    const uint32_t packed = *colour;
    revolo::RevoloDialog dialog(size[0], size[1] < 0 ? -size[1] : size[1],
                                QColor(packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF),
                                parent);
    if (dialog.exec() != QDialog::Accepted) return 0;
    *angle = dialog.angle();
    const QColor fill = dialog.fill();
    *colour = uint32_t(fill.red()) | uint32_t(fill.green()) << 8 | uint32_t(fill.blue()) << 16;
    return dialog.flags() & 0xFF;
}
