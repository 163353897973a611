// The capture dialogs: Capture Options (auto save, the capture folder with
// Browse, the file format) and the width and height of a Definite Area
// capture.
#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace pelora {

class Settings;

class CCaptureOptionsDlg : public QDialog {
    Q_OBJECT
  public:
    // The chosen folder, or empty when the user cancels.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;

    // Reads "autoSave", "imgFmt" and "location" of section "Capture".
    explicit CCaptureOptionsDlg(Settings& settings, QWidget* parent = nullptr);

    // Browse asks through `chooser` (tests put in their own).
    void setFolderChooser(FolderChooser chooser) { chooser_ = std::move(chooser); }
    // Browse: the chosen folder, ending in '/', becomes the location.
    void browse();
    // OK writes the three values.
    void accept() override;

    // The folder dialog titled "Select a directory...", folders only.
    [[nodiscard]] static FolderChooser StandardFolderChooser();

  private:
    void autoSaveToggled(bool on);

    Settings& settings_;
    QCheckBox* autoSave_;
    QLineEdit* location_;
    QPushButton* browse_;
    QComboBox* format_;
    FolderChooser chooser_ = StandardFolderChooser();
};

// "Specify the width and height": two whole numbers from 0 to 10000, 32 at
// the start; OK refuses anything else with the range message.
class CCaptureSizeDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CCaptureSizeDlg(QWidget* parent = nullptr);

    [[nodiscard]] int width() const;
    [[nodiscard]] int height() const;
    void done(int result) override;

  private:
    QLineEdit* width_;
    QLineEdit* height_;
};

// Shows CCaptureSizeDlg; true with the values when confirmed with OK.
[[nodiscard]] bool AskCaptureSize(QWidget* parent, int& width, int& height);

}  // namespace pelora
