// The folder tree on a folder of many subfolders: how long the worker lists
// it (with the look into each subfolder for its expand button), how long the
// window thread takes to put the nodes into the tree and lay it out, and the
// whole way from expanding the node to its children on screen.
// Usage: pelora_tree_bench [--folders N] [--runs N]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/EventLoopWait.h"
#include "browser/FolderTreeCtrl.h"
#include "browser/FolderTreeModel.h"
#include "browser/LeftBaseWnd.h"
#include "platform/ShellNamespace.h"

namespace {

using pelora::bench::Median;
using pelora::bench::WaitUntil;

using namespace pelora;
namespace fs = std::filesystem;

// Every tenth subfolder holds a folder, every subfolder holds a file.
std::string MakeFolder(int folders) {
    const fs::path root =
        fs::temp_directory_path() / ("pelora-tree-bench-" + std::to_string(folders));
    if (fs::exists(root / "done")) return root.string();
    fs::remove_all(root);
    for (int i = 0; i < folders; ++i) {
        const fs::path folder = root / ("folder" + std::to_string(i));
        fs::create_directories(folder);
        std::ofstream(folder / "file.txt") << i;
        if (i % 10 == 0) fs::create_directory(folder / "inner");
    }
    std::ofstream(root / "done") << "";
    return root.string();
}

}  // namespace

int main(int argc, char** argv) {
    int folders = 20000, runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--folders") == 0 && i + 1 < argc) folders = std::atoi(argv[++i]);
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
    }
    QApplication application(argc, argv);
    const std::string folder = MakeFolder(folders);

    std::vector<double> listMs, listPlainMs, insertMs, wholeMs;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        shell::ListOptions plain;
        clock.start();
        const shell::ShellListing withoutLook = shell::ListFolder(folder, plain);
        listPlainMs.push_back(clock.nsecsElapsed() / 1e6);

        shell::ListOptions options;
        options.checkSubfolders = true;
        clock.start();
        shell::ShellListing listing = shell::ListFolder(folder, options);
        listMs.push_back(clock.nsecsElapsed() / 1e6);
        if (int(listing.items.size()) != folders || int(withoutLook.items.size()) != folders) {
            std::fprintf(stderr, "listed %zu of %d folders\n", listing.items.size(), folders);
            return 1;
        }

        // The window thread's share: nodes into the model, the view laid out and painted.
        FolderTreeModel model;
        FolderTreeCtrl view;
        view.setModel(&model);
        view.resize(300, 800);
        view.show();
        clock.start();
        model.setChildren(&model.root(), std::move(listing));
        view.expand(model.indexOf(&model.root()));
        view.repaint();
        insertMs.push_back(clock.nsecsElapsed() / 1e6);

        // The whole way in the pane: expand, list on the worker, insert, paint.
        CLeftBaseWnd pane;
        pane.resize(300, 800);
        pane.show();
        WaitUntil([&] { return !pane.busy(); });
        clock.start();
        pane.goToFolder(folder);
        WaitUntil([&] { return !pane.busy(); });
        FolderNode* shown = pane.model().node(pane.tree()->currentIndex());
        pane.tree()->expand(pane.model().indexOf(shown));
        WaitUntil([&] { return !pane.busy(); });
        pane.tree()->repaint();
        wholeMs.push_back(clock.nsecsElapsed() / 1e6);
        if (int(shown->children.size()) != folders) {
            std::fprintf(stderr, "the pane shows %zu of %d folders\n", shown->children.size(),
                         folders);
            return 1;
        }
    }
    std::printf("%d subfolders, median of %d runs (warm disk cache):\n", folders, runs);
    std::printf("  list, folders only:                    %8.1f ms (worker)\n",
                Median(listPlainMs));
    std::printf("  list with a look into each subfolder:  %8.1f ms (worker)\n", Median(listMs));
    std::printf("  insert into the tree, lay out, paint:  %8.1f ms (window thread)\n",
                Median(insertMs));
    std::printf("  goToFolder + expand until painted:     %8.1f ms (wall)\n", Median(wholeMs));
    return 0;
}
