#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;

namespace kit {
class ImageView;
}

namespace drovel {

class KeyWordSectionHeaderDelegate;

// The keyword section's header: a search field whose every keystroke becomes the keyword on
// Singleton at once (the wallet's keyword or the task lists'). Loaded from the nib
// "KeyWordSectionHeader"; the sheet is its delegate and owns it through its table.
class KeyWordSectionHeader : public QWidget {
    Q_OBJECT
public:
    explicit KeyWordSectionHeader(QWidget *parent = nullptr);

    QPointer<QWidget> seperationView;
    QPointer<kit::ImageView> searchIcon;
    QPointer<QLineEdit> keywordTextField;
    KeyWordSectionHeaderDelegate *delegate = nullptr;
    bool fromAgentWallet = false;

    // The field's delegate operations; the field's own editing goes through them.
    bool textFieldShouldBeginEditing();
    bool textFieldShouldEndEditing();
    // The range counts UTF-16 units of the field's text, as QString does.
    bool shouldChangeCharacters(qsizetype location, qsizetype length, const QString &replacement);
    // Gives up the keyboard, which ends editing once.
    bool textFieldShouldReturn();
    bool textFieldShouldClear();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    QString &keyword() const;
    void fieldEdited(const QString &text);

    bool m_editing = false;
    // The text an edit of the field started from (the keyword it showed).
    std::optional<QString> m_beforeChange;
};

} // namespace drovel
