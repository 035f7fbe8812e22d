#pragma once

#include "notes/NoteFile.h"

#include <QString>

#include <cstddef>

class ILoader; // Scintilla's document loader

namespace ui {

class NoteEditor;

// Streams a note straight into a new Scintilla document while notes::readNote validates it, then shows that
// document in the editor in one step. The text is copied once, into the editor's own buffer; the editor's
// current text stays untouched until commit(), so a read that fails part-way changes nothing.
class NoteEditorLoader final : public notes::TextSink {
public:
    explicit NoteEditorLoader(NoteEditor &editor);
    ~NoteEditorLoader() override; // drops a document that was never committed
    NoteEditorLoader(const NoteEditorLoader &) = delete;
    NoteEditorLoader &operator=(const NoteEditorLoader &) = delete;

    void reserve(std::size_t bytes) override;
    void append(const char *data, std::size_t size) override;
    // EFBIG once the note is known to exceed LargestNote (from the file's size, before anything is read, or
    // as soon as the text added passes it), ENOMEM when the editor could not take more text; else 0.
    int refusal() const override { return m_refusal; }

    // Shows the loaded text in the editor (see NoteEditor::adoptDocument). Returns false, changing nothing,
    // when the note is too large or the editor ran out of memory while the text was added.
    bool commit();

    // Notes above this size are loaded without style bytes: no colouring, but half the memory, and no
    // colouring pass over the whole note (about 13 ms per MiB) when the view jumps to its end.
    static constexpr std::size_t LargestStyledNote = std::size_t(512) * 1024 * 1024;
    // Positions in the editor are ints: a larger note is refused rather than corrupted.
    static constexpr std::size_t LargestNote = std::size_t(1536) * 1024 * 1024;

private:
    void createDocument(std::size_t bytes);

    NoteEditor &m_editor;
    ILoader *m_loader = nullptr;
    std::size_t m_reserved = 0; // the size the document is made for
    std::size_t m_added = 0;
    int m_refusal = 0;
};

// Shows the note at path in the editor, read-only, when it is a legacy Chinese note (notes::readGb18030Note);
// returns false and leaves the editor as it was otherwise. The note is never written from there: the caller
// keeps treating it as a note whose read failed.
bool showGb18030Note(NoteEditor &editor, const QString &path);

} // namespace ui
