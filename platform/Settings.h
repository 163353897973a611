// The program's settings profile: sections of named values, as the registry
// profile "Software\Pelora\Pelora 2.0" held them. Section names compare
// without regard to case ("info" and "Info" are one section); every read
// names its default, so a missing value behaves as that default.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace pelora {

class Settings {
  public:
    // The user's profile: QSettings("Pelora", "Pelora 2.0").
    Settings();
    // A profile in an INI file of its own (tests, portable runs).
    explicit Settings(const QString& iniPath);

    [[nodiscard]] int readInt(const QString& section, const QString& name, int defaultValue) const;
    [[nodiscard]] QString readString(const QString& section, const QString& name,
                                     const QString& defaultValue = {}) const;
    void writeInt(const QString& section, const QString& name, int value);
    void writeString(const QString& section, const QString& name, const QString& value);
    void sync();

  private:
    // The spelling under which the section already exists, else `section`.
    [[nodiscard]] QString storedSection(const QString& section) const;
    [[nodiscard]] QString key(const QString& section, const QString& name) const;

    std::unique_ptr<QSettings> store_;
};

// The viewer frame's values in section "ViewFr".
struct ViewFrameSettings {
    int showMode = 2;  // ImgViewShowMode
    int dockShowing = 1;
    int left = 66, top = 66, right = 736, bottom = 636;

    [[nodiscard]] static ViewFrameSettings read(const Settings& settings);
    void write(Settings& settings) const;
};

}  // namespace pelora
