#pragma once

#include "library/FullTextSearch.h"
#include "ui/search/SearchResultModel.h"

#include <QDockWidget>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;

namespace ui {

// "全文查询": a non-modal panel that searches the text of every note while the user types. A text field, the
// result list (one row per matching line, streaming in as the notes are searched) and a status line. Enter
// or a double click on a row asks to go there; Escape closes the panel. From the field, Down moves to the
// first result and Enter goes to the selected result, else the first.
class FullTextPanel : public QDockWidget {
    Q_OBJECT
public:
    struct Library {
        std::function<QString()> dataRoot;
        std::function<bool()> isBusy; // a refresh is running: a search waits until it ends
    };

    explicit FullTextPanel(Library library, QWidget *parent = nullptr);

    // Shows the panel and puts the focus in its field, its text selected. The first time, the panel takes at
    // most a third of the window's height.
    void openOrFocus();
    // Hiding the panel while a search runs drops that search and its rows; showing it again searches anew.
    void setVisible(bool visible) override;

    // How long typing must pause before the search starts.
    static constexpr int TypingPauseMs = 250;

signals:
    void matchChosen(const ui::FullTextMatch &match);

private:
    void setupWidgets();
    void queryEdited();
    void startSearch();
    void showBatch(const library::SearchBatch &batch);
    void showMoreAtTheEnd();
    void chooseRow(const QModelIndex &index);
    void showStatus(const library::SearchCounts &counts);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterResults();
    void chooseFromField();
    void dropUnfinishedSearch();
    void fitIntoWindow();

    Library m_library;
    QLineEdit *m_query = nullptr;
    QListView *m_results = nullptr;
    QLabel *m_status = nullptr;
    SearchResultModel *m_model = nullptr;
    QTimer m_pause;
    library::FullTextSearch m_search;
    bool m_searchWhenShown = false;  // the panel was hidden during a search, which was dropped
    bool m_chooseFirstFound = false; // Enter came before the first result
    bool m_fitted = false;
};

} // namespace ui
