#include "ui/commands/Commands.h"

#include "library/LibraryEdits.h"

namespace ui {

std::optional<QString> askEntryName(Dialogs &dialogs, const QString &caption, const QString &prompt,
                                    const QString &preset)
{
    const QString answer = dialogs.askText(caption, prompt, preset);
    if (answer.isEmpty())
        return std::nullopt;
    // The answer is joined into a path: a separator or a dot name would reach outside the folder acted on.
    if (!library::isValidSingleName(answer)) {
        dialogs.message(QStringLiteral("名称无效,不能包含/或\\,也不能是.或.."));
        return std::nullopt;
    }
    return answer;
}

} // namespace ui
