#include "ui/search/FullTextPanel.h"

#include "ui/search/SearchResultDelegate.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr QStringView PanelTitle = u"全文查询";
constexpr QStringView FoundText = u"共找到 %1 处,%2 篇笔记";
constexpr QStringView NotFoundText = u"未找到";
constexpr QStringView SearchingText = u",正在查询...";
constexpr QStringView UnreadableText = u",%1 篇笔记无法读取";
constexpr QStringView ShownText = u",显示前 %1 处";
constexpr QStringView QueryName = u"全文查询框";
constexpr QStringView ResultsName = u"查询结果";
constexpr QStringView ClearCaption = u"清除";
// The share of the window's height the panel takes when it first appears: the notes stay the main view.
constexpr int WindowHeightShare = 3;

} // namespace

FullTextPanel::FullTextPanel(Library library, QWidget *parent)
    : QDockWidget(PanelTitle.toString(), parent)
    , m_library(std::move(library))
{
    setObjectName(QStringLiteral("FullTextPanel"));
    // Not floatable: docked, its shortcuts and the window's stay one set.
    setFeatures(DockWidgetClosable | DockWidgetMovable);

    m_pause.setSingleShot(true);
    m_pause.setInterval(TypingPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &FullTextPanel::startSearch);
    connect(&m_search, &library::FullTextSearch::batchReady, this, &FullTextPanel::showBatch);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

// The panel starts hidden: its field and list are made when it is first shown, so the window's start does
// not pay for them. Nothing reaches them before: a search starts only from the field.
void FullTextPanel::setupWidgets()
{
    if (m_query)
        return;
    m_query = new QLineEdit;
    m_query->setObjectName(QStringLiteral("FullTextQuery"));
    m_query->setClearButtonEnabled(true);
    // Qt gives the field's clear button neither a text nor a name, so a screen reader would announce a button
    // of nothing.
    for (QToolButton *button : m_query->findChildren<QToolButton *>())
        button->setAccessibleName(ClearCaption.toString());
    m_query->setAccessibleName(QueryName.toString());
    m_query->installEventFilter(this);

    m_model = new SearchResultModel(this);
    m_results = new QListView;
    m_results->setObjectName(QStringLiteral("FullTextResults"));
    m_results->setAccessibleName(ResultsName.toString());
    m_results->setModel(m_model);
    m_results->setItemDelegate(new SearchResultDelegate(m_results));
    m_results->setUniformItemSizes(true);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // rows fit the list's width instead
    m_results->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_results->setSelectionMode(QAbstractItemView::SingleSelection);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("FullTextStatus"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);
    column->addWidget(m_query);
    column->addWidget(m_results, 1);
    column->addWidget(m_status);
    setWidget(content);
    setFocusProxy(m_query);
    setTabOrder(m_query, m_results);

    connect(m_query, &QLineEdit::textEdited, this, &FullTextPanel::queryEdited);
    connect(m_query, &QLineEdit::returnPressed, this, &FullTextPanel::chooseFromField);
    connect(m_results, &QListView::activated, this, &FullTextPanel::chooseRow);
}

void FullTextPanel::setVisible(bool visible)
{
    if (visible)
        setupWidgets();
    else
        dropUnfinishedSearch();
    QDockWidget::setVisible(visible);
    if (visible && m_searchWhenShown) {
        m_searchWhenShown = false;
        startSearch();
    }
}

// A search cancelled half-way would leave its rows and its "正在查询..." behind with nothing running: the
// rows go, and the field's text is searched again when the panel is shown.
void FullTextPanel::dropUnfinishedSearch()
{
    m_chooseFirstFound = false;
    if (!m_query || (!m_search.isRunning() && !m_pause.isActive()))
        return;
    m_pause.stop();
    m_search.cancel();
    m_model->clear();
    m_status->clear();
    m_searchWhenShown = true;
}

void FullTextPanel::openOrFocus()
{
    show();
    raise();
    fitIntoWindow();
    m_query->setFocus(Qt::ShortcutFocusReason);
    m_query->selectAll();
}

// Left to its size hint a docked panel takes nearly half of the window; later the user's own size stays.
void FullTextPanel::fitIntoWindow()
{
    auto *window = qobject_cast<QMainWindow *>(parentWidget());
    if (m_fitted || !window)
        return;
    m_fitted = true;
    window->resizeDocks({this}, {window->height() / WindowHeightShare}, Qt::Vertical);
}

bool FullTextPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_query && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        enterResults();
        return true;
    }
    return QDockWidget::eventFilter(watched, event);
}

void FullTextPanel::enterResults()
{
    const QModelIndex first = m_model->index(0);
    m_results->setFocus(Qt::TabFocusReason);
    m_results->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
}

// Enter in the field: the selected result, else the first; before any result has arrived, the first one
// found (typing that has not been searched yet is searched at once).
void FullTextPanel::chooseFromField()
{
    if (m_pause.isActive())
        startSearch();
    const QModelIndexList selected = m_results->selectionModel()->selectedIndexes();
    if (m_pause.isActive()) // the library is busy: the rows shown are not this text's yet
        m_chooseFirstFound = true;
    else if (!selected.isEmpty())
        chooseRow(selected.first());
    else if (m_model->rowCount() > 0)
        chooseRow(m_model->index(0));
    else
        m_chooseFirstFound = m_search.isRunning();
}

void FullTextPanel::queryEdited()
{
    m_chooseFirstFound = false;
    m_search.cancel();
    m_pause.start();
}

void FullTextPanel::startSearch()
{
    m_pause.stop();
    if (m_library.isBusy && m_library.isBusy()) {
        m_pause.start(); // try again once the refresh has ended
        return;
    }
    m_model->clear();
    const QString query = m_query->text();
    if (query.isEmpty()) {
        m_search.cancel();
        m_status->clear();
        return;
    }
    m_status->setText(SearchingText.toString().mid(1));
    m_search.start(m_library.dataRoot(), query);
}

void FullTextPanel::showBatch(const library::SearchBatch &batch)
{
    m_model->append(batch.notes);
    showMoreAtTheEnd();
    showStatus(batch.counts);
    if (m_chooseFirstFound && (m_model->rowCount() > 0 || batch.counts.complete)) {
        m_chooseFirstFound = false;
        chooseRow(m_model->index(0));
    }
}

// The list asks for more rows as it is scrolled to its end; rows that arrive while its end is in view
// already are shown without waiting for another scroll.
void FullTextPanel::showMoreAtTheEnd()
{
    const int rows = m_model->rowCount();
    if (rows == 0 || !m_model->canFetchMore({}))
        return;
    // Not laid out yet, the last row has no place: the list asks itself once it has laid the rows out.
    if (m_results->viewport()->rect().intersects(m_results->visualRect(m_model->index(rows - 1))))
        m_model->fetchMore({});
}

void FullTextPanel::showStatus(const library::SearchCounts &counts)
{
    QString text = counts.matchingLines == 0 && counts.complete
                       ? NotFoundText.toString()
                       : FoundText.toString().arg(counts.matchingLines).arg(counts.matchingNotes);
    if (counts.shownLines < counts.matchingLines)
        text += ShownText.toString().arg(counts.shownLines);
    if (counts.unreadableNotes > 0)
        text += UnreadableText.toString().arg(counts.unreadableNotes);
    if (!counts.complete)
        text += SearchingText.toString();
    m_status->setText(text);
}

void FullTextPanel::chooseRow(const QModelIndex &index)
{
    if (index.isValid())
        emit matchChosen(m_model->matchAt(index.row()));
}

} // namespace ui
