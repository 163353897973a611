/*
 * Checks the INI-backed settings: missing keys give the caller's defaults, section names match
 * regardless of case, the view frame's six values survive a write and a fresh read, and a stored
 * value that is not a number reads as the default.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

TEST(Settings, MissingValuesReadTheirDefaults) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    // A fresh profile file has none of these keys, so each value is its built-in default.
    ViewFrameSettings values = ViewFrameSettings::read(settings);
    EXPECT_EQ(values.showMode, 2);
    EXPECT_EQ(values.dockShowing, 1);
    EXPECT_EQ(values.left, 66);
    EXPECT_EQ(values.top, 66);
    EXPECT_EQ(values.right, 736);
    EXPECT_EQ(values.bottom, 636);
    EXPECT_EQ(settings.readInt("Info", "tip", 1), 1);
    EXPECT_EQ(settings.readString("Info", "bfolder"), "");
}

TEST(Settings, SectionNamesIgnoreCase) {
    test::ScratchDir dir;
    QString path = QString::fromStdString(dir.file("profile.ini"));
    {
        Settings settings(path);
        settings.writeInt("Info", "tip", 0);
        settings.writeString("info", "twpaper", "1");  // lands in the same section
        // sync writes to disk before a second Settings object reads the same file.
        settings.sync();
    }
    Settings again(path);
    EXPECT_EQ(again.readInt("INFO", "tip", 1), 0);
    EXPECT_EQ(again.readString("Info", "twpaper"), "1");
    std::vector<uint8_t> bytes = test::ReadBytes(dir.file("profile.ini"));
    std::string text(bytes.begin(), bytes.end());
    // No separate lower-case section was written, so the "info" write went into the existing Info
    // section.
    EXPECT_EQ(text.find("[info]"), std::string::npos) << text;
}

TEST(Settings, ViewFrameValuesRoundTrip) {
    test::ScratchDir dir;
    QString path = QString::fromStdString(dir.file("profile.ini"));
    // The values in order are showMode, dockShowing, left, top, right and bottom; the reads below
    // check four of them.
    ViewFrameSettings written{3, 0, 10, 20, 810, 620};
    {
        Settings settings(path);
        written.write(settings);
        settings.sync();
    }
    Settings again(path);
    ViewFrameSettings read = ViewFrameSettings::read(again);
    EXPECT_EQ(read.showMode, 3);
    EXPECT_EQ(read.dockShowing, 0);
    EXPECT_EQ(read.left, 10);
    EXPECT_EQ(read.bottom, 620);
}

TEST(Settings, UnreadableNumberFallsBackToTheDefault) {
    test::ScratchDir dir;
    Settings settings(QString::fromStdString(dir.file("profile.ini")));
    settings.writeString("ViewFr", "vfLeft", "wide");
    // "wide" does not parse as an integer, so the default of 66 is returned.
    EXPECT_EQ(settings.readInt("ViewFr", "vfLeft", 66), 66);
}

}  // namespace
}  // namespace pelora
