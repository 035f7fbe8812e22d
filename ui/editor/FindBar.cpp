#include "ui/editor/FindBar.h"

#include "ui/editor/NoteEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

constexpr QStringView FindCaption = u"查找";
constexpr QStringView NextCaption = u"下一个";
constexpr QStringView PreviousCaption = u"上一个";
constexpr QStringView MatchCaseCaption = u"区分大小写";
constexpr QStringView WholeWordCaption = u"全字匹配";
constexpr QStringView ClearCaption = u"清除";
constexpr QStringView ReplaceCaption = u"替换"; // the second row's caption and its button
constexpr QStringView ReplaceAllCaption = u"全部替换";
constexpr QStringView CloseCaption = u"关闭查找栏";
constexpr QStringView WrappedText = u"已从头开始查找";
constexpr QStringView NotFoundText = u"找不到要查找的内容";
constexpr QStringView StoppedText = u"已停止查找";
constexpr QStringView SearchingText = u"正在查找 %1%,按Esc停止";
constexpr QStringView ReplacingText = u"正在全部替换,请稍后...";
constexpr QStringView ReplacedText = u"已替换 %1 处";

// A selection longer than this, or over several lines, is no word to look for.
constexpr qsizetype MaxSeedBytes = 200;
constexpr int FieldMinimumWidth = 200;

constexpr QStringView NoMatchStyle = u"QLineEdit[noMatch=\"true\"] { background-color: #ffd6d6; }";

QHBoxLayout *rowLayout(QWidget *row)
{
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    return layout;
}

// Qt gives a field's clear button neither a text nor a name, so a screen reader would announce a button of
// nothing.
void nameClearButtons(QLineEdit &field)
{
    for (QToolButton *button : field.findChildren<QToolButton *>())
        button->setAccessibleName(ClearCaption.toString());
}

// A row's caption and its field, whose keys go through keyFilter first.
QLineEdit *labelledField(QHBoxLayout &layout, QStringView caption, QStringView objectName, QObject *keyFilter)
{
    auto *label = new QLabel(caption.toString());
    auto *made = new QLineEdit;
    made->setObjectName(objectName.toString());
    made->setAccessibleName(caption.toString());
    made->setClearButtonEnabled(true);
    nameClearButtons(*made);
    made->setMinimumWidth(FieldMinimumWidth);
    made->installEventFilter(keyFilter);
    label->setBuddy(made);
    layout.addWidget(label);
    layout.addWidget(made);
    return made;
}

} // namespace

FindBar::FindBar(NoteEditor &editor, QWidget *parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_search(editor)
{
    setObjectName(QStringLiteral("FindBar"));
    setStyleSheet(NoMatchStyle.toString());
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(buildFindRow());
    rows->addWidget(m_replaceRow = buildReplaceRow());
    setFocusProxy(m_findField);
    hide();

    connect(&m_search, &NoteSearch::found, this, &FindBar::showFound);
    connect(&m_search, &NoteSearch::notFound, this, &FindBar::showNotFound);
    connect(&m_search, &NoteSearch::progress, this, &FindBar::showProgress);
    connect(&m_search, &NoteSearch::stopped, this, &FindBar::showStopped);
    auto *escapeKey =
        new QShortcut(QKeySequence(Qt::Key_Escape), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escapeKey, &QShortcut::activated, this, &FindBar::escape);
    m_editor.installEventFilter(this);
}

// Buttons and check boxes take no focus from a click: typing and Enter go on in the field.
void FindBar::addButton(QHBoxLayout &layout, QStringView caption, void (FindBar::*command)())
{
    auto *made = new QPushButton(caption.toString());
    made->setFocusPolicy(Qt::TabFocus);
    made->setAutoDefault(false);
    layout.addWidget(made);
    connect(made, &QPushButton::clicked, this, command);
}

QCheckBox *FindBar::addOption(QHBoxLayout &layout, QStringView caption)
{
    auto *made = new QCheckBox(caption.toString());
    made->setFocusPolicy(Qt::TabFocus);
    layout.addWidget(made);
    connect(made, &QCheckBox::toggled, this, &FindBar::findAsTyped);
    return made;
}

QWidget *FindBar::buildFindRow()
{
    auto *row = new QWidget(this);
    QHBoxLayout *layout = rowLayout(row);
    m_findField = labelledField(*layout, FindCaption, u"FindField", this);
    addButton(*layout, NextCaption, &FindBar::findNext);
    addButton(*layout, PreviousCaption, &FindBar::findPrevious);
    m_matchCase = addOption(*layout, MatchCaseCaption);
    m_wholeWord = addOption(*layout, WholeWordCaption);
    m_progress = new QLabel(row);
    m_progress->setObjectName(QStringLiteral("FindProgress"));
    auto *close = new QToolButton(row);
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close->setAccessibleName(CloseCaption.toString());
    close->setToolTip(CloseCaption.toString());
    close->setAutoRaise(true);
    close->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_progress, 1);
    layout->addWidget(close);
    connect(m_findField, &QLineEdit::textChanged, this, &FindBar::findAsTyped);
    connect(close, &QToolButton::clicked, this, &FindBar::closeBar);
    return row;
}

QWidget *FindBar::buildReplaceRow()
{
    auto *row = new QWidget(this);
    QHBoxLayout *layout = rowLayout(row);
    m_replaceField = labelledField(*layout, ReplaceCaption, u"ReplaceField", this);
    addButton(*layout, ReplaceCaption, &FindBar::replaceCurrent);
    addButton(*layout, ReplaceAllCaption, &FindBar::replaceAll);
    layout->addStretch(1);
    return row;
}

void FindBar::installShortcuts(QWidget &window)
{
    const auto bind = [this, &window](const QKeySequence &keys, void (FindBar::*command)()) {
        connect(new QShortcut(keys, &window), &QShortcut::activated, this, command);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_F), &FindBar::openFind);
    bind(QKeySequence(Qt::CTRL | Qt::Key_H), &FindBar::openReplace);
    bind(QKeySequence(Qt::Key_F3), &FindBar::findNext);
    bind(QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindBar::findPrevious);
}

void FindBar::openFind()
{
    open(false);
}

void FindBar::openReplace()
{
    open(true);
}

// The selected word, if any, becomes the text to find; the field's text is selected so typing replaces it.
void FindBar::open(bool withReplace)
{
    const std::size_t start = selectionStart();
    const std::size_t end = selectionEnd();
    if (start < end && end - start <= std::size_t(MaxSeedBytes)) {
        const QString selected = m_editor.textAt(long(start), long(end - start));
        if (!selected.contains(QLatin1Char('\n'))) {
            const QSignalBlocker quiet(m_findField); // the selection is already the match
            m_findField->setText(selected);
        }
    }
    m_replaceRow->setVisible(withReplace);
    show();
    m_findField->setFocus(Qt::ShortcutFocusReason);
    m_findField->selectAll();
}

void FindBar::closeBar()
{
    m_search.stop();
    hide();
    m_editor.setFocus(Qt::OtherFocusReason);
}

void FindBar::escape()
{
    if (m_search.isRunning())
        m_search.stop();
    else
        closeBar();
}

void FindBar::findNext()
{
    if (m_findField->text().isEmpty()) {
        openFind();
        return;
    }
    search(SearchDirection::Forward, selectionEnd());
}

void FindBar::findPrevious()
{
    if (m_findField->text().isEmpty()) {
        openFind();
        return;
    }
    search(SearchDirection::Backward, selectionStart());
}

// From the start of the selection, so each letter typed grows the match where it stands when it can.
void FindBar::findAsTyped()
{
    if (m_findField->text().isEmpty()) {
        m_search.stop();
        markNoMatch(false);
        say(QString());
        return;
    }
    search(SearchDirection::Forward, selectionStart());
}

void FindBar::search(SearchDirection direction, std::size_t from)
{
    m_search.start(query(), direction, from);
}

SearchQuery FindBar::query() const
{
    int flags = 0;
    if (m_matchCase->isChecked())
        flags |= Sci::SCFIND_MATCHCASE;
    if (m_wholeWord->isChecked())
        flags |= Sci::SCFIND_WHOLEWORD;
    return {m_findField->text().toUtf8(), flags};
}

// Told the way a key in the read-only editor is told, through the editor's own refusal signal.
bool FindBar::refuseWhenReadOnly()
{
    if (!m_editor.isReadOnly())
        return false;
    emit m_editor.modificationAttempted();
    return true;
}

void FindBar::replaceCurrent()
{
    if (m_findField->text().isEmpty() || refuseWhenReadOnly())
        return;
    m_search.stop();
    const SearchQuery wanted = query();
    if (isMatchAt(m_editor, wanted, selectionStart(), selectionEnd())) {
        const QByteArray replacement = m_replaceField->text().toUtf8();
        m_editor.SendScintilla(Sci::SCI_TARGETFROMSELECTION);
        m_editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                               replacement.constData());
        const auto end = static_cast<unsigned long>(m_editor.SendScintilla(Sci::SCI_GETTARGETEND));
        m_editor.SendScintilla(Sci::SCI_SETSEL, end, static_cast<long>(end));
        emit textReplaced();
    }
    search(SearchDirection::Forward, selectionEnd());
}

// One pass in one go, inside one undo step: no input can reach the editor halfway. 35,000 matches in a
// 100 MiB note took about 2 s of CPU (bench BM_ReplaceAll), so the bar says what it is doing and the
// pointer waits before the pass starts.
// FIXME: the window does not repaint during that pass; slicing it would need user edits held off meanwhile.
void FindBar::replaceAll()
{
    if (m_findField->text().isEmpty() || refuseWhenReadOnly())
        return;
    m_search.stop();
    m_progress->setText(ReplacingText.toString());
    m_progress->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::size_t count = replaceEveryMatch(m_editor, query(), m_replaceField->text().toUtf8());
    QApplication::restoreOverrideCursor();
    m_progress->clear();
    if (count == 0) {
        showNotFound();
        return;
    }
    markNoMatch(false);
    say(ReplacedText.toString().arg(count));
    emit textReplaced();
}

void FindBar::showFound(std::size_t start, std::size_t end, bool wrapped)
{
    m_progress->clear();
    markNoMatch(false);
    m_editor.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(start), static_cast<long>(end));
    say(wrapped ? WrappedText.toString() : QString());
}

void FindBar::showNotFound()
{
    m_progress->clear();
    markNoMatch(true);
    say(NotFoundText.toString());
}

// On the bar and in the status bar: F3 searches with the bar closed too.
void FindBar::showProgress(int percent)
{
    const QString text = SearchingText.toString().arg(percent);
    m_progress->setText(text);
    say(text);
}

void FindBar::showStopped()
{
    m_progress->clear();
    say(StoppedText.toString());
}

void FindBar::markNoMatch(bool noMatch)
{
    if (m_findField->property("noMatch").toBool() == noMatch)
        return;
    m_findField->setProperty("noMatch", noMatch);
    m_findField->style()->unpolish(m_findField);
    m_findField->style()->polish(m_findField);
}

void FindBar::say(const QString &text)
{
    if (text.isEmpty() && !m_saying)
        return;
    m_saying = !text.isEmpty();
    emit message(text);
}

std::size_t FindBar::selectionStart() const
{
    return std::size_t(m_editor.SendScintilla(Sci::SCI_GETSELECTIONSTART));
}

std::size_t FindBar::selectionEnd() const
{
    return std::size_t(m_editor.SendScintilla(Sci::SCI_GETSELECTIONEND));
}

// Enter and Shift+Enter in the fields; Escape in the editor while the bar is open or a search runs, where
// the editor's own use of the key (ending a selection mode) would otherwise keep it from the bar.
bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (watched == &m_editor) {
        if (key->key() != Qt::Key_Escape || !(isVisible() || m_search.isRunning()))
            return false;
        const bool searching = m_search.isRunning();
        escape();
        return searching;
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (watched == m_replaceField)
        replaceCurrent();
    else if (key->modifiers() & Qt::ShiftModifier)
        findPrevious();
    else
        findNext();
    return true;
}

} // namespace ui
