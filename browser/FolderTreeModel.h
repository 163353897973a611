// The folder tree's nodes: the namespace from the virtual root down, each
// node's children loaded the first time it is expanded and then kept. A node
// not yet loaded shows the expand button when it has subfolders; a loaded
// one when it holds children.
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "platform/ShellNamespace.h"

namespace pelora {

struct FolderNode {
    enum class Fill { NotYet, Filling, Filled };

    shell::ShellItem item;
    Fill fill = Fill::NotYet;
    QString problem;  // why the folder shows no children (it is gone, not readable, ...)
    FolderNode* parent = nullptr;
    int row = 0;  // among the parent's children
    std::vector<std::unique_ptr<FolderNode>> children;

    [[nodiscard]] const std::string& id() const { return item.id; }
    [[nodiscard]] FolderNode* childWithId(const std::string& id) const;
};

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    [[nodiscard]] FolderNode& root() { return *root_; }
    [[nodiscard]] FolderNode* node(const QModelIndex& index) const;
    [[nodiscard]] QModelIndex indexOf(const FolderNode* node) const;

    // The first listing of a node gives its children; a later one (a folder
    // found since) adds those it does not hold yet, in order.
    void setChildren(FolderNode* node, shell::ShellListing listing);
    void markFilling(FolderNode* node) { node->fill = FolderNode::Fill::Filling; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    void addChild(FolderNode* node, shell::ShellItem item);
    std::unique_ptr<FolderNode> root_;
};

}  // namespace pelora
