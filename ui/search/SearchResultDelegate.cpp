#include "ui/search/SearchResultDelegate.h"

#include "ui/search/SearchResultModel.h"

#include <QApplication>
#include <QPainter>

namespace ui {

namespace {

// A marker colour that reads on the normal and on the selected background alike.
const QColor MatchBackground(255, 214, 92);
const QColor MatchText(Qt::black);
constexpr int Margin = 4;
constexpr int LocationGap = 12;

} // namespace

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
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

    const QString excerpt = index.data(SearchResultModel::ExcerptRole).toString();
    const qsizetype start = index.data(SearchResultModel::MatchStartRole).toLongLong();
    const qsizetype length = index.data(SearchResultModel::MatchLengthRole).toLongLong();
    const QString pieces[] = {excerpt.left(start), excerpt.mid(start, length), excerpt.mid(start + length)};

    painter->save();
    painter->setClipRect(option.rect);
    const QFontMetrics metrics(option.font);
    QRect area = option.rect.adjusted(Margin, 0, -Margin, 0);
    const auto draw = [&](const QString &piece, const QColor &colour) {
        const int width = metrics.horizontalAdvance(piece);
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, piece);
        area.setLeft(area.left() + width);
        return width;
    };
    draw(index.data(SearchResultModel::LocationRole).toString(), dim);
    area.setLeft(area.left() + LocationGap);
    draw(pieces[0], text);
    const QRect match(area.left(), option.rect.top() + 1, metrics.horizontalAdvance(pieces[1]),
                      option.rect.height() - 2);
    painter->fillRect(match, MatchBackground);
    draw(pieces[1], MatchText);
    draw(pieces[2], text);
    painter->restore();
}

} // namespace ui
