// The viewer's Rename and Slide Set through libpondel.so, offscreen: names
// that are refused, a rename that would replace a file, the list, document
// and title after a rename, and the slide-show values the program reads.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <vector>

#include "browser/FolderImageList.h"
#include "dialogs/PondelInterface.h"
#include "tests/gui/EditTestSupport.h"
#include "viewer/PondelCalls.h"
#include "viewer/SlideShow.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using test::EditFixture;
using test::OnNextModal;

// Types `name` into the Rename File dialog and presses Return.
void TypeNewName(const QString& name) {
    // The handler has to be queued before the command, because the command runs the dialog modally
    // and blocks until it closes.
    OnNextModal([name](QDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("name");
        if (edit == nullptr) {
            ADD_FAILURE() << "no name edit";
            // Rejecting still closes the dialog, so the blocked command returns and the test
            // cannot hang.
            return dialog->reject();
        }
        // Ctrl+A selects the shown name, so the typed keys replace it instead of being appended.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, name);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
}

TEST(RenameInFolder, RefusesNamesThatLeaveTheFolderAndNeverReplaces) {
    test::ScratchDir dir;
    test::WriteSolidBmp(dir.file("a.bmp"), 4, 4, 0xFF0000);
    test::WriteSolidBmp(dir.file("b.bmp"), 4, 4, 0x0000FF);
    const std::vector<uint8_t> bytesOfB = test::ReadBytes(dir.file("b.bmp"));
    struct Case {
        std::string name;
        const char* messagePart;
    };
    // Each refused name is paired with a part of the message that must explain the refusal.
    for (const Case& c : std::vector<Case>{{"", "Enter a file name"},
                                           {".", "is not a file name"},
                                           {"..", "is not a file name"},
                                           {"../a.bmp", "cannot contain"},
                                           {"sub/a.bmp", "cannot contain"},
                                           {"b.bmp", "already exists"}}) {
        const RenameResult result = RenameInFolder(dir.file("a.bmp"), c.name);
        EXPECT_FALSE(result.renamed) << c.name;
        EXPECT_TRUE(result.message.contains(c.messagePart))
            << c.name << ": " << result.message.toStdString();
        // On refusal the result keeps the old path, so a caller can go on showing the same file.
        EXPECT_EQ(result.path, dir.file("a.bmp"));
        EXPECT_TRUE(fs::exists(dir.file("a.bmp"))) << c.name;
    }
    // b.bmp's bytes are unchanged, which shows the "already exists" case never wrote over it.
    EXPECT_EQ(test::ReadBytes(dir.file("b.bmp")), bytesOfB);

    // Renaming to the same name is neither done nor reported: no message at all.
    const RenameResult same = RenameInFolder(dir.file("a.bmp"), "a.bmp");
    EXPECT_FALSE(same.renamed);
    EXPECT_TRUE(same.message.isEmpty());

    // A name with a space is accepted.
    const RenameResult done = RenameInFolder(dir.file("a.bmp"), "c d.bmp");
    EXPECT_TRUE(done.renamed) << done.message.toStdString();
    EXPECT_EQ(done.path, dir.file("c d.bmp"));
    EXPECT_TRUE(fs::exists(dir.file("c d.bmp")));
    EXPECT_FALSE(fs::exists(dir.file("a.bmp")));
}

TEST(RenameCommand, RenamesTheShownFileAndShowsTheNewName) {
    EditFixture f;
    test::WriteSolidBmp(f.dir.file("a.bmp"), 8, 8, 0xFF0000);
    test::WriteSolidBmp(f.dir.file("b.bmp"), 8, 8, 0x00FF00);
    ASSERT_TRUE(f.open(f.dir.file("a.bmp")));
    // The position is recorded so the test can show the renamed file keeps its place in the list.
    const int position = f.frame.imageList().position();

    TypeNewName("sunset.bmp");
    // Renames through the dialog that TypeNewName answers above.
    RenameCommand(f.target, PELORA_PONDEL_DIR);
    const std::string renamed = f.dir.file("sunset.bmp");
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_FALSE(fs::exists(f.dir.file("a.bmp")));
    EXPECT_EQ(f.frame.imageList().currentPath(), renamed);
    EXPECT_EQ(f.frame.imageList().position(), position);
    EXPECT_EQ(f.frame.document().path(), renamed);
    EXPECT_TRUE(f.frame.windowTitle().endsWith("sunset.bmp"))
        << f.frame.windowTitle().toStdString();
    EXPECT_TRUE(f.frame.view()->shown().loaded);

    // A name taken by another file: refused with the reason, nothing moves.
    QString told;
    OnNextModal([&](QDialog* dialog) {
        // This handler is queued from inside the rename dialog's handler, so it waits for the
        // message box that opens after Return.
        OnNextModal([&](QDialog* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box)) told = message->text();
            box->reject();
        });
        auto* edit = dialog->findChild<QLineEdit*>("name");
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "b.bmp");
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    // The refusal box opens from within this command; the handlers above close both dialogs.
    RenameCommand(f.target, PELORA_PONDEL_DIR);
    EXPECT_TRUE(told.contains("already exists")) << told.toStdString();
    EXPECT_TRUE(fs::exists(renamed));
    EXPECT_EQ(f.frame.imageList().currentPath(), renamed);

    // Without the library the command does nothing.
    RenameCommand(f.target, QString::fromStdString(f.dir.file("nowhere")));
    EXPECT_EQ(f.frame.imageList().currentPath(), renamed);
}

TEST(SlideSet, TheProgramReadsWhatTheDialogWrote) {
    Settings settings;  // the user's profile, as the program reads it
    settings.writeInt("ViewFr", "slideStyle", 1);
    settings.writeInt("ViewFr", "slideDelay", 5000);
    // Flushed so the library, which reads the store on its own, sees these values.
    settings.sync();
    // Style starts at 1, so choosing "effect" below is a visible change.
    ASSERT_EQ(SlideShowSettings::read(settings).style, 1);

    OnNextModal([](QDialog* dialog) {
        dialog->findChild<QRadioButton*>("effect")->click();
        dialog->findChild<QRadioButton*>("reverse")->click();
        dialog->findChild<QPushButton*>("start")->click();
    });
    EXPECT_EQ(AskSlideSettings(PELORA_PONDEL_DIR, nullptr), pondel::kEndOk);
    // Reread after the library wrote to the same profile.
    settings.sync();
    const SlideShowSettings read = SlideShowSettings::read(settings);
    EXPECT_EQ(read.style, DISPLAY_EFFECT);
    EXPECT_EQ(read.sequence, SLIDE_REVERSE);
    // The delay was never touched in the dialog, so the stored 5000 survives.
    EXPECT_EQ(read.delay, 5000);
    EXPECT_TRUE(read.fullScreen);
    EXPECT_FALSE(read.repeat);  // the dialog's value, written by Start

    // Without the library the call returns 0 and opens no dialog.
    EXPECT_EQ(AskSlideSettings(QString::fromStdString("/nonexistent"), nullptr), 0);
}

}  // namespace
}  // namespace pelora
