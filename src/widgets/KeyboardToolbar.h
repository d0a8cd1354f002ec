#pragma once
#include <QPointer>
#include <QToolBar>

namespace drovel {

// What a form owner does with the toolbar's taps.
class KeyboardDelegate {
public:
    virtual ~KeyboardDelegate() = default;
    virtual void doneTapped() = 0;
    virtual void moveToNextField(QWidget *current) = 0;
    virtual void moveToPreviousField(QWidget *current) = 0;
};

// The bar above the keyboard of the forms: " < ", " > " and Done, handed to the owner.
class KeyboardToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit KeyboardToolbar(QWidget *parent = nullptr) : QToolBar(parent) {}

    KeyboardDelegate *keyboardDelegate = nullptr;
    // The input being edited; set by the owner when an input begins editing.
    QPointer<QWidget> currentTextField;

    // A new hidden bar over a form's view for its owner, in place of the one `bar` held.
    static void replace(QPointer<KeyboardToolbar> &bar, QWidget *view, KeyboardDelegate *owner);

    void setupButtons();
    void goToNextField();
    void goToPreviousField();
    void doneAction();
    void nextAction() { goToNextField(); }
    void prevAction() { goToPreviousField(); }
};

} // namespace drovel
