// Draws each entry of a list or drop-down moved right by its level (an int
// under `role`) times `pixels`, and widens its size hint as much.
#pragma once

#include <QStyledItemDelegate>

namespace pelora {

class IndentDelegate : public QStyledItemDelegate {
  public:
    IndentDelegate(int role, int pixels, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), role_(role), pixels_(pixels) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem indented = option;
        indented.rect.adjust(indent(index), 0, 0, 0);
        QStyledItemDelegate::paint(painter, indented, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.rwidth() += indent(index);
        return size;
    }

  private:
    [[nodiscard]] int indent(const QModelIndex& index) const {
        return index.data(role_).toInt() * pixels_;
    }

    int role_;
    int pixels_;
};

}  // namespace pelora
