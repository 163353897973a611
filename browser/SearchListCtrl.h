// SearchListCtrl: the search results. A file list with a fifth column, Path,
// whose rows come from a search as it goes: each batch is appended without
// moving the view, so a user scrolling through the results stays where he is.
#pragma once

#include <vector>

#include "browser/FileListCtrl.h"
#include "browser/FileSearch.h"

namespace pelora {

// A result row: kind -1 for a folder, else the format code of the name's
// extension; size, type, time and path as the folder list shows them.
[[nodiscard]] FileItem MakeSearchItem(const FoundEntry& entry);

class SearchListCtrl : public FileListCtrl {
    Q_OBJECT
  public:
    explicit SearchListCtrl(QWidget* parent = nullptr);

    // A search begins: the rows go.
    void beginResults();
    // Rows for what the search found, after those there are.
    void addResults(const std::vector<FoundEntry>& found);
    // After a successful Move To or Delete: those rows go.
    void removeRows(const std::vector<int>& rows);
};

}  // namespace pelora
