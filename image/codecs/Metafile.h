// Windows metafiles (code 10, with or without the placeable header) and
// enhanced metafiles (code 25), played by our own record interpreter onto a
// 24-bit picture. This unit links Qt Gui (for QPainter); the rest of the
// codec layer does not, so the codecs join the table through
// RegisterMetafileCodecs().
#pragma once

#include <cstdint>

#include "image/ImageRecord.h"

namespace pelora {

[[nodiscard]] int LoadWmf(const char* path, ImageRecord& image, int option);
[[nodiscard]] int LoadEmf(const char* path, ImageRecord& image, int option);

// Puts LoadWmf and LoadEmf into the codec table. A program without a Qt
// application of its own gets an offscreen QGuiApplication (for the fonts)
// when the first metafile is played, made on the thread that plays it.
void RegisterMetafileCodecs();

// Makes that offscreen application now. Qt wants its application object made
// on the main thread: a program without one that plays metafiles on worker
// threads calls this on its main thread before it starts them.
void PrepareMetafilePlayback();

// The reference screen the picture sizes come from: 96 dots per inch, the
// primary screen's size when a Qt application with a screen is running,
// else 1920 x 1080.
struct MetafileScreen {
    int32_t horzRes, vertRes;    // pixels
    int32_t horzSize, vertSize;  // millimetres
    int32_t logPixelsX, logPixelsY;
};
[[nodiscard]] MetafileScreen ReferenceScreen();

}  // namespace pelora
