// The program's icon (a framed landscape with a sun) drawn at any size: the
// window icon and the PNGs installed for the desktop.
#pragma once

#include <QImage>

namespace pelora {

[[nodiscard]] QImage ProgramIcon(int size);

}  // namespace pelora
