/*
 * Checks the viewer's text helpers: the byte count with comma groups, the six status-bar panes and
 * the window title for a shown picture, the open dialog's filter turned into Qt name filters, and
 * the path taken from the command line.
 */
#include "viewer/StatusText.h"

#include <gtest/gtest.h>

#include <QDir>

#include "browser/FolderImageList.h"
#include "viewer/ImageView.h"

namespace pelora {
namespace {

// Commas group thousands from the right, but only two are placed, so 1234567890 keeps its first
// four digits together.
TEST(StatusText, FileSizeHasAtMostTwoCommas) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 Bytes"},
        {999, "999 Bytes"},
        {1234, "1,234 Bytes"},
        {123456, "123,456 Bytes"},
        {1234567, "1,234,567 Bytes"},
        {1234567890, "1234,567,890 Bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FileSizeText(bytes), text) << bytes;
}

TEST(StatusText, PanesOfALoadedPicture) {
    FolderImageList list;
    ShownPicture shown;
    shown.path = "/nowhere/a.bmp";
    shown.loaded = true;
    shown.sourceWidth = 640;
    shown.sourceHeight = 480;
    shown.bitCount = 24;
    shown.loadSeconds = 0.0421f;
    // The zoom of 50 becomes the fifth pane, "50%". An empty list gives "0/0".
    auto panes = StatusPaneTexts(list, shown, 50);
    EXPECT_EQ(panes[0], "0/0 image files");
    EXPECT_EQ(panes[1], "/nowhere/a.bmp");
    EXPECT_EQ(panes[2], "") << "size left open when the file cannot be read";
    EXPECT_EQ(panes[3], "640x480x24 bits");
    EXPECT_EQ(panes[4], "50%");
    EXPECT_EQ(panes[5], "loaded:0.042s");
    EXPECT_EQ(ViewerTitle(shown.path), "Pelora Viewer 2.0 - /nowhere/a.bmp");
}

TEST(StatusText, OpenFilterBecomesQtNameFilters) {
    // Each filter becomes its label followed by its patterns in parentheses, separated by spaces.
    QStringList filters = QtNameFilters(kOpenFilter);
    ASSERT_EQ(filters.size(), 23);
    EXPECT_TRUE(filters[0].startsWith("All Support Files (*.*) (*.bmp *.dib *.rle *.jpg"));
    EXPECT_EQ(filters[1], "BMP(*.bmp;*.dib;*.rle) (*.bmp *.dib *.rle)");
    EXPECT_EQ(filters.last(), "PCT (*.pct) (*.pct)");
}

TEST(StatusText, CommandLinePathQuotedOrNot) {
    // Quotes are stripped, loose arguments are joined by spaces, dots are resolved, relative paths
    // are made absolute from the current folder, a trailing slash is dropped and bytes are kept.
    // No argument gives an empty path.
    EXPECT_EQ(CommandLinePath({"pelora", "\"/pics/a b.jpg\""}), "/pics/a b.jpg");
    EXPECT_EQ(CommandLinePath({"pelora", "/pics/a", "b.jpg"}), "/pics/a b.jpg");
    EXPECT_EQ(CommandLinePath({"pelora", "/pics/./x/../a.jpg"}), "/pics/a.jpg");
    EXPECT_EQ(CommandLinePath({"pelora", "rel.bmp"}),
              QDir::current().absoluteFilePath("rel.bmp").toStdString());
    EXPECT_EQ(CommandLinePath({"pelora", "/pics/"}), "/pics");
    EXPECT_EQ(CommandLinePath({"pelora", "/old/caf\xe9.bmp"}), "/old/caf\xe9.bmp") << "bytes kept";
    EXPECT_EQ(CommandLinePath({"pelora"}), "");
}

}  // namespace
}  // namespace pelora
