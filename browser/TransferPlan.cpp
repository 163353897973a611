/*
 * Turns a list of files and a target folder into matching source and target paths, picks copy or
 * move for a drop, and tells whether a folder can take files. Paths are normalized through the
 * shell namespace helpers before they are compared or joined.
 */
#include "browser/TransferPlan.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/ShellNamespace.h"

namespace pelora {

TransferPlan PlanTransfer(const std::vector<std::string>& sources, const std::string& folder,
                          bool copy) {
    TransferPlan plan;
    const std::string destination = shell::NormalizePath(folder);
    for (const std::string& given : sources) {
        const std::string source = shell::NormalizePath(given);
        const std::string from = shell::ParentPath(source);
        // The name is what follows the last '/'; a source with an empty name is skipped.
        const std::string name = source.substr(source.find_last_of('/') + 1);
        // Dropping a folder into itself or anything below it is skipped.
        if (name.empty() || shell::IsSameOrUnder(destination, source)) continue;
        if (from == destination) {
            if (!copy) continue;
            plan.sources.push_back(source);
            plan.targets.push_back(shell::JoinPath(destination, "CopyOf " + name));
        } else {
            plan.sources.push_back(source);
            plan.targets.push_back(shell::JoinPath(destination, name));
        }
    }
    return plan;
}

Qt::DropAction ChooseDropAction(Qt::KeyboardModifiers modifiers, Qt::DropActions possible) {
    // Move is chosen only when Ctrl is up and the source offers a move.
    const bool copy = modifiers.testFlag(Qt::ControlModifier) || !possible.testFlag(Qt::MoveAction);
    // When a copy is wanted but not offered, the drop is ignored.
    if (copy) return possible.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::IgnoreAction;
    return Qt::MoveAction;
}

bool AcceptsFiles(const std::string& folder) {
    // AT_EACCESS checks with the effective ids; both writing and searching the folder are needed
    // to create files in it.
    return !folder.empty() && !shell::IsVirtual(folder) && shell::IsFolder(folder) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace pelora
