#include "ui/editor/NoteEditorLoader.h"

#include "ui/editor/NoteEditor.h"

#include "notes/Gb18030Note.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>

// Scintilla's ILoader, which QScintilla does not install. The Scintilla 3.10 bundled with QScintilla 2.13
// declares it in ILexer.h in the global namespace (its type name in the library is "7ILoader"), with these
// three methods in this order, Sci_Position being ptrdiff_t. It must be that very type, namespace included:
// a look-alike of another name is another type, and calling the library's object through it is undefined.
// Scintilla owns the object; it is ended through Release() or ConvertToDocument(), never deleted here.
class ILoader {
public:
    // NOLINTBEGIN(readability-identifier-naming): Scintilla's names
    virtual int Release() = 0;
    virtual int AddData(const char *data, std::ptrdiff_t length) = 0; // 0 on success, else an SC_STATUS_ code
    virtual void *ConvertToDocument() = 0;
    // NOLINTEND(readability-identifier-naming)

protected:
    ~ILoader() = default;
};

namespace ui {

NoteEditorLoader::NoteEditorLoader(NoteEditor &editor)
    : m_editor(editor)
{}

NoteEditorLoader::~NoteEditorLoader()
{
    if (m_loader)
        m_loader->Release();
}

void NoteEditorLoader::createDocument(std::size_t bytes)
{
    if (bytes > LargestNote) {
        m_refusal = EFBIG;
        return;
    }
    const long options = bytes > LargestStyledNote ? QsciScintillaBase::SC_DOCUMENTOPTION_STYLES_NONE
                                                   : QsciScintillaBase::SC_DOCUMENTOPTION_DEFAULT;
    m_loader = reinterpret_cast<ILoader *>(
        m_editor.SendScintilla(QsciScintillaBase::SCI_CREATELOADER, static_cast<unsigned long>(bytes), options));
    if (!m_loader)
        m_refusal = ENOMEM;
}

// The document is made at the first text, not here: a note that fails on its first bytes (not UTF-8) then
// costs no buffer of its size, which is written to (zeroed) page by page when it is made.
void NoteEditorLoader::reserve(std::size_t bytes)
{
    if (bytes > LargestNote)
        m_refusal = EFBIG;
    else
        m_reserved = bytes;
}

void NoteEditorLoader::append(const char *data, std::size_t size)
{
    if (!m_loader && m_refusal == 0)
        createDocument(std::max(m_reserved, size));
    if (m_refusal != 0 || size == 0)
        return;
    m_added += size;
    if (m_added > LargestNote)
        m_refusal = EFBIG;
    else if (m_loader->AddData(data, static_cast<std::ptrdiff_t>(size)) != 0)
        m_refusal = ENOMEM;
}

bool NoteEditorLoader::commit()
{
    if (!m_loader && m_refusal == 0)
        createDocument(0);
    if (m_refusal != 0)
        return false;
    void *document = m_loader->ConvertToDocument();
    m_loader = nullptr;
    m_editor.adoptDocument(document);
    return true;
}

bool showGb18030Note(NoteEditor &editor, const QString &path)
{
    NoteEditorLoader loader(editor);
    if (!notes::readGb18030Note(path, loader) || !loader.commit())
        return false;
    editor.setReadOnly(true); // the adopted document starts writable
    return true;
}

} // namespace ui
