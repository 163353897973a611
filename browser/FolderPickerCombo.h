// The search form's folder picker: the user's Documents folder, the
// Desktop, the drive list ("Computer") with the folders in it indented one
// level, and last "Browse...", which asks for any folder. Keyboard input is
// ignored; the mouse picks.
#pragma once

#include <QComboBox>
#include <functional>
#include <string>
#include <vector>

#include "browser/FolderLister.h"

namespace pelora {

// The folders a picker entry searches: its path without a trailing slash, or
// for the drive list the folders in it joined by ';'.
[[nodiscard]] std::string PickerFolderString(const std::string& id,
                                             const std::vector<std::string>& driveFolders);

class FolderPickerCombo : public QComboBox {
    Q_OBJECT
  public:
    enum Role { IdRole = Qt::UserRole + 1, IndentRole };

    explicit FolderPickerCombo(QWidget* parent = nullptr);

    // Selects the entry of a folder, adding one (with its path as text)
    // when there is none. The virtual desktop picks the Desktop folder.
    void selectFolder(const std::string& id);
    [[nodiscard]] std::string selectedId() const;
    // What a search of the selected entry walks, ';'-separated.
    [[nodiscard]] std::string folderString() const;
    [[nodiscard]] int browseIndex() const { return count() - 1; }
    // The entries directly inside the drive list have come.
    [[nodiscard]] bool drivesListed() const { return drivesListed_; }

    // What "Browse..." asks the user: a folder, or an empty text for cancel.
    // A folder dialog unless a test gives its own.
    void setBrowseDialog(std::function<QString(QWidget* parent)> dialog) {
        browseDialog_ = std::move(dialog);
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void addEntry(int at, const std::string& id, const QString& text, const QIcon& icon,
                  int indent);
    [[nodiscard]] int indexOf(const std::string& id) const;
    void onListed(const FolderListRequest& request, const shell::ShellListing& listing);
    void onActivated(int index);

    FolderLister lister_;
    std::function<QString(QWidget*)> browseDialog_;
    int lastChosen_ = 0;  // the entry to go back to when Browse is cancelled
    bool drivesListed_ = false;
};

}  // namespace pelora
