// "Rename File": one edit with the file name. The object keeps its own
// 256-byte copy of the name; the caller's buffer is written only on OK.
#pragma once

#include "dialogs/PondelDialog.h"
#include "dialogs/TextBuffer.h"

class QLineEdit;

namespace pondel {

class RenameDialog : public PondelDialog {
    Q_OBJECT
  public:
    // `name`: the caller's zero-terminated name (read up to `capacity` bytes).
    RenameDialog(const char* name, size_t capacity, QWidget* parent);

    // The edited name, zero-terminated, at most kTextBytes with the zero.
    [[nodiscard]] const char* name() const { return name_; }

  protected:
    void init() override;
    void command(int control, int code) override;

  private:
    char name_[kTextBytes] = {};
    QLineEdit* edit_ = nullptr;
};

}  // namespace pondel
