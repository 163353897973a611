// The Capture commands of the viewer: the screen, a dragged area, a window
// or an area of given size grabbed through libCapture.so beside the
// program, saved at once as the next numbered file of the capture folder
// and shown in the viewer.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/OwnedRecord.h"

class QWidget;

namespace pelora {

class Settings;

enum class CaptureMode { Screen, Select, Object, DefiniteArea };

// The formats of the capture files, by their position in the Capture
// Options dialog's list.
struct CaptureFormat {
    const char* text;
    uint16_t formatCode;
    const char* extension;
};
[[nodiscard]] const std::vector<CaptureFormat>& CaptureFormats();
// The list position of a stored format code; a code not in the list gives 0.
[[nodiscard]] int CaptureFormatPosition(int formatCode);
// The format code stored for a list position; 0 and unknown positions give 3.
[[nodiscard]] int CaptureFormatCode(int position);
// The file extension of a format code (".bmp"); a code not in the list gives ".jpg".
[[nodiscard]] const char* CaptureExtension(int formatCode);

// The capture folder when none is stored: "Capture/" in the program's data folder.
[[nodiscard]] QString DefaultCaptureFolder();

// The numbers of the capture files: 0 at start, one more before each capture.
class CaptureCounter {
  public:
    int next() { return ++value_; }
    [[nodiscard]] int value() const { return value_; }

  private:
    int value_ = 0;
};
// The one counter of this run.
[[nodiscard]] CaptureCounter& ProcessCaptureCounter();

// `location` + "capture" + number + the extension of `formatCode`.
[[nodiscard]] std::string CaptureFileName(const std::string& location, int number, int formatCode);

// The captured picture as a record: header size 40, no compression, the
// depth of the picture (1 and 8 bits with their colours, 24, else 32),
// Complete, format code 1, one image. False when memory runs out.
[[nodiscard]] bool RecordFromCapture(const QImage& picture, OwnedRecord& out);

// Converts `image` as the capture format needs (JPEG and PIX to 24 bits;
// TIFF and PCX to 24 unless 1, 4, 8 or 24; SGI's colour masks) and writes
// it to `path` with the format's options, making the folder when it is
// missing. Returns the save's result code.
[[nodiscard]] int SaveCapture(ImageRecord& image, const std::string& path, int formatCode);

struct CaptureOutcome {
    int result = -1;   // save result; -1 when nothing was saved
    std::string path;  // the capture file
};
// Stores `picture` as the next numbered file of the folder and format that
// `settings` name ("Capture": "location", "imgFmt").
[[nodiscard]] CaptureOutcome StoreCapture(const QImage& picture, const Settings& settings,
                                          CaptureCounter& counter);

// What one call of the library gave.
enum class CaptureStatus {
    Taken,        // a picture
    Cancelled,    // nothing captured
    Unavailable,  // the screen cannot be read in this session
    Missing,      // no library or no entry
};
struct CaptureCall {
    CaptureStatus status = CaptureStatus::Missing;
    std::unique_ptr<QImage> picture;
};
// Loads `folder`/libCapture.so, calls the entry of `mode` with `window`
// (for DefiniteArea after `askSize` confirmed a width and height) and
// frees the library.
[[nodiscard]] CaptureCall CallCapture(const QString& folder, CaptureMode mode, QWidget* window,
                                      const std::function<bool(int& width, int& height)>& askSize);

// The message shown when the screen cannot be read.
inline constexpr const char* kCaptureUnavailableText = "Cannot capture the screen in this session.";

struct CaptureTarget {
    QWidget* window;  // the viewer frame: hidden while capturing, parent of the dialogs
    Settings& settings;
    std::function<void(const std::string& path)> show;     // opens the capture file
    std::function<void(QWidget*, const QString&)> notify;  // tells the user what failed
    std::function<bool(QWidget*, int&, int&)> askSize;     // the width and height dialog
    CaptureCounter* counter = nullptr;                     // null: the one of this run
};
// A Capture command from start to end: grab, store, show; failures told.
CaptureOutcome RunCapture(const CaptureTarget& target, CaptureMode mode,
                          const QString& pluginFolder);

}  // namespace pelora
