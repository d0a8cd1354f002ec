#pragma once
#include <QColor>
#include <QWidget>

class QLabel;
class QTextEdit;

namespace drovel {

class CellButton;
class CustomFieldDelegate;

// The cell of a plain custom-field value: an icon, the value in a text view, an action button and a
// placeholder. It edits the value itself and reports through its delegate.
class CustomFieldsCell : public QWidget {
    Q_OBJECT
public:
    enum class Keyboard { standard, decimalPad, numberPad, email, url };

    explicit CustomFieldsCell(QWidget *parent = nullptr);

    QLabel *icon = nullptr;
    QTextEdit *detailView = nullptr;
    CellButton *actionButton = nullptr;
    QLabel *placeholderLabel = nullptr;
    CustomFieldDelegate *delegate = nullptr;
    int detailViewTag = 0;
    Keyboard keyboardType = Keyboard::standard;
    bool capitalizesWords = false;

    QString iconName() const { return m_iconName; }
    void setIcon(const QString &name, const QColor &tint = Qt::black);
    QColor iconTint() const { return m_iconTint; }
    QColor valueColor() const { return m_valueColor; }
    void setValueColor(const QColor &color);
    bool isEditable() const;
    void setEditable(bool editable);
    bool takesTouches() const { return !testAttribute(Qt::WA_TransparentForMouseEvents); }
    void setTakesTouches(bool takes) { setAttribute(Qt::WA_TransparentForMouseEvents, !takes); }

private:
    QString m_iconName;
    QColor m_iconTint = Qt::black;
    QColor m_valueColor = Qt::black;
};

} // namespace drovel
