/*
 * Turns search hits into file-list rows and feeds them to the list's model. beginResults clears
 * the model, and addResults converts each batch through MakeSearchItem and appends it in one call.
 * removeRows drops rows by index, and the list is built with one column past kColumnPath.
 */
#include "browser/SearchListCtrl.h"

#include <QFile>

namespace pelora {

FileItem MakeSearchItem(const FoundEntry& entry) {
    shell::ShellItem item;
    item.id = entry.path;
    const size_t slash = entry.path.rfind('/');
    // The name is what follows the last slash, so "/home/a/b.txt" gives "b.txt"; a path without a
    // slash is its own name.
    item.name = slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
    item.displayName = QFile::decodeName(QByteArray::fromStdString(item.name));
    item.isFolder = entry.isFolder;
    // A leading dot marks the row hidden, so "/a/.cache" is hidden.
    item.isHidden = !item.name.empty() && item.name[0] == '.';
    item.icon = entry.isFolder ? shell::ItemIcon::Folder : shell::ItemIcon::File;
    item.typeName = shell::TypeNameOf(item.name, entry.isFolder);
    item.size = entry.isFolder ? -1 : entry.size;
    item.modified = entry.modified;
    return MakeFileItem(std::move(item));
}

SearchListCtrl::SearchListCtrl(QWidget* parent) : FileListCtrl(parent, kColumnPath + 1) {
    setObjectName("SearchList");
}

void SearchListCtrl::beginResults() {
    model().clear();
}

void SearchListCtrl::addResults(const std::vector<FoundEntry>& found) {
    std::vector<FileItem> rows;
    rows.reserve(found.size());
    for (const FoundEntry& entry : found)
        rows.push_back(MakeSearchItem(entry));
    model().appendRows(std::move(rows));
}

void SearchListCtrl::removeRows(const std::vector<int>& rows) {
    model().removeRowsAt(rows);
}

}  // namespace pelora
