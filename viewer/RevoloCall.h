// The call into libRevolo.so, the rotate and flip dialog that lies beside
// the program: loaded by name for one call and freed right after.
#pragma once

#include <QString>
#include <cstdint>

#include "image/ImageRecord.h"

class QWidget;

namespace pelora {

// The flag bits Revolo returns in its low byte.
enum RevoloFlag : int {
    kRevoloRotate = 1,   // by `angle` degrees clockwise, filling with `colour`
    kRevoloMirror = 2,   // left to right
    kRevoloFlip = 4,     // top to bottom
    kRevoloReplace = 8,  // the result replaces the file
};

struct RevoloAnswer {
    bool called = false;  // false: the library or its entry is missing
    int flags = 0;        // 0: cancelled
    int angle = 0;
    uint32_t colour = 0;  // red in the low byte, then green, then blue
};

// Where the program looks for the library (ProgramFolder()).

// Loads `folder`/libRevolo.so, calls Revolo with the record (which it leaves
// as it is), the angle and colour to fill in and `parent`, and frees it.
[[nodiscard]] RevoloAnswer CallRevolo(const QString& folder, const ImageRecord& image,
                                      QWidget* parent);

}  // namespace pelora
