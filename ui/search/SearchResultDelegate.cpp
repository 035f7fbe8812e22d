#include "ui/search/SearchResultDelegate.h"

#include "ui/search/SearchResultModel.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

// A marker colour that reads on the normal and on the selected background alike.
constexpr QColor MatchBackground(255, 214, 92);
constexpr QColor MatchText(0, 0, 0);
constexpr int Margin = 4;
// How much of the line before the match a narrow row keeps, beside an elided location.
constexpr int LeadBeforeMatchPx = 48;

} // namespace

ResultRowTexts fitResultRow(const QFontMetrics &metrics, int width, const QString &location, const QString &excerpt,
                            qsizetype matchStart, qsizetype matchLength)
{
    ResultRowTexts texts{location, excerpt.left(matchStart), excerpt.mid(matchStart, matchLength),
                         excerpt.mid(matchStart + matchLength)};
    const int matchWidth = metrics.horizontalAdvance(texts.match);
    const int lead = std::min(metrics.horizontalAdvance(texts.before), LeadBeforeMatchPx);
    const int locationRoom = std::max(0, width - ResultLocationGap - matchWidth - lead);
    if (metrics.horizontalAdvance(location) > locationRoom)
        texts.location = metrics.elidedText(location, Qt::ElideMiddle, locationRoom);
    const int beforeRoom =
        std::max(0, width - metrics.horizontalAdvance(texts.location) - ResultLocationGap - matchWidth);
    if (metrics.horizontalAdvance(texts.before) > beforeRoom)
        texts.before = metrics.elidedText(texts.before, Qt::ElideLeft, beforeRoom);
    return texts;
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor dim = text;
    dim.setAlphaF(0.6f);

    const QFontMetrics metrics(option.font);
    QRect area = option.rect.adjusted(Margin, 0, -Margin, 0);
    const ResultRowTexts texts =
        fitResultRow(metrics, area.width(), index.data(SearchResultModel::LocationRole).toString(),
                     index.data(SearchResultModel::ExcerptRole).toString(),
                     index.data(SearchResultModel::MatchStartRole).toLongLong(),
                     index.data(SearchResultModel::MatchLengthRole).toLongLong());

    painter->save();
    painter->setClipRect(option.rect);
    const auto draw = [&](const QString &piece, const QColor &colour) {
        const int width = metrics.horizontalAdvance(piece);
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, piece);
        area.setLeft(area.left() + width);
        return width;
    };
    draw(texts.location, dim);
    area.setLeft(area.left() + ResultLocationGap);
    draw(texts.before, text);
    const QRect match(area.left(), option.rect.top() + 1, metrics.horizontalAdvance(texts.match),
                      option.rect.height() - 2);
    painter->fillRect(match, MatchBackground);
    draw(texts.match, MatchText);
    draw(texts.after, text);
    painter->restore();
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return {0, QStyledItemDelegate::sizeHint(option, index).height()};
}

} // namespace ui
