#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

namespace drovel {

class SafeTextDocument;

enum class CheckrFields { ssn, description, signatureField };

// What a consent page offers its text rows: the kind of each row, where a typed text goes, and
// which row is being edited.
class CheckrSignatureTextFieldDelegate {
public:
    virtual ~CheckrSignatureTextFieldDelegate() = default;
    virtual std::optional<CheckrFields> rowKind(int row) const = 0;
    virtual void storeTypedText(CheckrFields kind, const QString &text) = 0;
    virtual void editingBegan(int row) = 0;
};

// A consent page's row for the SSN or the signed name: a header, a note and the field.
class CheckrSignatureTextField : public QWidget {
    Q_OBJECT
public:
    explicit CheckrSignatureTextField(QWidget *parent = nullptr);
    QPointer<QLabel> headerLabel;
    QPointer<QLabel> subheaderLabel;
    QPointer<QLineEdit> nameTextField;
    CheckrSignatureTextFieldDelegate *delegate = nullptr;

    virtual void setUpViews();
    virtual void configure(const QString &header, const QString &subheader, const QString &text, const QString &placeholder);

    bool textFieldShouldBeginEditing();
    // Every change is taken as typed; the resulting text goes to the page.
    bool shouldChangeCharacters(int start, int length, const QString &replacement);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A consent page's document row.
class CheckrTextViewCell : public QWidget {
    Q_OBJECT
public:
    explicit CheckrTextViewCell(QWidget *parent = nullptr);
    QPointer<QLabel> headerLabel;
    QPointer<QTextBrowser> allTermsTextView;

    virtual void setUpViews();
    // The document's markup, shown without fetching anything it names.
    void setDocumentHtml(const QString &html);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    SafeTextDocument *m_document = nullptr;
};

} // namespace drovel
