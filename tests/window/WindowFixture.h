#pragma once

#include "support/Bytes.h"
#include "support/Doubles.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"
#include "ui/editor/NoteEditor.h"
#include "ui/window/LibraryTreeView.h"
#include "ui/window/Unit1.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <memory>

// The real window over a library in a temporary folder, driven by real mouse and key events. The boxes and
// hand-offs it shows go into m_log (see support/Doubles.h).
class WindowTest : public ::testing::Test {
protected:
    LibraryFixture m_library;
    QStringList m_log;
    std::shared_ptr<testsupport::ScriptedDialogs> m_dialogs = std::make_shared<testsupport::ScriptedDialogs>(m_log);
    std::shared_ptr<testsupport::RecordingShell> m_shell = std::make_shared<testsupport::RecordingShell>(m_log);
    std::unique_ptr<ui::TForm1> m_form;

    QString root() const { return m_library.root(); }

    void makeFolder(const QString &relative) { m_library.folder(relative); }
    void writeFile(const QString &relative, const QByteArray &bytes) { m_library.file(relative, bytes); }
    QByteArray readFile(const QString &relative) const { return m_library.bytes(relative); }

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
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_form->libraryListed() && m_form->fullySetUp(); }));
    }

    template <typename T = QObject>
    T *find(const char *name) const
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
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(20, tree()->viewport()->height() - 5));
    }

    void typeInEditor(const QString &text)
    {
        editor()->setFocus();
        QTest::keyClicks(editor(), text);
    }

    QString status(int panel) const { return m_form->statusText(panel); }
};
