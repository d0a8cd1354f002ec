#pragma once
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QWidget>

namespace drovel {

class TermsAndConditionsProtocol {
public:
    virtual ~TermsAndConditionsProtocol() = default;
    virtual void termsCheckboxChanged(bool checked) = 0;
    virtual void termsLinkTapped() = 0;
};

// A checkbox beside a text in which one phrase may be a link. It reports ticks and link taps to its
// delegate and decides nothing itself; the link never opens from here.
class TermsAndConditionsView : public QWidget {
    Q_OBJECT
public:
    explicit TermsAndConditionsView(QWidget *parent = nullptr);

    QPointer<QWidget> outerView;
    QPointer<QPushButton> checkButton;
    QPointer<QTextBrowser> tncTextView;
    QPointer<QWidget> outerCheckboxView;
    TermsAndConditionsProtocol *delegate = nullptr;
    QString tncText;
    QString hyperlinkText;

    virtual void setUpCheckbox();
    virtual void setTermsText();
    virtual void checkBoxAction();
    void notifyLinkTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The checkbox look the terms views share: empty and ticked images tinted in the theme blue, and a
// hidden red outline around the box for warnings.
void styleTermsCheckbox(QPushButton *checkButton, QWidget *outerCheckboxView);
// Shows the text in the text view with the first occurrence of the phrase as a link to the agent's
// terms page; without the phrase the text shows plain. No markup of the text is interpreted.
void setLinkedText(QTextBrowser *view, const QString &text, const QString &phrase, double textSize, double linkSize);

} // namespace drovel
