#pragma once
#include "util/WeakDelegate.h"

#include <QColor>
#include <QWidget>

class QLabel;

namespace kit {
class ActivityIndicatorView;
}

namespace drovel {

class CellButton;
class CustomFieldDelegate;
class FieldTextView;

// The cell of a text-like custom field: an icon, the value in a growing text view with a placeholder,
// an edit / done button and a spinner. It decides nothing: every decision goes to its delegate.
class CustomFieldsCell : public QWidget {
    Q_OBJECT
public:
    enum class Keyboard { standard, decimalPad, numberPad, email, url };

    explicit CustomFieldsCell(QWidget *parent = nullptr);

    QLabel *icon = nullptr;
    FieldTextView *detailView = nullptr;
    kit::ActivityIndicatorView *activityIndicator = nullptr;
    CellButton *actionButton = nullptr;
    QLabel *placeholderLabel = nullptr;
    WeakDelegate<CustomFieldDelegate> delegate;
    Keyboard keyboardType = Keyboard::standard;
    bool capitalizesWords = false;

    // The text view's hooks, as the owner's answers.
    bool textViewShouldBeginEditing();
    bool textViewShouldChangeText(const QString &replacement);
    bool textViewShouldEndEditing();
    virtual void textViewDidChange();
    void editButtonAction();

    QString iconName() const { return m_iconName; }
    void setIcon(const QString &name, const QColor &tint = Qt::black);
    QColor iconTint() const { return m_iconTint; }
    QColor valueColor() const { return m_valueColor; }
    void setValueColor(const QColor &color);
    bool isEditable() const;
    void setEditable(bool editable);
    bool takesTouches() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setTakesTouches(bool takes) { setAttribute(Qt::WA_TransparentForMouseEvents, !takes); }

    // The height the text needs in the cell's font at the text view's width less 10.
    double neededTextHeight(const QString &text) const;

private:
    QString m_iconName;
    QColor m_iconTint = Qt::black;
    QColor m_valueColor = Qt::black;
};

} // namespace drovel
