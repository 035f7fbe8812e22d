#pragma once

#include "library/FullTextSearch.h"
#include "ui/search/SearchResultModel.h"

#include <QDockWidget>
#include <QTimer>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QsciScintilla;

namespace ui {

// "全文查询": a non-modal panel that searches the text of every note while the user types. A text field, the
// result list (one row per matching line, streaming in as the notes are searched) and a status line. Enter
// or a double click on a row asks to go there; Escape closes the panel.
class FullTextPanel : public QDockWidget {
    Q_OBJECT
public:
    struct Library {
        std::function<QString()> dataRoot;
        std::function<bool()> isBusy; // a refresh is running: a search waits until it ends
    };

    explicit FullTextPanel(Library library, QWidget *parent = nullptr);

    // Shows the panel and puts the focus in its field, its text selected.
    void openOrFocus();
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
    void chooseRow(const QModelIndex &index);
    void closePanel();
    void showStatus(const library::SearchCounts &counts);

    Library m_library;
    QLineEdit *m_query = nullptr;
    QListView *m_results = nullptr;
    QLabel *m_status = nullptr;
    SearchResultModel *m_model = nullptr;
    QTimer m_pause;
    library::FullTextSearch m_search;
};

// Puts the caret on the match in the editor and selects it, scrolled into view. A line or column past the
// editor's text (the note changed since it was searched) is cut to what is there.
void selectMatch(QsciScintilla &editor, const FullTextMatch &match);

} // namespace ui
