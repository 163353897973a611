#include <gtest/gtest.h>

#include "image/FormatCode.h"

namespace pelora {
namespace {

TEST(FormatCode, EveryExtensionOfTheTable) {
    struct Row {
        const char* extension;
        uint16_t code;
    };
    for (const Row row : {
             Row{"bmp", 1},   Row{"dib", 1},  Row{"rle", 1},  Row{"gif", 2},  Row{"jpg", 3},
             Row{"jpeg", 3},  Row{"jpe", 3},  Row{"png", 4},  Row{"ico", 5},  Row{"tif", 6},
             Row{"tiff", 6},  Row{"tga", 7},  Row{"pcx", 8},  Row{"wbmp", 9}, Row{"wmf", 10},
             Row{"cur", 13},  Row{"psd", 14}, Row{"ras", 15}, Row{"sgi", 16}, Row{"jp2", 16},
             Row{"jbig", 17}, Row{"pcd", 19}, Row{"rla", 20}, Row{"ani", 22}, Row{"xpm", 23},
             Row{"xbm", 24},  Row{"emf", 25}, Row{"pix", 26}, Row{"pic", 27}, Row{"pnm", 28},
             Row{"pbm", 29},  Row{"pgm", 30}, Row{"ppm", 31}, Row{"swf", 32},
         }) {
        EXPECT_EQ(FormatFromExtension(row.extension), row.code) << row.extension;
    }
}

TEST(FormatCode, EdgeCasesOfTheLookup) {
    struct Row {
        const char* path;
        uint16_t code;
    };
    for (const Row row : {
             Row{"photo.JPG", 3},  // lower-cased before the lookup
             Row{"PHOTO.JPEG", 3},
             Row{"scan.TiFf", 6},
             Row{"archive.tar.gz", 0},  // "gz" has length 2
             Row{"noextension", 0},
             Row{"a.bmpx", 1},  // four letters fall back to their first three
             Row{"a.tifx", 6},
             Row{"a.jpgs", 3},
             Row{"a.jpx", 3},  // j, p and anything but the digit 2
             Row{"a.jp_", 3},
             Row{"a.jp2", 16},
             Row{"a.jpeg2", 0},  // five letters
             Row{"a.bm", 0},
             Row{"a.", 0},
             Row{"a.xyz", 0},
             Row{"a.wbm", 0},               // wbmp has no three-letter form
             Row{"/photos.bmp/readme", 0},  // the folder's dot gives "bmp/readme"
             Row{"/x.y/bmp", 0},            // "y/bmp" has length 5
             Row{"/x.a/b", 0},              // "a/b": three characters, no match
             Row{"dir.d/pic.png", 4},
         }) {
        EXPECT_EQ(FormatFromPath(row.path), row.code) << row.path;
    }
}

TEST(FormatCode, ExtensionIsEverythingAfterTheLastDot) {
    EXPECT_EQ(ExtensionOf("archive.tar.gz"), "gz");
    EXPECT_EQ(ExtensionOf("noextension"), "");
    EXPECT_EQ(ExtensionOf("/a.b/c"), "b/c");
    EXPECT_EQ(ExtensionOf("trailing."), "");
}

}  // namespace
}  // namespace pelora
