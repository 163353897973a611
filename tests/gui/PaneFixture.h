// The file list pane offscreen over a scratch folder: two subfolders, three
// images (one hidden) and two other files, with its settings and thumbnails.
#pragma once

#include <QItemSelectionModel>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "browser/FileListCtrl.h"
#include "browser/RightBaseWnd.h"
#include "browser/ThumbStore.h"
#include "platform/Settings.h"
#include "tests/gui/FilePermissions.h"
#include "tests/gui/GuiTestSupport.h"
#include "tests/support/TestFiles.h"

namespace pelora::test {

inline const std::string kLatin1Name = "caf\xE9.txt";  // not UTF-8

inline void WriteFile(const std::filesystem::path& path, size_t bytes) {
    // The temporary stream is closed at the end of this statement, so the file holds exactly
    // `bytes` 'x' characters before the next call; the listing therefore sees known sizes, such as
    // 3000 for a.jpg and 5 for readme.txt.
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Stored settings: section, name, value.
using Values = std::vector<std::tuple<QString, QString, int>>;

// A folder of two subfolders, three images (one hidden) and two other files.
struct PaneFixture {
    // `settings` is built from `dir.file(...)` in the initializer list, which works only because
    // `dir` is declared before `settings` and so is constructed first; keep that member order.
    explicit PaneFixture(bool obeyPermissions = false, const Values& stored = {})
        : settings(QString::fromStdString(dir.file("profile.ini"))) {
        std::filesystem::create_directories(dir.path() / "pics" / "sub1");
        std::filesystem::create_directories(dir.path() / "pics" / "sub2");
        WriteFile(pics("a.jpg"), 3000);
        WriteFile(pics("b.png"), 1000);
        WriteFile(pics("c.bmp"), 2000);
        WriteFile(pics(".hidden.jpg"), 10);
        WriteFile(pics("notes.txt"), 999);
        WriteFile(pics("readme.txt"), 5);
        // Stored values are written before the pane is built, so the pane reads them when it is
        // constructed.
        for (const auto& [section, name, value] : stored)
            settings.writeInt(section, name, value);
        // The static call runs before any pane exists, so a filter left by an earlier fixture in
        // the same process does not carry into this one.
        FileListCtrl::setFilter(-1);
        // The permission object is made before the pane, so the pane's first listing already runs
        // under it.
        if (obeyPermissions) asAUser = std::make_unique<ObeyFilePermissions>();
        pane = std::make_unique<CRightBaseWnd>(thumbs, settings);
        pane->resize(600, 400);
        pane->show();
    }
    // The pane goes first, while the thumbs and settings it was built on still live, and the
    // permission object only after it; `dir` is destroyed last, so the scratch folder outlives
    // everything that uses it.
    ~PaneFixture() {
        pane.reset();
        asAUser.reset();
    }
    [[nodiscard]] std::string pics(const std::string& name = "") const {
        // An empty name gives the pics folder itself.
        return name.empty() ? dir.file("pics") : dir.file("pics/" + name);
    }
    FileListCtrl& list() const { return *pane->list(); }
    FileListModel& model() const { return list().model(); }
    // Shows the folder and waits for its rows.
    [[nodiscard]] bool show(const std::string& id) {
        pane->showFolder(id);
        return landed();
    }
    [[nodiscard]] bool landed() {
        // Holds until the list reports that it is no longer listing, so the rows read afterwards
        // are the finished listing.
        return WaitUntil([&] { return !list().listing(); });
    }
    [[nodiscard]] std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (int row = 0; row < model().count(); ++row)
            names.push_back(model().row(row).item.name);
        return names;
    }
    [[nodiscard]] QString cell(int row, int column) const {
        return model().data(model().index(row, column), Qt::DisplayRole).toString();
    }
    void select(const std::vector<int>& rows) {
        QItemSelection selection;
        for (int row : rows)
            selection.select(model().index(row, 0), model().index(row, 3));
        list().selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    ScratchDir dir;
    Settings settings;
    ThumbStore thumbs;
    std::unique_ptr<ObeyFilePermissions> asAUser;
    std::unique_ptr<CRightBaseWnd> pane;
};

}  // namespace pelora::test
