/*
 * Keeps the program's settings in a QSettings store: the user's native profile, or an INI file
 * named by the caller. Every read and write goes through key(), which turns a section and a name
 * into a "section/name" path, reusing whatever spelling of the section the store already holds.
 * Reads never fail: a missing value, or for integers one that does not convert, gives back the
 * caller's default. ViewFrameSettings reads and writes its six integers under "ViewFr", using its
 * own member values as the defaults.
 */
#include "platform/Settings.h"

#include <QStringList>

namespace pelora {

Settings::Settings() : store_(std::make_unique<QSettings>("Pelora", "Pelora 2.0")) {}

Settings::Settings(const QString& iniPath)
    : store_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

// Scans the top-level groups on every call and returns the first spelling that matches without
// regard to case. With no match, the caller's spelling is returned, so a new section is created as
// the caller wrote it.
QString Settings::storedSection(const QString& section) const {
    for (const QString& existing : store_->childGroups()) {
        if (existing.compare(section, Qt::CaseInsensitive) == 0) return existing;
    }
    return section;
}

QString Settings::key(const QString& section, const QString& name) const {
    return storedSection(section) + '/' + name;
}

int Settings::readInt(const QString& section, const QString& name, int defaultValue) const {
    QVariant value = store_->value(key(section, name));
    bool ok = false;
    int number = value.toInt(&ok);
    // A missing key gives an invalid QVariant, and stored text such as "abc" fails toInt, so both
    // give the default; a stored "42" gives 42.
    return value.isValid() && ok ? number : defaultValue;
}

QString Settings::readString(const QString& section, const QString& name,
                             const QString& defaultValue) const {
    QVariant value = store_->value(key(section, name));
    return value.isValid() ? value.toString() : defaultValue;
}

void Settings::writeInt(const QString& section, const QString& name, int value) {
    store_->setValue(key(section, name), value);
}

void Settings::writeString(const QString& section, const QString& name, const QString& value) {
    store_->setValue(key(section, name), value);
}

void Settings::sync() {
    store_->sync();
}

ViewFrameSettings ViewFrameSettings::read(const Settings& settings) {
    ViewFrameSettings values;
    // Each read passes the current member as its default, so a key that is absent keeps the
    // initializer: no "vfLeft" leaves left at 66.
    values.showMode = settings.readInt("ViewFr", "ImgViewShowMode", values.showMode);
    values.dockShowing = settings.readInt("ViewFr", "ImgDockShowing", values.dockShowing);
    values.left = settings.readInt("ViewFr", "vfLeft", values.left);
    values.top = settings.readInt("ViewFr", "vfTop", values.top);
    values.right = settings.readInt("ViewFr", "vfRight", values.right);
    values.bottom = settings.readInt("ViewFr", "vfBottom", values.bottom);
    return values;
}

void ViewFrameSettings::write(Settings& settings) const {
    settings.writeInt("ViewFr", "ImgViewShowMode", showMode);
    settings.writeInt("ViewFr", "ImgDockShowing", dockShowing);
    settings.writeInt("ViewFr", "vfLeft", left);
    settings.writeInt("ViewFr", "vfTop", top);
    settings.writeInt("ViewFr", "vfRight", right);
    settings.writeInt("ViewFr", "vfBottom", bottom);
}

}  // namespace pelora
