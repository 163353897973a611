/*
 * Builds the picker's entries: the standard folders, the computer entry, the drive folders
 * indented below it, and Browse last. It turns the selected entry into the ';'-separated folder
 * string that a search walks. The drive folders come later from a FolderLister started in the
 * constructor, and onListed inserts them once, right below the computer entry. Each lookup by id
 * stops before browseIndex(), so Browse is never matched. lastChosen_ holds the entry to restore
 * when the Browse dialog is cancelled.
 */
#include "browser/FolderPickerCombo.h"

#include <QFileDialog>
#include <QKeyEvent>

#include "controls/IndentDelegate.h"
#include "platform/FilePath.h"

namespace pelora {
namespace {

constexpr int kIndentPixels = 16;

std::string WithoutTrailingSlash(std::string path) {
    // The size check keeps "/" itself; "/data//" becomes "/data".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::string PickerFolderString(const std::string& id,
                               const std::vector<std::string>& driveFolders) {
    if (id != shell::kComputerId)
        return shell::IsVirtual(id) ? std::string() : WithoutTrailingSlash(id);
    std::string joined;
    for (const std::string& folder : driveFolders) {
        if (!joined.empty()) joined += ';';
        // Example: drive folders "/" and "/mnt/usb/" give "/;/mnt/usb".
        joined += WithoutTrailingSlash(folder);
    }
    return joined;
}

FolderPickerCombo::FolderPickerCombo(QWidget* parent) : QComboBox(parent) {
    setItemDelegate(new IndentDelegate(FolderPickerCombo::IndentRole, kIndentPixels, this));
    setIconSize({16, 16});
    setFocusPolicy(Qt::StrongFocus);
    addItem(QStringLiteral("Browse..."));
    const std::vector<shell::StandardFolder> standard = shell::StandardFolders();
    for (const shell::StandardFolder& folder : standard) {
        // Home is left out. A path that is already present gets no second entry. Each insert at
        // browseIndex() lands just before Browse, so the order of StandardFolders is kept.
        if (folder.icon == shell::ItemIcon::Home || indexOf(folder.path) >= 0) continue;
        addEntry(browseIndex(), folder.path, shell::DisplayNameOf(folder.path),
                 shell::IconOf(folder.icon), 0);
    }
    const std::string computer(shell::kComputerId);
    addEntry(browseIndex(), computer, shell::DisplayNameOf(computer),
             shell::IconOf(shell::ItemIcon::Computer), 0);
    // Browse started at index 0 and moved down with each insert, so index 0 is now the first entry
    // that was added.
    setCurrentIndex(0);

    connect(&lister_, &FolderLister::listed, this, &FolderPickerCombo::onListed);
    connect(this, &QComboBox::activated, this, &FolderPickerCombo::onActivated);
    // The drive list may touch slow mounts: its folders come from the worker.
    lister_.request({FolderListRequest::Kind::List, computer, {}});
    browseDialog_ = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Select a directory..."),
                                                 QString(), QFileDialog::ShowDirsOnly);
    };
}

void FolderPickerCombo::addEntry(int at, const std::string& id, const QString& text,
                                 const QIcon& icon, int indent) {
    insertItem(at, icon, text);
    // IndentRole is read by the IndentDelegate for drawing, and by folderString to tell drive
    // folders (indent 1) from the rest.
    setItemData(at, QByteArray::fromStdString(id), IdRole);
    setItemData(at, indent, IndentRole);
    setItemData(at, DisplayPath(id), Qt::ToolTipRole);
}

int FolderPickerCombo::indexOf(const std::string& id) const {
    for (int i = 0; i < browseIndex(); ++i)
        if (itemData(i, IdRole).toByteArray().toStdString() == id) return i;
    return -1;
}

std::string FolderPickerCombo::selectedId() const {
    const int index = currentIndex();
    // No selection (-1) and the Browse entry both give an empty id.
    if (index < 0 || index >= browseIndex()) return {};
    return itemData(index, IdRole).toByteArray().toStdString();
}

std::string FolderPickerCombo::folderString() const {
    std::vector<std::string> drives;
    for (int i = 0; i < browseIndex(); ++i)
        if (itemData(i, IndentRole).toInt() > 0)
            drives.push_back(itemData(i, IdRole).toByteArray().toStdString());
    if (drives.empty()) drives.push_back("/");  // the drive list has not come yet
    return PickerFolderString(selectedId(), drives);
}

void FolderPickerCombo::selectFolder(const std::string& id) {
    std::string target = id;
    if (target == shell::kDesktopId) {
        const std::vector<shell::StandardFolder> standard = shell::StandardFolders();
        // When several standard folders carry the Desktop icon, the last one wins.
        for (const shell::StandardFolder& folder : standard)
            if (folder.icon == shell::ItemIcon::DesktopFolder) target = folder.path;
    } else if (!shell::IsVirtual(target)) {
        target = shell::NormalizePath(target);
    }
    if (target.empty()) return;
    int index = indexOf(target);
    if (index < 0) {
        // A virtual id with no entry is not added. A new file-system folder goes just above
        // Browse, with its path as text.
        if (shell::IsVirtual(target)) return;
        index = browseIndex();
        addEntry(index, target, DisplayPath(target), shell::IconOf(shell::ItemIcon::Folder), 0);
    }
    setCurrentIndex(index);
    // Recorded so that a later cancelled Browse comes back to this entry.
    lastChosen_ = index;
}

void FolderPickerCombo::onListed(const FolderListRequest&, const shell::ShellListing& listing) {
    // Only the first listing is used, so the drive entries are inserted once.
    if (drivesListed_) return;
    drivesListed_ = true;
    const std::string selected = selectedId();
    // The computer entry is always added in the constructor, so insertion starts just below it.
    int at = indexOf(std::string(shell::kComputerId)) + 1;
    for (const shell::ShellItem& item : listing.items) {
        if (shell::IsVirtual(item.id)) continue;
        // A folder picked before the list came has an entry of its own: the
        // drive list's takes its place.
        if (const int own = indexOf(item.id); own >= at) removeItem(own);
        addEntry(at++, item.id, item.displayName, shell::IconOfItem(item), 1);
    }
    if (!selected.empty()) {
        // Selected again by id, because the inserts and removals shifted indices; an earlier pick
        // may now match the drive list's entry.
        setCurrentIndex(indexOf(selected));
        lastChosen_ = currentIndex();
    }
}

void FolderPickerCombo::onActivated(int index) {
    if (index != browseIndex()) {
        lastChosen_ = index;
        return;
    }
    // With no dialog set, the choice counts as cancelled.
    const QString chosen = browseDialog_ ? browseDialog_(this) : QString();
    if (chosen.isEmpty()) {
        setCurrentIndex(lastChosen_);  // cancelled: the selection stays
        return;
    }
    selectFolder(PathBytes(chosen));
}

void FolderPickerCombo::keyPressEvent(QKeyEvent* event) {
    // The base class is not called, so the combo never changes its selection by key and the key
    // goes on to the parent.
    event->ignore();
}

}  // namespace pelora
