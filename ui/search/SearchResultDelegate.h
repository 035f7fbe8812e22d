#pragma once

#include <QString>
#include <QStyledItemDelegate>

class QFontMetrics;

namespace ui {

// A result row's texts as they fit in its width: the location elided in its middle and the text before the
// match elided at its left when the row is too narrow, so the match itself always shows. The whole location
// stays in the row's tool tip.
struct ResultRowTexts {
    QString location;
    QString before;
    QString match;
    QString after;
};

// Space between the location and the line.
inline constexpr int ResultLocationGap = 12;

ResultRowTexts fitResultRow(const QFontMetrics &metrics, int width, const QString &location, const QString &excerpt,
                            qsizetype matchStart, qsizetype matchLength);

// Paints a result row as its location, dimmed, then the line with the match highlighted.
class SearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // No width of its own: a row is as wide as the list, and paint() fits the texts into it.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace ui
