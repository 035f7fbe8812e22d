#pragma once

#include <QString>

class QWidget;

namespace ui {

// Every box the program shows goes through here, so that tests can script the answers.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Input dialog: caption, prompt, one field preset with preset (fully selected, at most 255 characters),
    // "OK" (Enter) and "Cancel" (Escape). Returns the field's text after OK and preset after Cancel or close;
    // nothing is trimmed.
    virtual QString askText(const QString &caption, const QString &prompt, const QString &preset) = 0;
    // Plain message box: caption "Quillmere", no icon, OK.
    virtual void message(const QString &text) = 0;
    // Confirmation box: caption "系统提示", information icon, OK and Cancel; true only for OK.
    virtual bool confirm(const QString &question) = 0;
    // Error box: caption "Quillmere", error icon, OK, showing errorBoxText(text).
    virtual void error(const QString &text) = 0;
    // The same error box for a failure found while the user types (a refused or failed autosave): it must not
    // take the keyboard, or the keys typed on after it appears would go to the box and be lost. Returns at once.
    virtual void errorWhileTyping(const QString &text) { error(text); }
};

inline constexpr int InputMaxLength = 255;

// The error box's text: text with "." appended when its last character's code is above that of ".".
QString errorBoxText(const QString &text);

// The real boxes, modal over parent.
class WidgetDialogs : public Dialogs {
public:
    explicit WidgetDialogs(QWidget *parent);

    QString askText(const QString &caption, const QString &prompt, const QString &preset) override;
    void message(const QString &text) override;
    bool confirm(const QString &question) override;
    void error(const QString &text) override;
    void errorWhileTyping(const QString &text) override;

private:
    QWidget *m_parent;
};

} // namespace ui
