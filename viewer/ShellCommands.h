// The commands both frames share: Help, Pelora Home, About, Tip of the Day
// and File Associations. The last two call libraries outside the program,
// loaded by name from the program's folder for the one call; a missing
// library or entry point ends the command without effect.
#pragma once

#include <QString>

class QWidget;

namespace pelora {

// help/index.html in the program's folder; a message box when it is missing.
void OpenHelp(QWidget* parent);
void OpenHome();                  // the URL= line of home.url there
void ShowAbout(QWidget* parent);  // the icon, the product name, "Version 2.0", OK
// Calls ShowTip of libtip.so; the new show-at-start flag, or `showAtStart`
// unchanged when the library is not there.
[[nodiscard]] int ShowTipOfTheDay(QWidget* parent, int showAtStart);
// Calls FileAssociate of libMavrel.so.
void RunFileAssociations(QWidget* parent);

}  // namespace pelora
