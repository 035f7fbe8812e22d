#pragma once

#include "ui/commands/Commands.h"
#include "ui/window/LibraryTreeView.h"
#include "ui/editor/NoteEditor.h"
#include "ui/window/Unit1.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <memory>

// Names the rows of a table of cases after their `name` field.
struct ParamName {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row> &row) const
    {
        return row.param.name;
    }
};

// Prints a row of a table by its name instead of its bytes.
template <typename Row>
    requires requires(const Row &row) { row.name; }
void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}

// Boxes answered from a script; every box shown is recorded in order as "kind: text".
class ScriptedDialogs : public ui::Dialogs {
public:
    std::deque<QString> answers;      // askText answers; none left means the user cancels
    std::deque<bool> confirmations;   // confirm answers; none left means Cancel
    QStringList shown;

    QString askText(const QString &caption, const QString &prompt, const QString &preset) override
    {
        shown << QStringLiteral("ask: %1 | %2 | %3").arg(caption, prompt, preset);
        if (answers.empty())
            return preset;
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void message(const QString &text) override { shown << QStringLiteral("message: ") + text; }
    bool confirm(const QString &question) override
    {
        shown << QStringLiteral("confirm: ") + question;
        if (confirmations.empty())
            return false;
        const bool answer = confirmations.front();
        confirmations.pop_front();
        return answer;
    }
    void error(const QString &text) override { shown << QStringLiteral("error: ") + text; }
};

// Hand-offs recorded as "kind: argument" instead of starting other programs.
class RecordingShell : public ui::Shell {
public:
    QStringList calls;
    void openFolder(const QString &folder) override { calls << QStringLiteral("folder: ") + folder; }
    void showInFileManager(const QString &file) override { calls << QStringLiteral("show: ") + file; }
    void openInTextEditor(const QString &file) override { calls << QStringLiteral("edit: ") + file; }
    void openUrl(const QUrl &url) override { calls << QStringLiteral("url: ") + url.toString(); }
};

// The real window over a library in a temporary folder, driven by real mouse and key events.
class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedDialogs> m_dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingShell> m_shell = std::make_shared<RecordingShell>();
    std::unique_ptr<ui::TForm1> m_form;

    QString root() const { return m_dir.path() + QStringLiteral("/Data/"); }

    void makeFolder(const QString &relative) { ASSERT_TRUE(QDir().mkpath(root() + relative)); }
    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(root() + relative).absolutePath());
        QFile file(root() + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString &relative) const
    {
        QFile file(root() + relative);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    void openWindow(QDate today = QDate(2024, 3, 7))
    {
        ui::FormServices services;
        const QString dataRoot = root();
        services.dataRoot = [dataRoot] { return dataRoot; };
        services.dialogs = m_dialogs;
        services.shell = m_shell;
        services.today = [today] { return today; };
        m_form = std::make_unique<ui::TForm1>(std::move(services));
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    }

    template <typename T = QObject> T *find(const char *name) const
    {
        T *found = m_form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    ui::LibraryTreeView *tree() const { return find<ui::LibraryTreeView>("TreeView1"); }
    ui::NoteEditor *editor() const { return find<ui::NoteEditor>("SynMemo1"); }
    QComboBox *searchBox() const { return find<QComboBox>("ComboBox1"); }
    QAction *item(const char *name) const { return find<QAction>(name); }

    // The index of the node at the relative path "Work/plan.txt", its ancestors expanded.
    QModelIndex nodeAt(const QString &relative) const
    {
        const QAbstractItemModel *model = tree()->model();
        QModelIndex parent;
        for (const QString &name : relative.split(QLatin1Char('/'))) {
            QModelIndex found;
            for (int row = 0; row < model->rowCount(parent) && !found.isValid(); ++row) {
                const QModelIndex candidate = model->index(row, 0, parent);
                if (candidate.data().toString() == name)
                    found = candidate;
            }
            if (!found.isValid())
                return {};
            if (parent.isValid())
                tree()->expand(parent);
            parent = found;
        }
        return parent;
    }

    void clickNode(const QString &relative, Qt::MouseButton button = Qt::LeftButton)
    {
        const QModelIndex index = nodeAt(relative);
        ASSERT_TRUE(index.isValid()) << relative.toStdString();
        tree()->scrollTo(index);
        const QRect rect = tree()->visualRect(index);
        QTest::mouseClick(tree()->viewport(), button, {}, rect.center());
    }

    void clickEmptyTreeArea()
    {
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {},
                          QPoint(20, tree()->viewport()->height() - 5));
    }

    void typeInEditor(const QString &text)
    {
        editor()->setFocus();
        QTest::keyClicks(editor(), text);
    }

    QString status(int panel) const { return m_form->statusText(panel); }
};
