#include "ui/search/SearchResultModel.h"

#include "base/FileNames.h"

namespace ui {

void SearchResultModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void SearchResultModel::append(const std::vector<library::NoteMatches> &notes)
{
    std::size_t added = 0;
    for (const library::NoteMatches &note : notes)
        added += note.lines.size();
    if (added == 0)
        return;
    const int first = static_cast<int>(m_rows.size());
    beginInsertRows({}, first, first + static_cast<int>(added) - 1);
    for (const library::NoteMatches &note : notes) {
        for (const library::LineMatch &line : note.lines) {
            QString excerpt = line.excerpt;
            excerpt.replace(u'\t', u' '); // one unit for one: the match offsets stay valid
            m_rows.push_back({{note.relativePath, line.line, line.column, line.length}, excerpt,
                              line.excerptMatch, line.excerptMatchLength});
        }
    }
    endInsertRows();
}

int SearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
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
