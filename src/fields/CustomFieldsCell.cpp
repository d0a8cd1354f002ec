/*
 * Builds the row of a text-like custom field and carries events between its widgets and the owner.
 * The constructor connects the text view's hooks to the textView... methods, which put the
 * question to `delegate` and take a missing delegate as a yes. After an edit, the cell itself only
 * switches the placeholder and measures the text; it asks the owner for more height when the text
 * has outgrown the view. A tap on the action button is passed on in the same way.
 */
#include "fields/CustomFieldsCell.h"

#include "fields/CustomFieldDelegate.h"
#include "fields/FieldTextView.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/TextHelpers.h"
#include "widgets/CellButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>

namespace drovel {
namespace {
QFont valueFont()
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16));
}
} // namespace

// The placeholder is made as a child of the text view, so `detailView` must be initialised first.
// Members are initialised in the order the header declares them, not in the order written here;
// keep `detailView` above `placeholderLabel` there.
CustomFieldsCell::CustomFieldsCell(QWidget *parent)
    : QWidget(parent), icon(new QLabel), detailView(new FieldTextView), activityIndicator(new kit::ActivityIndicatorView),
      actionButton(new CellButton), placeholderLabel(new QLabel(detailView))
{
    setMinimumHeight(56);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 12, 6);
    icon->setFixedSize(22, 22);
    activityIndicator->setFixedSize(20, 20);
    activityIndicator->stopAnimating();
    // Adding to the layout makes the cell the parent of these widgets, which were made without
    // one, so they are deleted with it.
    row->addWidget(icon);
    row->addWidget(detailView, 1);
    row->addWidget(activityIndicator);
    row->addWidget(actionButton);

    placeholderLabel->setFont(valueFont());
    placeholderLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.5);"));
    placeholderLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholderLabel->move(4, 4);
    placeholderLabel->resize(260, 24);
    detailView->setFont(valueFont());
    detailView->setTextColor(Qt::black);
    QPalette palette = detailView->palette();
    palette.setColor(QPalette::Highlight, colors::themeColor());
    detailView->setPalette(palette);
    detailView->shouldBeginEditing = [this] { return textViewShouldBeginEditing(); };
    detailView->shouldChangeText = [this](const QString &replacement) { return textViewShouldChangeText(replacement); };
    detailView->shouldEndEditing = [this] { return textViewShouldEndEditing(); };
    connect(detailView, &FieldTextView::textEdited, this, [this] { textViewDidChange(); });
    actionButton->setNormalImage(QStringLiteral("doneSmall"));
    actionButton->setSelectedImage(QStringLiteral("edit"));
    actionButton->setTint(colors::themeColor());
    connect(actionButton, &QPushButton::clicked, this, &CustomFieldsCell::editButtonAction);
}

bool CustomFieldsCell::textViewShouldBeginEditing()
{
    auto *owner = delegate.get();
    return !owner || owner->customFieldShouldBeginEditing(*detailView);
}

bool CustomFieldsCell::textViewShouldChangeText(const QString &replacement)
{
    // Only a replacement that is exactly one line break is special. Text pasted as "ab\ncd" is
    // offered in one piece and passes here with its break.
    if (replacement != QLatin1String("\n"))
        return true;
    auto *owner = delegate.get();
    // Return asks whether editing should end, and the same answer decides whether the break goes
    // in: a no keeps it out, a yes or a missing owner lets it in.
    return !owner || owner->customFieldShouldEndEditing(*detailView);
}

bool CustomFieldsCell::textViewShouldEndEditing()
{
    detailView->updateGeometry();
    auto *owner = delegate.get();
    // A no holds only against resignFirstResponder. When focus has gone elsewhere, the view still
    // asks but ends editing whatever the answer.
    return !owner || owner->customFieldShouldEndEditing(*detailView);
}

void CustomFieldsCell::textViewDidChange()
{
    const QString text = detailView->toPlainText();
    placeholderLabel->setVisible(text.isEmpty());
    // Only growth is reported: in a view 40 high, text needing 57 reaches the owner, while text
    // shrinking to 20 does not.
    if (detailView->height() < neededTextHeight(text)) {
        if (auto *owner = delegate.get())
            owner->customFieldTextNeedsHeight(text);
    }
}

double CustomFieldsCell::neededTextHeight(const QString &text) const
{
    // The font must be the one the constructor gave the text view, or the measure won't match what
    // is drawn. A view 210 wide is measured at 200.
    return textBoundingRect(text, valueFont(), detailView->width() - 10).height();
}

void CustomFieldsCell::editButtonAction()
{
    if (auto *owner = delegate.get())
        owner->customFieldEditButtonTapped(*actionButton);
}

void CustomFieldsCell::setIcon(const QString &name, const QColor &tint)
{
    m_iconName = name;
    m_iconTint = tint;
    // The aspect ratio is kept, so a 44 x 22 image becomes 22 x 11 in the 22 x 22 label.
    icon->setPixmap(QPixmap::fromImage(kit::View::tinted(Singleton::shared().imageFromBundle(name), tint))
                        .scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void CustomFieldsCell::setValueColor(const QColor &color)
{
    m_valueColor = color;
    detailView->setTextColor(color);
}

bool CustomFieldsCell::isEditable() const
{
    return !detailView->isReadOnly();
}

void CustomFieldsCell::setEditable(bool editable)
{
    // While the view is read-only, becomeFirstResponder fails before it asks the owner, so the
    // delegate hears nothing of such a tap.
    detailView->setReadOnly(!editable);
}

} // namespace drovel
