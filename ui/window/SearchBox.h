#pragma once

#include <QComboBox>

namespace ui {

// ComboBox1: an editable box whose drop-down list stays empty. It reports double clicks and key presses
// in its text field, and never adds what is typed to its list.
class SearchBox : public QComboBox {
    Q_OBJECT
public:
    explicit SearchBox(QWidget *parent = nullptr);

signals:
    void doubleClicked();
    void keyDown(int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace ui
