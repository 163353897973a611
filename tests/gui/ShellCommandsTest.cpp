// Help and Pelora Home: the files they read in the program's folder (here the
// test's own folder) and the URL they hand to the desktop, caught by a URL
// handler instead of starting a browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include "platform/OutsideLibrary.h"
#include "viewer/ShellCommands.h"

namespace pelora::test {

// Keeps the URLs the commands open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    UrlCatcher() {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override {
        for (const char* scheme : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

  public slots:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// Writes `text` to `name` in the program's folder; removes it when done.
class ProgramFile {
  public:
    ProgramFile(const QString& name, const QByteArray& text) : path_(ProgramFolder() + name) {
        QDir().mkpath(QFileInfo(path_).path());
        QFile file(path_);
        if (file.open(QIODevice::WriteOnly)) file.write(text);
    }
    ~ProgramFile() { QFile::remove(path_); }
    [[nodiscard]] const QString& path() const { return path_; }

  private:
    QString path_;
};

TEST(ShellCommands, HelpOpensTheIndexBesideTheProgram) {
    UrlCatcher catcher;
    ProgramFile index("help/index.html", "<html></html>");
    OpenHelp(nullptr);
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0], QUrl::fromLocalFile(index.path()));
    QDir(ProgramFolder() + "help").removeRecursively();
}

TEST(ShellCommands, MissingHelpSaysSoAndOpensNothing) {
    UrlCatcher catcher;
    QDir(ProgramFolder() + "help").removeRecursively();
    QString text;
    QTimer poll;  // answers the message box once it shows
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        poll.stop();
        text = box->text();
        box->accept();
    });
    poll.start();
    OpenHelp(nullptr);
    EXPECT_TRUE(text.contains("help/index.html") && text.contains("missing")) << text.toStdString();
    EXPECT_TRUE(catcher.opened.isEmpty());
}

TEST(ShellCommands, HomeOpensTheUrlLineOfHomeUrl) {
    struct Case {
        const char* what;
        const char* text;  // null: no home.url
        const char* url;   // null: nothing opened
    };
    const Case cases[] = {
        {"shortcut", "[InternetShortcut]\r\nURL=https://example.org/pelora\r\n",
         "https://example.org/pelora"},
        {"other lines first, spaces, lower case",
         "[InternetShortcut]\nIconIndex=0\n  url = http://example.org/x \n",
         "http://example.org/x"},
        {"URL of another section", "[Other]\nURL=http://example.org/no\n[InternetShortcut]\n",
         nullptr},
        {"empty URL", "[InternetShortcut]\nURL=\n", nullptr},
        {"no URL line", "[InternetShortcut]\nIconIndex=0\n", nullptr},
        {"no file", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        UrlCatcher catcher;
        std::unique_ptr<ProgramFile> link;
        if (c.text != nullptr) link = std::make_unique<ProgramFile>("home.url", c.text);
        OpenHome();
        if (c.url == nullptr) {
            EXPECT_TRUE(catcher.opened.isEmpty()) << c.what;
        } else {
            EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(c.url)}) << c.what;
        }
    }
}

}  // namespace
}  // namespace pelora::test

#include "ShellCommandsTest.moc"
