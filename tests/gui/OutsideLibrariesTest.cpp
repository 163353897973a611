// Tip of the Day (libtip.so) and File Associations (libMavrel.so), called
// through the real libraries where the build puts them, offscreen. Each test
// gets its own profile, data and config folders, so xdg-mime writes into
// them and nothing of the user's changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/OutsideLibrary.h"
#include "tests/support/TestFiles.h"

namespace pelora::test {
namespace {

using ShowTipEntry = int (*)(const char* folder, QWidget* parent, int showAtStart);
using FileAssociateEntry = void (*)(const char* folder, QWidget* parent);

// Calls `act` on the next modal dialog to open (from inside its exec).
void OnNextModal(std::function<void(QDialog*)> act) {
    // The library's call blocks inside the dialog's exec, so the timer fires from that dialog's
    // event loop. It checks every 5 ms for a visible modal dialog, then stops and deletes itself
    // before running `act` once.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// A profile, a data folder and a config folder of the test's own.
class OutsideLibraryTest : public ::testing::Test {
  protected:
    // Native user-scope QSettings files and the XDG config and data folders all point into this
    // test's scratch folder.
    void SetUp() override {
        QDir().mkpath(path("config"));
        QDir().mkpath(path("data"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path("config"));
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        // xdg-mime then keeps to its generic files in those folders.
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
        qunsetenv("KDE_FULL_SESSION");
        qunsetenv("GNOME_DESKTOP_SESSION_ID");
    }
    // A name inside the scratch folder. Passing "" gives the folder that is handed to the library
    // as its tip folder.
    [[nodiscard]] QString path(const char* name) const {
        return QString::fromStdString(scratch.file(name));
    }
    // ASSERT_TRUE returns only from this helper, so the test itself goes on after a failed open.
    void writeTips(const char* text) const {
        QFile file(path("tips.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    ScratchDir scratch;
};

// Opens Tip of the Day on `folder`; `act` runs in the dialog; the flag returned.
int ShowTip(const QString& folder, int showAtStart, std::function<void(QDialog*)> act) {
    // Loads "tip" from PELORA_PLUGIN_DIR. A missing entry fails the check and returns -1 instead
    // of calling through a null pointer.
    OutsideLibrary library("tip", PELORA_PLUGIN_DIR);
    auto call = library.entry<ShowTipEntry>("ShowTip");
    EXPECT_NE(call, nullptr);
    if (call == nullptr) return -1;
    // Armed before the call, because the call does not return until the dialog closes.
    OnNextModal(std::move(act));
    // The folder is passed in the local file-name encoding.
    const QByteArray bytes = QFile::encodeName(folder);
    return call(bytes.constData(), nullptr, showAtStart);
}

QString TipText(QDialog* dialog) {
    return dialog->findChild<QLabel*>("tipText")->text();
}

TEST_F(OutsideLibraryTest, TipsGoOnWhereTheLastDialogStoppedAndWrap) {
    // Lines starting with # are comments and blank lines separate tips. A tip's lines are trimmed
    // and joined by a space, so "First tip,\n  two lines." reads "First tip, two lines.".
    writeTips("# comment\nFirst tip,\n  two lines.\n\n\n\nSecond tip.\n\nThird tip.\n");
    QStringList seen;
    ShowTip(path(""), 1, [&](QDialog* dialog) {
        auto* next = dialog->findChild<QPushButton*>("nextTip");
        // Three clicks over three tips wrap back to the first.
        for (int i = 0; i < 3; ++i) {
            seen << TipText(dialog);
            next->click();
        }
        seen << TipText(dialog);
        dialog->findChild<QPushButton*>("close")->click();
    });
    EXPECT_EQ(seen, QStringList({"First tip, two lines.", "Second tip.", "Third tip.",
                                 "First tip, two lines."}));
    // The earlier dialog ended on the first tip, so this one starts at the tip after it.
    ShowTip(path(""), 1, [&](QDialog* dialog) {
        EXPECT_EQ(TipText(dialog), "Second tip.");
        dialog->reject();
    });
}

TEST_F(OutsideLibraryTest, TipReturnsTheShowAtStartBox) {
    writeTips("Only tip.\n");
    struct Case {
        int in;
        bool click;
        int out;
    };
    // The flag returned is the box's final state. It opens checked when `in` is 1 and each click
    // flips it, so 1 with a click returns 0 and 0 with a click returns 1.
    for (const Case c :
         {Case{1, false, 1}, Case{1, true, 0}, Case{0, true, 1}, Case{0, false, 0}}) {
        bool checkedOnOpen = false;
        const int flag = ShowTip(path(""), c.in, [&](QDialog* dialog) {
            auto* box = dialog->findChild<QCheckBox*>("showAtStart");
            checkedOnOpen = box->isChecked();
            if (c.click) box->click();
            dialog->reject();  // Escape or the window's close keeps the box too
        });
        EXPECT_EQ(checkedOnOpen, c.in != 0) << c.in;
        EXPECT_EQ(flag, c.out) << c.in << " " << c.click;
    }
}

TEST_F(OutsideLibraryTest, WithoutTipsTheDialogSaysSoAndStillReturnsTheFlag) {
    struct Case {
        const char* what;
        const char* tips;  // null: no file
    };
    for (const Case c : {Case{"missing", nullptr}, Case{"empty", ""},
                         Case{"only comments and blank lines", "# a\n\n   \n# b\n"}}) {
        // Removes the file first, so each case starts without the previous case's tips.
        QFile::remove(path("tips.txt"));
        if (c.tips != nullptr) writeTips(c.tips);
        QString text;
        bool nextEnabled = true;
        const int flag = ShowTip(path(""), 1, [&](QDialog* dialog) {
            text = TipText(dialog);
            nextEnabled = dialog->findChild<QPushButton*>("nextTip")->isEnabled();
            dialog->findChild<QPushButton*>("close")->click();
        });
        EXPECT_TRUE(text.startsWith("No tips are available"))
            << c.what << ": " << text.toStdString();
        EXPECT_FALSE(nextEnabled) << c.what;
        // Even with nothing to show, the flag passed in comes back unchanged.
        EXPECT_EQ(flag, 1) << c.what;
    }
}

// Runs File Associations on `folder`; `act` runs in the dialog.
void FileAssociate(const QString& folder, std::function<void(QDialog*)> act) {
    // ASSERT_NE returns from this helper only, and it stops the call through a null entry.
    OutsideLibrary library("Mavrel", PELORA_PLUGIN_DIR);
    auto call = library.entry<FileAssociateEntry>("FileAssociate");
    ASSERT_NE(call, nullptr);
    OnNextModal(std::move(act));
    const QByteArray bytes = QFile::encodeName(folder);
    call(bytes.constData(), nullptr);
}

// What xdg-mime answers as the default application of `type`.
QString DefaultFor(const char* type) {
    // Asks xdg-mime, which reads the XDG folders that SetUp set, and waits up to 30 s. Output is
    // trimmed, so a failed query gives an empty string.
    QProcess query;
    query.start("xdg-mime", {"query", "default", type});
    EXPECT_TRUE(query.waitForFinished(30000));
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

// Leaves only `types` checked in the dialog's list.
void CheckOnly(QDialog* dialog, const QStringList& types) {
    // Each row keeps its MIME type in Qt::UserRole. A row is checked exactly when that type is in
    // `types`.
    auto* list = dialog->findChild<QListWidget*>("types");
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        item->setCheckState(types.contains(item->data(Qt::UserRole).toString()) ? Qt::Checked
                                                                                : Qt::Unchecked);
    }
}

TEST_F(OutsideLibraryTest, AssociationsOkWritesTheDesktopFileAndTheChosenDefaults) {
    // Every character the Exec key must quote or escape.
    const QString folder = "/opt/my apps/a$b\"c\\d%e`f";
    FileAssociate(folder, [](QDialog* dialog) {
        auto* list = dialog->findChild<QListWidget*>("types");
        QStringList offered;
        for (int row = 0; row < list->count(); ++row)
            offered << list->item(row)->data(Qt::UserRole).toString();
        for (const char* type : {"image/jpeg", "image/png", "image/gif", "image/bmp", "image/tiff"})
            EXPECT_TRUE(offered.contains(type)) << type;
        CheckOnly(dialog, {"image/png", "image/gif"});
        dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    });
    QFile desktop(path("data") + "/applications/pelora.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(desktop.readAll()).split('\n');
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains(R"(Exec="/opt/my apps/a\\$b\\"c\\\\d%%e\\`f/pelora" %f)"))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("MimeType=image/png;image/gif;"));
    // Only the two checked types get this desktop file as their default. Unchecked jpeg keeps
    // whatever xdg-mime already had.
    EXPECT_EQ(DefaultFor("image/png"), "pelora.desktop");
    EXPECT_EQ(DefaultFor("image/gif"), "pelora.desktop");
    EXPECT_NE(DefaultFor("image/jpeg"), "pelora.desktop");
}

TEST_F(OutsideLibraryTest, AssociationsCancelChangesNothing) {
    FileAssociate("/opt/pelora", [](QDialog* dialog) {
        CheckOnly(dialog, {"image/png"});
        dialog->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Cancel)->click();
    });
    // Cancel writes neither the desktop file nor a mimeapps.list, and png's default stays as it
    // was.
    EXPECT_FALSE(QFile::exists(path("data") + "/applications/pelora.desktop"));
    EXPECT_FALSE(QFile::exists(path("config") + "/mimeapps.list"));
    EXPECT_NE(DefaultFor("image/png"), "pelora.desktop");
}

}  // namespace
}  // namespace pelora::test
