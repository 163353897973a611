// The library's three entry points. Each builds its dialog, runs it modally
// and returns its end code: 1 (Print, OK, Start) or 2 (Cancel).
#include <QString>
#include <cstring>

#include "dialogs/PondelInterface.h"
#include "dialogs/PrintDialog.h"
#include "dialogs/RenameDialog.h"
#include "dialogs/SlideShowDialog.h"

#define PONDEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// The rename buffer the caller hands over holds at least this many bytes.
constexpr size_t kRenameBufferBytes = 260;
// The profile name is read up to this length (the settings key it names is
// short).
constexpr size_t kProfileNameBytes = 64;
}  // namespace

PONDEL_EXPORT int Print(QWidget* parent, pondel::PrintSettingsBlock* block,
                        const pondel::DibImage* image) {
    if (block == nullptr) return pondel::kEndCancel;
    pondel::PrintDialog dialog(block, image, parent);
    return dialog.run();
}

PONDEL_EXPORT int RenameFilePondel(char* name, QWidget* parent) {
    if (name == nullptr) return pondel::kEndCancel;
    pondel::RenameDialog dialog(name, kRenameBufferBytes, parent);
    const int code = dialog.run();
    if (code == pondel::kEndOk) std::strcpy(name, dialog.name());  // at most 256 bytes
    return code;
}

PONDEL_EXPORT int SlideShow(const char* profileName, QWidget* parent) {
    if (profileName == nullptr) return pondel::kEndCancel;
    const void* end = std::memchr(profileName, 0, kProfileNameBytes);
    const size_t length =
        end != nullptr ? static_cast<const char*>(end) - profileName : kProfileNameBytes;
    pondel::SlideShowDialog dialog(QString::fromUtf8(profileName, qsizetype(length)), parent);
    return dialog.run();
}
