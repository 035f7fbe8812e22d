#pragma once

#include "library/FullTextSearch.h"
#include "ui/search/FullTextMatch.h"

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace ui {

// The rows of the full-text panel, one per matching line, in the order the search found them. The rows are
// kept as they arrive but shown a run at a time as the list asks for them (scrolled to its end): a common
// word's ten thousand rows would otherwise be laid out, and announced to a screen reader, as they stream in,
// all but the first screenful unseen.
class SearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LocationRole = Qt::UserRole + 1, // "Work/plan.txt:12"
        ExcerptRole,                     // the line, cut around the match
        MatchStartRole,                  // the match within the excerpt, in UTF-16 units
        MatchLengthRole,
    };

    // Rows shown at once: the first run appears as the rows arrive, each later one when the list asks.
    static constexpr int RowsPerFetch = 200;

    using QAbstractListModel::QAbstractListModel;

    void clear();
    void append(const std::vector<library::NoteMatches> &notes);
    FullTextMatch matchAt(int row) const { return m_rows[static_cast<std::size_t>(row)].match; }

    // The rows shown.
    int rowCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        FullTextMatch match;
        QString excerpt;
        qsizetype matchStart = 0;
        qsizetype matchLength = 0;
    };
    void showMore(std::size_t rows);

    std::vector<Row> m_rows; // all that arrived
    std::size_t m_shown = 0;
    bool m_showing = false;
};

} // namespace ui
