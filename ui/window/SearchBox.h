#pragma once

#include <QComboBox>

namespace ui {

// ComboBox1: an editable box whose drop-down list stays empty. It reports double clicks in its text field
// and the keys pressed while it has the focus, and never adds what is typed to its list.
class SearchBox : public QComboBox {
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr);

signals:
    void doubleClicked();
    void keyDown(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The box is its line edit's focus proxy, so the keys a user types arrive here, never at the line edit.
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace ui
