#pragma once

#include <QStyledItemDelegate>

namespace ui {

// Paints a result row as its location, dimmed, then the line with the match highlighted.
class SearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace ui
