// The program's pictures: toolbar icons and the window icon, drawn here so
// that the program ships no image files of anyone else's.
#pragma once

#include <QIcon>

namespace pelora {

[[nodiscard]] QIcon ToolbarIcon(int commandId);
[[nodiscard]] QIcon BrowserToolbarIcon(int commandId);
[[nodiscard]] QIcon ViewerWindowIcon();

}  // namespace pelora
