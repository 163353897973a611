// The file list's rules without a window: row texts, the filter, caption
// colours, the persisted view settings and the context menu's entries.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QMenu>

#include "browser/FileItem.h"
#include "browser/FileListCommands.h"
#include "browser/FileListMenu.h"
#include "browser/FileListSettings.h"
#include "image/FormatCode.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

// Sizes are grouped in threes only for the last two separators, so 1234567890 becomes
// "1234,567,890 B"; a negative size gives empty text.
TEST(FileListRules, SizeTextGroupsAtMostTwoSeparators) {
    const struct {
        int64_t bytes;
        const char* text;
    } cases[] = {
        {-1, ""},  // folders and virtual items
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1,000 B"},
        {100000, "100,000 B"},
        {1234567, "1,234,567 B"},
        {1234567890, "1234,567,890 B"},
        {123456789012, "123456,789,012 B"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(FileListRules, ModifiedTextIsLocalTimeWithoutPadding) {
    const auto ms = [](int y, int mo, int d, int h, int mi) {
        // The times are built in local time, so the expected texts hold in any time zone.
        return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch();
    };
    // The month, day, hour and minute all appear without leading zeros.
    EXPECT_EQ(ModifiedText(ms(2005, 3, 7, 9, 5)).toStdString(), "2005-3-7 9:5");
    EXPECT_EQ(ModifiedText(ms(2010, 12, 31, 23, 59)).toStdString(), "2010-12-31 23:59");
    EXPECT_EQ(ModifiedText(0).toStdString(), "") << "virtual items have no date";
}

// Row builds a FileItem under /pictures/ with the given flags and lets MakeFileItem derive its
// kind from the name.
FileItem Row(const std::string& name, bool isFolder, bool hidden) {
    shell::ShellItem item;
    item.id = "/pictures/" + name;
    item.name = name;
    item.isFolder = isFolder;
    item.isHidden = hidden;
    return MakeFileItem(std::move(item));
}

TEST(FileListRules, KindAndFilter) {
    shell::ShellItem computer;
    computer.id = std::string(shell::kComputerId);
    computer.isFolder = true;
    // The computer's item is a folder, so its kind is the folder kind.
    EXPECT_EQ(MakeFileItem(computer).kind, kKindFolder);
    // An image's kind is its format code from the path, which is positive; any other file gets
    // kKindOther.
    EXPECT_EQ(Row("a.jpg", false, false).kind, FormatFromPath("a.jpg"));
    EXPECT_GT(Row("a.jpg", false, false).kind, 0);
    EXPECT_EQ(Row("notes.txt", false, false).kind, kKindOther);

    const struct {
        const char* name;
        bool isFolder, hidden;
        int filter;
        bool shown;
    } cases[] = {
        {"a.jpg", false, false, kFilterImages, true},
        {"a.jpg", false, false, kFilterFolders | kFilterOthers, false},
        {".a.jpg", false, true, kFilterImages, false},  // hidden needs bit 8 too
        {".a.jpg", false, true, kFilterHidden, false},  // and its kind's bit
        {".a.jpg", false, true, kFilterImages | kFilterHidden, true},
        {"sub", true, false, kFilterImages, false},
        {"sub", true, false, kFilterFolders, true},
        {".sub", true, true, kFilterFolders, false},
        {"notes.txt", false, false, kFilterOthers, true},
        {"notes.txt", false, false, kFilterImages, false},
        {".notes", false, true, -1, true},
    };
    // A filter of -1 has every bit set, so the hidden file without a recognised format still
    // shows; a hidden folder with only the folder bit does not.
    for (const auto& c : cases)
        EXPECT_EQ(PassesFilter(Row(c.name, c.isFolder, c.hidden), c.filter), c.shown)
            << c.name << " filter " << c.filter;
}

TEST(FileListRules, CaptionColourByKind) {
    const struct {
        int kind;
        QColor colour;
    } cases[] = {
        {1, {227, 227, 255}},  {9, {227, 227, 255}},     {2, {220, 235, 220}},
        {26, {217, 247, 227}}, {31, {235, 225, 159}},    {32, {185, 236, 101}},
        {11, Qt::white},       {kKindFolder, Qt::white}, {kKindOther, Qt::white},
    };
    // Folders, other files and some kinds such as 11 all fall back to white.
    for (const auto& c : cases)
        EXPECT_EQ(CaptionColour(c.kind), c.colour) << c.kind;
}

TEST(FileListRules, StyleCommands) {
    const int commands[] = {59409, 59411, 59408, 59410, 59412};
    for (int style = 0; style < 5; ++style) {
        // StyleCommand and StyleOfCommand are inverses over styles 0 to 4, and an id past the
        // table or style 5 both give -1.
        EXPECT_EQ(StyleCommand(style), commands[style]);
        EXPECT_EQ(StyleOfCommand(commands[style]), style);
    }
    EXPECT_EQ(StyleOfCommand(59413), -1);
    EXPECT_EQ(StyleCommand(5), -1);
}

using Values = std::vector<std::pair<const char*, int>>;  // "Section/key", value

// The scratch profile lives only for this call; each "Section/key" entry is split at the slash,
// written into the profile and then read back as one settings value.
FileListSettings ReadFrom(const Values& values) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    for (const auto& [path, value] : values) {
        const QStringList parts = QString::fromLatin1(path).split('/');
        settings.writeInt(parts[0], parts[1], value);
    }
    return FileListSettings::read(settings);
}

TEST(FileListRules, SettingsReadRules) {
    using Order = std::array<int, 4>;
    // When nothing is read, the defaults are: columns in order, widths of 150, sort by column 0
    // ascending, filter -1 and style 4.
    const Order defaultOrder{0, 1, 2, 3};
    const Order widths150{150, 150, 150, 150};
    const Values sortAndWidths{{"FileList/sortcol", 2}, {"FileList/sortAs", 0},
                               {"Layout/cw0", 80},      {"Layout/cw3", 90},
                               {"FileList/filter", 3},  {"FileList/style", 1}};
    // with adds extra keys to the shared sort, width, filter and style keys.
    const auto with = [&](Values more) {
        Values all = sortAndWidths;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const struct {
        const char* name;
        Values values;
        Order order, widths;
        int sortColumn;
        bool ascending;
        int filter, style;
    } cases[] = {
        {"nothing stored", {}, defaultOrder, widths150, 0, true, -1, 4},
        {"ct0 absent: sort and widths not read", sortAndWidths, defaultOrder, widths150, 0, true, 3,
         1},
        {"ct0 -1: the same", with({{"FileList/ct0", -1}, {"FileList/ct1", 0}}), defaultOrder,
         widths150, 0, true, 3, 1},
        {"ct0 present: everything read",
         with({{"FileList/ct0", 3}, {"FileList/ct1", 2}, {"FileList/ct2", 1}, {"FileList/ct3", 0}}),
         {3, 2, 1, 0},
         {80, 150, 150, 90},
         2,
         false,
         3,
         1},
        {"any non-zero sortAs is ascending",
         {{"FileList/ct0", 0}, {"FileList/sortAs", 7}},
         defaultOrder,
         widths150,
         0,
         true,
         -1,
         4},
        {"an order that is no permutation stays default",
         {{"FileList/ct0", 1}, {"FileList/ct1", 1}, {"Layout/cw1", 60}},
         defaultOrder,
         {150, 60, 150, 150},
         0,
         true,
         -1,
         4},
        {"out-of-range values keep their defaults",
         {{"FileList/ct0", 0},
          {"FileList/sortcol", 7},
          {"Layout/cw2", 0},
          {"Layout/cw1", -5},
          {"FileList/style", 9}},
         defaultOrder,
         widths150,
         0,
         true,
         -1,
         4},
    };
    for (const auto& c : cases) {
        const FileListSettings read = ReadFrom(c.values);
        EXPECT_EQ(read.columnOrder, c.order) << c.name;
        EXPECT_EQ(read.columnWidth, c.widths) << c.name;
        EXPECT_EQ(read.sortColumn, c.sortColumn) << c.name;
        EXPECT_EQ(read.sortAscending, c.ascending) << c.name;
        EXPECT_EQ(read.filter, c.filter) << c.name;
        EXPECT_EQ(read.viewStyle, c.style) << c.name;
    }
}

TEST(FileListRules, SettingsWriteReadsBackAndSortAsIsZeroOrOne) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    FileListSettings written;
    written.columnOrder = {2, 0, 3, 1};
    written.columnWidth = {70, 80, 90, 100};
    written.sortColumn = 3;
    written.sortAscending = false;
    written.filter = 6;
    written.viewStyle = 2;
    written.write(settings);
    // A false sortAscending is stored as 0.
    EXPECT_EQ(settings.readInt("FileList", "sortAs", -9), 0);
    // Reading the width under the lower-case section name still gives 100.
    EXPECT_EQ(settings.readInt("layout", "cw3", -9), 100);
    const FileListSettings read = FileListSettings::read(settings);
    EXPECT_EQ(read.columnOrder, written.columnOrder);
    EXPECT_EQ(read.columnWidth, written.columnWidth);
    EXPECT_EQ(read.sortColumn, 3);
    EXPECT_FALSE(read.sortAscending);
    EXPECT_EQ(read.filter, 6);
    EXPECT_EQ(read.viewStyle, 2);
}

// The menu as "title" lines, "-" for separators, "[x]" for checked, "(off)"
// for disabled, sub-menus indented.
std::vector<std::string> Lines(const QMenu& menu, const std::string& indent = "") {
    std::vector<std::string> lines;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            lines.push_back(indent + "-");
            continue;
        }
        std::string line = indent + action->text().toStdString();
        // The checked mark is written before the disabled mark, so an entry with both states reads
        // "[x] (off)".
        if (action->isChecked()) line += " [x]";
        if (!action->isEnabled()) line += " (off)";
        lines.push_back(line);
        // A sub-menu's lines follow its own entry, indented two more spaces at each level.
        if (action->menu())
            for (std::string& inner : Lines(*action->menu(), indent + "  "))
                lines.push_back(std::move(inner));
    }
    return lines;
}

TEST(FileListRules, ContextMenuWithSelectedRows) {
    using Lines_ = std::vector<std::string>;
    const Lines_ rowCommands = {
        "&Copy",       "Cu&t",    "&Paste", "-",           "C&opy To...",
        "&Move To...", "&Delete", "-",      "Select &All", "Select All &Files"};
    ListMenuState two;
    two.selectedRows = 2;
    // With two rows selected, the menu holds only the row commands, without Open or Rename.
    EXPECT_EQ(Lines(*BuildListContextMenu(two)), rowCommands);

    ListMenuState oneFile;
    oneFile.selectedRows = 1;
    Lines_ expected = {"&Open", "-"};
    expected.insert(expected.end(), rowCommands.begin(), rowCommands.end());
    // A single selected row adds Open at the top and a disabled Rename at the end.
    expected.insert(expected.end(), {"-", "&Rename (off)"});
    EXPECT_EQ(Lines(*BuildListContextMenu(oneFile)), expected);

    ListMenuState oneFolder = oneFile;
    oneFolder.singleRowIsFolder = true;
    // A single folder adds Search, with its separator, right after "&Open" and its separator.
    expected.insert(expected.begin() + 2, {"&Search", "-"});
    EXPECT_EQ(Lines(*BuildListContextMenu(oneFolder)), expected);

    // Every entry carries the command the list carries out.
    std::vector<int> ids;
    const std::unique_ptr<QMenu> menu = BuildListContextMenu(oneFolder);
    // Only top-level entries are collected, without separators, so there are 11 ids: Open, Search,
    // the seven row commands and Rename.
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) ids.push_back(CommandOf(action));
    EXPECT_EQ(ids, (std::vector<int>{57601, 57348, 57634, 57635, 57637, 32788, 32789, 32790, 57642,
                                     32859, 32795}));
}

TEST(FileListRules, ContextMenuWithoutSelectionChecksStyleFilterAndSort) {
    ListMenuState state;
    state.viewStyle = kStyleDetail;
    state.filter = kFilterImages | kFilterHidden;
    // Column 2 is the third sort key, so By Type is checked.
    state.sortColumn = 2;
    state.sortAscending = false;
    const std::vector<std::string> expected = {
        "Select &All",
        "Select All &Files",
        "-",
        "View &Mode",
        "  Large &Icon",
        "  &Small Icon",
        "  &List",
        "  &Detail [x]",
        "  T&humbnail",
        "&Filter",
        "  &Folders",
        "  &Image Files [x]",
        "  &Other Files",
        "  &Hidden Files [x]",
        "&Sort",
        "  By &Name",
        "  By &Size",
        "  By &Type [x]",
        "  By &Date",
        "  -",
        "  &Ascend",
        "  D&escend [x]",
        "-",
        "&Paste",
    };
    // With no selection, the menu offers selection, the style, filter and sort sub-menus, and
    // Paste, with checks that match the state's fields.
    EXPECT_EQ(Lines(*BuildListContextMenu(state)), expected);
}

}  // namespace
}  // namespace pelora
