#include "support/Printers.h"

#include <cctype>

void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '[' << bytes.toHex(' ').constData() << ']';
}

namespace testsupport {

std::string testName(const std::string &name)
{
    std::string text = name;
    for (char &c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return text;
}

} // namespace testsupport
