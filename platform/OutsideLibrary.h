// The libraries that lie beside the program (libpondel.so, libRevolo.so,
// libCapture.so, libtip.so, libMavrel.so) are loaded by name from the
// program's folder for one call and freed right after. A missing library or
// entry point gives no function, and the command that needed it ends without
// effect.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QString>

namespace pelora {

// The folder of the executable, with a trailing separator.
[[nodiscard]] inline QString ProgramFolder() {
    return QDir(QCoreApplication::applicationDirPath()).absolutePath() + '/';
}

class OutsideLibrary {
  public:
    // `name` without "lib" and ".so" ("pondel" is `folder`/libpondel.so).
    explicit OutsideLibrary(const QString& name, const QString& folder = ProgramFolder())
        : library_(QDir(folder).filePath("lib" + name + ".so")) {}
    ~OutsideLibrary() { library_.unload(); }
    OutsideLibrary(const OutsideLibrary&) = delete;
    OutsideLibrary& operator=(const OutsideLibrary&) = delete;

    // The entry `name` as a function of type `Function`, or null.
    template <typename Function>
    [[nodiscard]] Function entry(const char* name) {
        return reinterpret_cast<Function>(library_.resolve(name));
    }

  private:
    QLibrary library_;
};

}  // namespace pelora
