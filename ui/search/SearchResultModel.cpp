#include "ui/search/SearchResultModel.h"

#include "base/FileNames.h"

#include <algorithm>

namespace ui {

void SearchResultModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_shown = 0;
    endResetModel();
}

void SearchResultModel::append(const std::vector<library::NoteMatches> &notes)
{
    for (const library::NoteMatches &note : notes) {
        for (const library::LineMatch &line : note.lines) {
            QString excerpt = line.excerpt;
            excerpt.replace(u'\t', u' '); // one unit for one: the match offsets stay valid
            m_rows.push_back({{note.relativePath, line.line, line.column, line.length},
                              excerpt,
                              line.excerptMatch,
                              line.excerptMatchLength});
        }
    }
    const auto firstRun = static_cast<std::size_t>(RowsPerFetch);
    if (m_shown < firstRun)
        showMore(firstRun - m_shown);
}

bool SearchResultModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_shown < m_rows.size();
}

void SearchResultModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        showMore(static_cast<std::size_t>(RowsPerFetch));
}

void SearchResultModel::showMore(std::size_t rows)
{
    const std::size_t shown = std::min(m_rows.size(), m_shown + rows);
    if (shown == m_shown || m_showing)
        return;
    // A view may ask for more from its handler of the rows just inserted: one run at a time.
    m_showing = true;
    beginInsertRows({}, static_cast<int>(m_shown), static_cast<int>(shown) - 1);
    m_shown = shown;
    endInsertRows();
    m_showing = false;
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_shown);
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[static_cast<std::size_t>(index.row())];
    // Named as the tree names the note: a byte that is not UTF-8 shows as U+FFFD, never as the lone
    // surrogate that keeps it, which a screen reader would hear as "?", the name of another file.
    const QString location = base::shownFileName(row.match.relativePath) + u':' + QString::number(row.match.line);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return location + QStringLiteral(": ") + row.excerpt;
    case LocationRole:
        return location;
    case ExcerptRole:
        return row.excerpt;
    case MatchStartRole:
        return row.matchStart;
    case MatchLengthRole:
        return row.matchLength;
    default:
        return {};
    }
}

} // namespace ui
