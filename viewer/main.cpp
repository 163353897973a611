// pelora: the image viewer. `pelora [PATH]` opens the viewer on PATH.
#include <QApplication>
#include <string>
#include <vector>

#include "image/codecs/Metafile.h"
#include "viewer/PeloraApp.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName("Pelora");
    QApplication::setApplicationName("Pelora 2.0");
    pelora::RegisterMetafileCodecs();
    pelora::CPeloraApp app(std::make_unique<pelora::Settings>());
    // The arguments as bytes: a file name need not be valid UTF-8.
    app.start(std::vector<std::string>(argv, argv + argc));
    return QApplication::exec();
}
