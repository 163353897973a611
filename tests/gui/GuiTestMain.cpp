// The user-interface tests need a QApplication; the test's environment sets
// QT_QPA_PLATFORM=offscreen. Home, settings, Trash and scratch folders are
// moved into the build folder, so that no test touches the user's own.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <filesystem>

int main(int argc, char** argv) {
    // Listing the tests at build time runs without the test's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString home = PELORA_GUI_TEST_HOME;
    // A data folder (and so a Trash) and a settings folder of each test
    // process's own: CTest runs them side by side. std::filesystem also
    // removes names that are not UTF-8.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString data = home + "/data/" + pid;
    const QString config = home + "/config/" + pid;
    for (const QString& own : {data, config})
        std::filesystem::remove_all(QFile::encodeName(own).toStdString());
    for (const char* sub : {"tmp", "runtime"})
        QDir().mkpath(home + "/" + sub);
    QDir().mkpath(data);
    QDir().mkpath(config);
    QFile::setPermissions(home + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
    qputenv("TMPDIR", (home + "/tmp").toUtf8());
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    std::error_code error;
    for (const QString& own : {data, config})
        std::filesystem::remove_all(QFile::encodeName(own).toStdString(), error);
    return failed;
}
