/*
 * Builds the two kinds of row a consent page is made of, one with a text field and one with a
 * formatted document. The field row keeps no typed text of its own beyond the field: each edit
 * asks the delegate which kind the row is, using the number in the field's "tag" property, and
 * hands the text over under that kind. Both rows compute their height in sizeHint and place their
 * children in resizeEvent, so the two calculations have to change together.
 */
#include "signup/CheckrCells.h"

#include "widgets/ScaledFont.h"
#include "widgets/SafeTextDocument.h"
#include "state/Constants.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QKeyEvent>

namespace drovel {
namespace {
}

CheckrSignatureTextField::CheckrSignatureTextField(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    headerLabel = new QLabel(this);
    subheaderLabel = new QLabel(this);
    subheaderLabel->setWordWrap(true);
    nameTextField = new QLineEdit(this);
    // Plain text keeps any markup in the header or note from being interpreted.
    for (QLabel *label : {headerLabel.data(), subheaderLabel.data()})
        label->setTextFormat(Qt::PlainText);
    setUpViews();
}

void CheckrSignatureTextField::setUpViews()
{
    headerLabel->setFont(scaledFont(QStringLiteral("Montserrat-SemiBold"), 16));
    subheaderLabel->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
    kit::View::setTextColor(subheaderLabel, QColor(0, 0, 0, 128));
    nameTextField->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
    // The line edit has no signal for gaining focus, so the start of editing is caught in
    // eventFilter.
    nameTextField->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText, so configure does not send its
    // own text back to the page. A row for which rowKind gives nothing stores nothing.
    connect(nameTextField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing, pasting and input methods all end here: the page keeps the text as it now reads.
        if (delegate)
            if (const std::optional<CheckrFields> kind = delegate->rowKind(nameTextField->property("tag").toInt()))
                delegate->storeTypedText(*kind, text);
    });
}

void CheckrSignatureTextField::configure(const QString &header, const QString &subheader, const QString &text,
                                         const QString &placeholder)
{
    headerLabel->setText(header);
    subheaderLabel->setText(subheader);
    nameTextField->setText(text);
    nameTextField->setPlaceholderText(placeholder);
    // A new note may wrap to a different number of lines, so the layout has to ask for the size
    // again.
    updateGeometry();
}

bool CheckrSignatureTextField::textFieldShouldBeginEditing()
{
    if (delegate)
        delegate->editingBegan(nameTextField->property("tag").toInt());
    return true;
}

// Works out the text as it would read after the change, on a copy, and leaves the field itself
// alone: replacing 1 character at 2 in "abc" with "d" stores "abd".
bool CheckrSignatureTextField::shouldChangeCharacters(int start, int length, const QString &replacement)
{
    const QString updated = QString(nameTextField->text()).replace(start, length, replacement);
    if (delegate)
        if (const std::optional<CheckrFields> kind = delegate->rowKind(nameTextField->property("tag").toInt()))
            delegate->storeTypedText(*kind, updated);
    return true;
}

bool CheckrSignatureTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == nameTextField && event->type() == QEvent::FocusIn)
        textFieldShouldBeginEditing();
    // The event is only observed; passing it on lets the field take the focus as usual.
    return QWidget::eventFilter(watched, event);
}

// The sum follows resizeEvent from top to bottom: with a note 34 high it is 20 + 24 + 6 + 34 + 10
// + 40 + 10 = 144. The width is at least 200, so a row not yet laid out still gets a usable
// height.
QSize CheckrSignatureTextField::sizeHint() const
{
    const int width = std::max(200, this->width());
    return {width, 20 + 24 + 6 + subheaderLabel->heightForWidth(width - 32) + 10 + 40 + 10};
}

void CheckrSignatureTextField::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width() - 32;
    int y = 20;
    headerLabel->setGeometry(16, y, w, 24);
    y += 30;
    const int note = subheaderLabel->heightForWidth(w);
    subheaderLabel->setGeometry(16, y, w, note);
    y += note + 10;
    nameTextField->setGeometry(16, y, w, 40);
}

CheckrTextViewCell::CheckrTextViewCell(QWidget *parent) : QWidget(parent)
{
    kit::View::setBackgroundColor(this, Qt::white);
    headerLabel = new QLabel(this);
    allTermsTextView = new QTextBrowser(this);
    m_document = new SafeTextDocument(allTermsTextView);
    allTermsTextView->setDocument(m_document);
    allTermsTextView->setOpenLinks(false);
    allTermsTextView->setOpenExternalLinks(false);
    allTermsTextView->setFrameShape(QFrame::NoFrame);
    // Without a vertical scroll bar the row has to be as tall as the document, which sizeHint
    // provides.
    allTermsTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUpViews();
}

void CheckrTextViewCell::setUpViews()
{
    headerLabel->setFont(scaledFont(QStringLiteral("Montserrat-SemiBold"), 16));
    allTermsTextView->setFont(scaledFont(QStringLiteral("Montserrat-Regular"), 14));
}

void CheckrTextViewCell::setDocumentHtml(const QString &html)
{
    m_document->setHtml(html);
    updateGeometry();
}

// Wraps the document to the text area's width before measuring, and rounds up so the last line is
// not cut. With a header and a document 100.2 high this gives 10 + 30 + 101 + 10 = 151, from which
// resizeEvent leaves the document its 101.
QSize CheckrTextViewCell::sizeHint() const
{
    const int width = std::max(200, this->width());
    m_document->setTextWidth(width - 24);
    const int header = headerLabel->text().isEmpty() ? 0 : 30;
    return {width, 10 + header + int(std::ceil(m_document->size().height())) + 10};
}

void CheckrTextViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int header = headerLabel->text().isEmpty() ? 0 : 30;
    headerLabel->setGeometry(12, 10, width() - 24, header);
    allTermsTextView->setGeometry(12, 10 + header, width() - 24, height() - 20 - header);
}

} // namespace drovel
