#pragma once

#include "base/Result.h"
#include "notes/NoteFile.h"

#include <QString>

// Legacy Chinese notes: notes that older editors saved in GB18030 (which contains GBK and GB2312) instead of
// UTF-8. Such a note is shown, never written: a write would turn it into UTF-8 behind the user's back.
namespace notes {

// Reads the note at path as GB18030 and streams its text to sink as UTF-8 with every line break turned into
// one LF, as readNote does. Nearly any bytes that pair up decode as GB18030, so the rule is strict: every
// sequence must be valid (none ill-formed or cut short, also at the end), the note must not begin with the
// UTF-8 mark (a note that claims UTF-8 and is broken is no legacy note), and its text may hold no control
// character other than tab, CR and LF (NUL or another control character means a binary file, or another
// encoding that happens to decode). A note that breaks the rule fails with the reason readNote gives for
// bytes that are not UTF-8; one that cannot be opened or read, or that sink refuses, with "Cannot open file
// "<path>". <strerror>".
base::Result<> readGb18030Note(const QString &path, TextSink &sink);

} // namespace notes
