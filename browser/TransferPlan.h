// The rules every paste and drop follows: which files go where, and whether
// a drop copies or moves.
#pragma once

#include <Qt>
#include <string>
#include <utility>
#include <vector>

namespace pelora {

struct TransferPlan {
    std::vector<std::string> sources;
    std::vector<std::string> targets;  // one per source
};

// Each source goes into `folder` under its own name. A copy into its own
// folder is named "CopyOf " + name; a move within its own folder, and a
// folder into itself or below itself, is left out.
[[nodiscard]] TransferPlan PlanTransfer(const std::vector<std::string>& sources,
                                        const std::string& folder, bool copy);

// Copy while Ctrl is held or when the source cannot give its files up;
// otherwise move.
[[nodiscard]] Qt::DropAction ChooseDropAction(Qt::KeyboardModifiers modifiers,
                                              Qt::DropActions possible);

// A folder files can be dropped into: on the file system, and writable.
[[nodiscard]] bool AcceptsFiles(const std::string& folder);

}  // namespace pelora
