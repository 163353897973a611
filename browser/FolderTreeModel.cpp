/*
 * An item model over FolderNode objects, each owned by its parent through unique_ptr. The
 * invisible top level holds one row, the desktop root. Each index carries its node as internal
 * pointer, and node->row keeps the node's position, so parent() and indexOf() need no search.
 * setChildren fills a node from its first listing and merges later listings, while addChild keeps
 * name order and renumbers the rows that follow.
 */
#include "browser/FolderTreeModel.h"

#include <algorithm>

namespace pelora {

FolderNode* FolderNode::childWithId(const std::string& id) const {
    for (const auto& child : children)
        if (child->item.id == id) return child.get();
    return nullptr;
}

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<FolderNode>()) {
    root_->item = *shell::DescribeItem(std::string(shell::kDesktopId));
}

FolderTreeModel::~FolderTreeModel() = default;

FolderNode* FolderTreeModel::node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<FolderNode*>(index.internalPointer()) : nullptr;
}

QModelIndex FolderTreeModel::indexOf(const FolderNode* node) const {
    if (!node) return {};
    // Correct only while node->row is current; setChildren and addChild keep it current.
    return createIndex(node->row, 0, const_cast<FolderNode*>(node));
}

void FolderTreeModel::setChildren(FolderNode* node, shell::ShellListing listing) {
    const QModelIndex index = indexOf(node);
    // NotYet and Filling both count as unfilled, so the first listing always takes the full-fill
    // path.
    if (node->fill != FolderNode::Fill::Filled) {
        node->fill = FolderNode::Fill::Filled;
        // problem is set only on the first fill; a later merge keeps it.
        node->problem = shell::StatusText(listing.status);
        if (!listing.items.empty()) {
            // All rows 0..n-1 are announced in one insert, and the children keep the listing's
            // order.
            beginInsertRows(index, 0, int(listing.items.size()) - 1);
            node->children.reserve(listing.items.size());
            for (shell::ShellItem& item : listing.items) {
                auto child = std::make_unique<FolderNode>();
                child->item = std::move(item);
                child->parent = node;
                child->row = int(node->children.size());
                node->children.push_back(std::move(child));
            }
            endInsertRows();
        }
    } else {
        for (shell::ShellItem& item : listing.items)
            if (!node->childWithId(item.id)) addChild(node, std::move(item));
    }
    // The expand button and the tooltip follow what the listing found.
    emit dataChanged(index, index);
}

void FolderTreeModel::addChild(FolderNode* node, shell::ShellItem item) {
    auto& children = node->children;
    auto place = std::find_if(children.begin(), children.end(), [&](const auto& child) {
        // The item goes before the first child that sorts after it. Example: with children "a" and
        // "c", "b" lands at row 1 and "c" moves to row 2.
        return shell::CompareItems(shell::SortColumn::Name, item, child->item) < 0;
    });
    const int row = int(place - children.begin());
    beginInsertRows(indexOf(node), row, row);
    auto child = std::make_unique<FolderNode>();
    child->item = std::move(item);
    child->parent = node;
    children.insert(children.begin() + row, std::move(child));
    // Rows from the insertion point on shift by one and are renumbered; rows above keep their
    // numbers.
    for (size_t later = size_t(row); later < children.size(); ++later)
        children[later]->row = int(later);
    endInsertRows();
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // The top level has exactly one row, the root.
    if (!parent.isValid()) return row == 0 ? createIndex(0, 0, root_.get()) : QModelIndex();
    const FolderNode* parentNode = node(parent);
    // Rows past the end give an invalid index.
    if (row >= int(parentNode->children.size())) return {};
    return createIndex(row, 0, parentNode->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    const FolderNode* childNode = node(child);
    // The root's parent is null, so indexOf gives an invalid index, which is the top level.
    return childNode ? indexOf(childNode->parent) : QModelIndex();
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return 1;
    return int(node(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return true;
    const FolderNode* parentNode = node(parent);
    // Once filled, the real children decide; before that, the listing's hasSubfolders flag
    // decides.
    if (parentNode->fill == FolderNode::Fill::Filled) return !parentNode->children.empty();
    return parentNode->item.hasSubfolders;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    const FolderNode* folder = node(index);
    if (!folder) return {};
    switch (role) {
        case Qt::DisplayRole:
            return folder->item.displayName;
        case Qt::DecorationRole:
            return shell::IconOf(folder->item.icon);
        case Qt::ToolTipRole:
            // An empty problem gives no tooltip at all.
            return folder->problem.isEmpty() ? QVariant() : QVariant(folder->problem);
        default:
            return {};
    }
}

}  // namespace pelora
