// The file list's context menu, built from the list's state. Every action
// carries its command identifier as data; the list carries them out.
#pragma once

#include <QMenu>
#include <memory>

namespace pelora {

struct ListMenuState {
    int selectedRows = 0;
    bool singleRowIsFolder = false;  // the one selected row is a folder
    int viewStyle = 4;
    int filter = -1;
    int sortColumn = 0;
    bool sortAscending = true;
    bool canPaste = true;  // the clipboard holds files
};

// Whether the view, filter or sort command `id` shows a check in that state.
[[nodiscard]] bool IsChecked(const ListMenuState& state, int id);

// With selected rows: the row commands; without: select, the view mode,
// filter and sort sub-menus with their checks, and paste.
[[nodiscard]] std::unique_ptr<QMenu> BuildListContextMenu(const ListMenuState& state,
                                                          QWidget* parent = nullptr);

// The command of an action of that menu; 0 for none.
[[nodiscard]] int CommandOf(const QAction* action);

}  // namespace pelora
