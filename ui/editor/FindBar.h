#pragma once

#include "ui/editor/NoteSearch.h"

#include <QWidget>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {

class NoteEditor;

// Find and replace in the note, a bar under the editor: "查找" with its field, "下一个", "上一个",
// "区分大小写" and "全字匹配"; for replacing a second row "替换" with its field, "替换" and "全部替换".
// Typing in the field finds as you type from the start of the selection; Enter and F3 go to the next match,
// Shift+Enter and Shift+F3 to the previous one, going round the note. Escape stops a long search, or closes
// the bar and gives the focus back to the editor. Finding only moves the selection; replacing changes the
// text only while the editor is writable and then asks for one save (textReplaced).
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(NoteEditor &editor, QWidget *parent = nullptr);

    // Ctrl+F, Ctrl+H, F3 and Shift+F3 anywhere in window.
    void installShortcuts(QWidget &window);

    void openFind();       // Ctrl+F: the find row, its field focused and holding the selected word
    void openReplace();    // Ctrl+H: both rows
    void findNext();       // F3, Enter, "下一个"
    void findPrevious();   // Shift+F3, Shift+Enter, "上一个"
    void replaceCurrent(); // "替换": the selected match, then on to the next
    void replaceAll();     // "全部替换"
    void escape();         // stops a running search, or closes the bar
    bool isSearching() const { return m_search.isRunning(); }

signals:
    // A text for status panel 0; empty to take back the last one.
    void message(const QString &text);
    // The note's text was changed by a replacement: the owner saves it, once per command.
    void textReplaced();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildFindRow();
    QWidget *buildReplaceRow();
    void addButton(QHBoxLayout &layout, QStringView caption, void (FindBar::*command)());
    QCheckBox *addOption(QHBoxLayout &layout, QStringView caption);
    void open(bool withReplace);
    void closeBar();
    void findAsTyped();
    void search(SearchDirection direction, std::size_t from);
    SearchQuery query() const;
    bool refuseWhenReadOnly();
    void showFound(std::size_t start, std::size_t end, bool wrapped);
    void showNotFound();
    void showProgress(int percent);
    void showStopped();
    void markNoMatch(bool noMatch);
    void say(const QString &text);
    std::size_t selectionStart() const;
    std::size_t selectionEnd() const;

    NoteEditor &m_editor;
    NoteSearch m_search;
    QLineEdit *m_findField = nullptr;
    QLineEdit *m_replaceField = nullptr;
    QCheckBox *m_matchCase = nullptr;
    QCheckBox *m_wholeWord = nullptr;
    QLabel *m_progress = nullptr;
    QWidget *m_replaceRow = nullptr;
    bool m_saying = false; // panel 0 shows a text of ours
};

} // namespace ui
