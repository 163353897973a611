// The address box above the file list: an editable drop-down whose entries
// are the top of the namespace (the desktop, its folders, the drives under
// the drive list) plus the chain of folders down to the folder shown. Its
// edit field shows the shown folder and takes a typed path. Choosing an
// entry, or typing a folder and pressing Enter, asks the browser to go there.
#pragma once

#include <QComboBox>
#include <string>
#include <vector>

#include "browser/FolderLister.h"

namespace pelora {

class FolderAddressBox : public QComboBox {
    Q_OBJECT
  public:
    struct Entry {
        std::string id;
        QString name;
        shell::ItemIcon icon = shell::ItemIcon::Folder;
        int level = 0;  // indentation
    };

    explicit FolderAddressBox(QWidget* parent = nullptr);
    ~FolderAddressBox() override;

    // Rebuilds the entries for the folder now shown and shows it in the edit field.
    void showFolder(const std::string& id);

    [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
    [[nodiscard]] const std::string& shownFolder() const { return shown_; }
    // The desktop's folders and the drives have been listed.
    [[nodiscard]] bool ready() const { return desktopListed_ && drivesListed_; }
    // A typed text is being checked.
    [[nodiscard]] bool checkingTypedText() const { return !typedId_.empty(); }

  signals:
    void navigateRequested(const std::string& id);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onListed(const FolderListRequest& request, const shell::ShellListing& listing);
    void rebuildBase();
    void rebuild();
    void submitTypedText();

    FolderLister lister_;
    std::vector<shell::ShellItem> desktopItems_, drives_;
    bool desktopListed_ = false, drivesListed_ = false;
    std::vector<Entry> base_;     // built once the listings are in
    std::vector<Entry> entries_;  // the base entries and the chain to the shown folder
    std::string shown_;
    QString shownText_;    // what the edit field was given for the shown folder
    std::string typedId_;  // the typed folder being checked, empty when none
};

}  // namespace pelora
