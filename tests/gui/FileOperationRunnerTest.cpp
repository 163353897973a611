// The window side of the file operations offscreen: the worker, the
// progress dialog and its Cancel, the conflict question, failures, undo,
// and the two dialogs.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <filesystem>

#include "platform/ConflictDialog.h"
#include "platform/FileOperationRunner.h"
#include "tests/gui/FileOpTestSupport.h"
#include "tests/support/TestFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using test::NamesBelow;
using test::ReadText;
using test::WriteText;

// A runner over a window, with src/a.txt, b.txt, c.txt and dst/b.txt.
struct RunnerFixture {
    // The runner is built over the window, so window has to be declared before runner, since
    // members are constructed in declaration order; dir comes first so the constructor body can
    // create files in it.
    RunnerFixture() : runner(&window) {
        fs::create_directories(dir.file("src"));
        fs::create_directories(dir.file("dst"));
        for (const char* name : {"a", "b", "c"})
            WriteText(dir.file("src/") + name + ".txt", std::string("new ") + name);
        WriteText(dir.file("dst/b.txt"), "old b");
        // This connection is made before any QSignalSpy, so lastRequest and lastReport are already
        // updated when a spy's wait returns.
        QObject::connect(&runner, &FileOperation::finished,
                         [this](const FileOpRequest& request, const FileOpReport& report) {
                             lastRequest = request;
                             lastReport = report;
                         });
        // Notices are collected as "title: reason" instead of being shown, so the tests can check
        // their text.
        runner.setFailureNotice([this](const QString& title, const QString& reason) {
            notices.push_back(title + ": " + reason);
        });
    }
    // Pairs src/X with dst/X in the order a, b, c; because the fixture writes dst/b.txt, b.txt is
    // the only conflict.
    [[nodiscard]] FileOpRequest copyAll(FileOpKind kind = FileOpKind::Copy) const {
        FileOpRequest request{kind, {}, {}};
        for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
            request.sources.push_back(dir.file("src/") + name);
            request.targets.push_back(dir.file("dst/") + name);
        }
        return request;
    }
    // Starts `request` and waits for finished().
    bool run(const FileOpRequest& request) {
        // The spy is created before start, so a finished signal that comes quickly is still
        // caught.
        QSignalSpy finished(&runner, &FileOperation::finished);
        if (!runner.start(request)) return false;
        // When start refuses, for example while another operation is running, this returns false
        // without waiting; otherwise it waits up to ten seconds.
        return finished.wait(10000);
    }

    test::ScratchDir dir;
    QWidget window;
    FileOperation runner;
    FileOpRequest lastRequest;
    FileOpReport lastReport;
    std::vector<QString> notices;
};

TEST(FileOperationRunner, AFastOperationFinishesWithoutAProgressDialog) {
    RunnerFixture f;
    // With dst/b.txt gone nothing conflicts, so no conflict asker is needed.
    fs::remove(f.dir.file("dst/b.txt"));  // no conflict
    QSignalSpy undoChanged(&f.runner, &FileOperation::undoChanged);
    ASSERT_TRUE(f.run(f.copyAll(FileOpKind::Move)));
    EXPECT_EQ(f.lastReport.outcome, FileOpOutcome::Done) << f.lastReport.reason;
    EXPECT_EQ(f.lastReport.created.size(), 3u);
    // A move reports each source as removed, in request order, which is the same list as a copy
    // request's sources.
    EXPECT_EQ(f.lastReport.removed, f.copyAll().sources);
    EXPECT_EQ(f.lastRequest.kind, FileOpKind::Move);
    // An operation this quick finishes without ever creating the progress dialog.
    EXPECT_EQ(f.runner.progressDialog(), nullptr);
    EXPECT_FALSE(f.runner.busy());
    // The finished operation emits undoChanged exactly once.
    EXPECT_EQ(undoChanged.count(), 1);
    ASSERT_TRUE(f.runner.canUndo());
    EXPECT_EQ(f.runner.undoText(), "Undo Move");

    QSignalSpy finished(&f.runner, &FileOperation::finished);
    ASSERT_TRUE(f.runner.startUndo());
    // canUndo is cleared as soon as the undo starts, before it finishes, so the same step can't be
    // started twice.
    EXPECT_FALSE(f.runner.canUndo());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(f.lastRequest.isUndo);
    EXPECT_EQ(f.lastReport.outcome, FileOpOutcome::Done) << f.lastReport.reason;
    EXPECT_EQ(ReadText(f.dir.file("src/a.txt")), "new a");
    EXPECT_TRUE(NamesBelow(f.dir.file("dst")).empty());
    EXPECT_FALSE(f.runner.canUndo());
    // With nothing left to undo, startUndo refuses.
    EXPECT_FALSE(f.runner.startUndo());
    EXPECT_TRUE(f.notices.empty());

    // A copy can be undone until a permanent delete follows it.
    ASSERT_TRUE(f.run(f.copyAll()));
    EXPECT_EQ(f.runner.undoText(), "Undo Copy");
    // The permanent delete of dst/a.txt drops the copy's undo, because that file can't be brought
    // back.
    ASSERT_TRUE(f.run({FileOpKind::Delete, {f.dir.file("dst/a.txt")}, {}}));
    EXPECT_EQ(f.lastReport.removed, std::vector<std::string>{f.dir.file("dst/a.txt")});
    EXPECT_FALSE(f.runner.canUndo());
}

TEST(FileOperationRunner, TheConflictIsAskedOnTheWindowThread) {
    RunnerFixture f;
    std::vector<std::string> asked;
    bool onWindowThread = false;
    // Only dst/b.txt conflicts, so this is asked once; it records which thread it runs on, and the
    // test expects that to be the application's thread.
    f.runner.setConflictAsker([&](const std::string& source, const std::string& target) {
        asked.push_back(target);
        onWindowThread = QThread::currentThread() == qApp->thread();
        return ConflictAnswer{ConflictChoice::KeepBoth, false};
    });
    ASSERT_TRUE(f.run(f.copyAll()));
    EXPECT_EQ(asked, std::vector<std::string>{f.dir.file("dst/b.txt")});
    EXPECT_TRUE(onWindowThread);
    EXPECT_EQ(f.lastReport.outcome, FileOpOutcome::Done);
    // KeepBoth puts the new b under the first free name, "b (2).txt", and created keeps the
    // request order.
    EXPECT_EQ(f.lastReport.created,
              (std::vector<std::string>{f.dir.file("dst/a.txt"), f.dir.file("dst/b (2).txt"),
                                        f.dir.file("dst/c.txt")}));
    EXPECT_EQ(ReadText(f.dir.file("dst/b.txt")), "old b");
    EXPECT_EQ(ReadText(f.dir.file("dst/b (2).txt")), "new b");
}

// Cancel set through the runner while the worker waits at the second file:
// the first stays copied, nothing else is written, no temporary file remains.
TEST(FileOperationRunner, CancelStopsBetweenFiles) {
    RunnerFixture f;
    // Starts as true, so the later check proves that the inner start really ran and refused.
    bool startedAgain = true;
    f.runner.setConflictAsker([&](const std::string&, const std::string&) {
        // This is called while the first operation is waiting for this answer, so start has to
        // refuse a second operation.
        startedAgain = f.runner.start(f.copyAll());
        // The cancel is set before Replace is returned, so b.txt is not replaced and c.txt is
        // never reached.
        f.runner.cancel();
        return ConflictAnswer{ConflictChoice::Replace, false};
    });
    ASSERT_TRUE(f.run(f.copyAll()));
    EXPECT_FALSE(startedAgain);  // one operation at a time
    EXPECT_EQ(f.lastReport.outcome, FileOpOutcome::Aborted);
    // Only a.txt, copied before the question, counts as created.
    EXPECT_EQ(f.lastReport.created, std::vector<std::string>{f.dir.file("dst/a.txt")});
    // The listing holds only the new a.txt and the old b.txt, so no temporary file is left behind.
    EXPECT_EQ(NamesBelow(f.dir.file("dst")), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(ReadText(f.dir.file("dst/b.txt")), "old b");
    EXPECT_TRUE(f.notices.empty());  // a cancel is no failure
    // The part that was done, the copy of a.txt, can still be undone.
    EXPECT_EQ(f.runner.undoText(), "Undo Copy");
}

// While the question is open the operation goes on past half a second: the
// progress dialog comes up, and its Cancel ends the operation.
TEST(FileOperationRunner, ASlowOperationShowsProgressThatCancels) {
    RunnerFixture f;
    bool shown = false;
    f.runner.setConflictAsker([&](const std::string&, const std::string&) {
        // Waits up to five seconds, processing events, for the runner to show its progress dialog
        // while the question is still open.
        shown = QTest::qWaitFor(
            [&] { return f.runner.progressDialog() && f.runner.progressDialog()->isVisible(); },
            5000);
        if (shown) {
            // The dialog's first QPushButton child is taken as its Cancel button.
            auto* cancel = f.runner.progressDialog()->findChild<QPushButton*>();
            EXPECT_NE(cancel, nullptr);
            if (cancel) QTest::mouseClick(cancel, Qt::LeftButton);
        }
        // The Replace answer comes after the cancel, so b.txt keeps its old text and c.txt is
        // never written.
        return ConflictAnswer{ConflictChoice::Replace, false};
    });
    ASSERT_TRUE(f.run(f.copyAll()));
    EXPECT_TRUE(shown);
    EXPECT_EQ(f.lastReport.outcome, FileOpOutcome::Aborted);
    EXPECT_EQ(ReadText(f.dir.file("dst/b.txt")), "old b");
    EXPECT_FALSE(fs::exists(f.dir.file("dst/c.txt")));
    // The dialog is gone once the operation has finished.
    EXPECT_EQ(f.runner.progressDialog(), nullptr);
}

TEST(FileOperationRunner, AFailureIsToldWithItsReason) {
    RunnerFixture f;
    // The source doesn't exist, so the copy fails at its first and only item.
    FileOpRequest request{FileOpKind::Copy, {f.dir.file("src/gone.txt")}, {f.dir.file("dst/x")}};
    ASSERT_TRUE(f.run(request));
    EXPECT_EQ(f.lastReport.outcome, FileOpOutcome::Failed);
    ASSERT_EQ(f.notices.size(), 1u);
    // The notice puts the operation's title before a reason that names the source file, the
    // target's folder and the system's error text.
    EXPECT_EQ(f.notices[0],
              QString("Copy: Could not copy gone.txt to %1: No such file or directory")
                  .arg(QString::fromStdString(f.dir.file("dst"))));
    // Nothing was copied, so nothing is offered for undo.
    EXPECT_FALSE(f.runner.canUndo());
}

TEST(FileOperationRunner, TheConflictDialogAnswersEachWay) {
    test::ScratchDir dir;
    WriteText(dir.file("a.jpg"), "new");
    fs::create_directories(dir.file("dst"));
    WriteText(dir.file("dst/a.jpg"), "old one");
    // Each case clicks one button, in some cases after ticking the for-all box first.
    const struct {
        ConflictChoice button;
        bool forAll;
    } cases[] = {{ConflictChoice::Replace, false},
                 {ConflictChoice::Skip, true},
                 {ConflictChoice::KeepBoth, true},
                 {ConflictChoice::Cancel, true}};
    for (const auto& c : cases) {
        ConflictDialog dialog(nullptr, dir.file("a.jpg"), dir.file("dst/a.jpg"));
        dialog.show();
        // Pressing Space on the check box toggles it on.
        if (c.forAll) QTest::keyClick(dialog.forAllBox(), Qt::Key_Space);
        QTest::mouseClick(dialog.button(c.button), Qt::LeftButton);
        // Whichever button is clicked closes the dialog.
        EXPECT_FALSE(dialog.isVisible());
        const ConflictAnswer answer = dialog.answer();
        EXPECT_EQ(answer.choice, c.button);
        // A ticked for-all box is dropped from a Cancel answer.
        EXPECT_EQ(answer.forAll, c.forAll && c.button != ConflictChoice::Cancel);
    }
    // ConflictQuestion builds the dialog's text from the two paths.
    const QString question = ConflictQuestion(dir.file("a.jpg"), dir.file("dst/a.jpg"));
    EXPECT_TRUE(question.startsWith(
        QString("A file named 'a.jpg' already exists in '%1'.").arg(dir.file("dst").c_str())))
        << question.toStdString();
    // The sizes are read from the files: "old one" is 7 bytes and "new" is 3.
    EXPECT_TRUE(question.contains("Existing: 7 bytes")) << question.toStdString();
    EXPECT_TRUE(question.contains("New: 3 bytes")) << question.toStdString();
}

TEST(FileOperationRunner, DeleteQuestions) {
    const std::vector<std::string> one{"/x/a.jpg"}, three{"/x/a", "/x/b", "/x/c"};
    EXPECT_EQ(DeleteQuestion(one, false), "Move 'a.jpg' to the Trash?");
    EXPECT_EQ(DeleteQuestion(three, false), "Move 3 items to the Trash?");
    EXPECT_EQ(DeleteQuestion(one, true),
              "Permanently delete 'a.jpg'?\n\nIt will not go to the Trash and cannot be restored.");
    EXPECT_EQ(DeleteQuestion(three, true),
              "Permanently delete 3 items?\n\nThey will not go to the Trash and cannot be "
              "restored.");

    // The box itself: Yes goes, and a permanent delete's default is No.
    for (const bool permanently : {false, true}) {
        QString text;
        bool defaultIsNo = false;
        // ConfirmDelete runs a modal box and blocks, so this zero-delay timer fires inside the
        // box's event loop, where it reads the box and presses Yes.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            // Checks whether the box's default button is its No button.
            defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
            box->button(QMessageBox::Yes)->click();
        });
        EXPECT_TRUE(ConfirmDelete(nullptr, three, permanently));
        EXPECT_EQ(text, DeleteQuestion(three, permanently));
        EXPECT_EQ(defaultIsNo, permanently);
    }
    // An empty list of paths is not confirmed.
    EXPECT_FALSE(ConfirmDelete(nullptr, {}, false));
}

}  // namespace
}  // namespace pelora
