#pragma once

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

// A shown editor wired to its session the way the window wires them: every key and mouse release autosaves.
class ShownEditorTest : public ::testing::Test {
protected:
    ShownEditorTest()
    {
        editor.resize(640, 400);
        editor.show();
        if (!QTest::qWaitForWindowExposed(&editor))
            ADD_FAILURE() << "editor not exposed";
        QObject::connect(&editor, &ui::NoteEditor::keyReleased, &session, &ui::NoteSession::autosave);
        QObject::connect(&editor, &ui::NoteEditor::mouseReleased, &session, &ui::NoteSession::autosave);
    }

    // Turns the event loop, as the window's loop turns after a key, until the session's writes have ended and
    // their outcome (the note's new identity, a failure's message) is taken.
    void settle()
    {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !session.isWriting(); }, 10000)) << "a write never ended";
    }

    QTemporaryDir dir;
    ui::NoteEditor editor;
    ui::NoteSession session{editor};
};
