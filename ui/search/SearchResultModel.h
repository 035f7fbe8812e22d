#pragma once

#include "library/FullTextSearch.h"
#include "ui/search/FullTextMatch.h"

#include <QAbstractListModel>

#include <cstdint>
#include <vector>

namespace ui {

// The rows of the full-text panel, one per matching line, in the order the search found them.
class SearchResultModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LocationRole = Qt::UserRole + 1, // "Work/plan.txt:12"
        ExcerptRole,                     // the line, cut around the match
        MatchStartRole,                  // the match within the excerpt, in UTF-16 units
        MatchLengthRole,
    };

    using QAbstractListModel::QAbstractListModel;

    void clear();
    void append(const std::vector<library::NoteMatches> &notes);
    FullTextMatch matchAt(int row) const { return m_rows[static_cast<std::size_t>(row)].match; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    struct Row {
        FullTextMatch match;
        QString excerpt;
        qsizetype matchStart = 0;
        qsizetype matchLength = 0;
    };
    std::vector<Row> m_rows;
};

} // namespace ui
