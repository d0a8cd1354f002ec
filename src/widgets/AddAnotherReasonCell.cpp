/*
 * A row holding a text box, with a Done button in a bar tied to the box's keyboard. The text is
 * passed on when Done is clicked, not as it is typed.
 */
#include "widgets/AddAnotherReasonCell.h"

#include "widgets/ReasonUpdation.h"

#include "state/Constants.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace drovel {

AddAnotherReasonCell::AddAnotherReasonCell(QWidget *parent) : QWidget(parent)
{
    anotherReasonTextView = new QPlainTextEdit(this);
    anotherReasonTextView->setFont(
        kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
    anotherReasonTextView->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid rgb(131, 131, 131); border-radius: 5px; }"));
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    addDoneToolbar();
}

void AddAnotherReasonCell::addDoneToolbar()
{
    auto *bar = new QWidget(this);
    bar->hide();
    auto *layout = new QHBoxLayout(bar);
    layout->addStretch();
    auto *done = new QPushButton(QStringLiteral("Done"), bar);
    done->setFlat(true);
    layout->addWidget(done);
    // No outer layout sizes the bar, so it takes its size from its own layout before it is handed
    // over.
    bar->adjustSize();
    connect(done, &QPushButton::clicked, this, [this] { endEditingOfTextView(); });
    kit::Keyboard::setInputAccessoryView(anotherReasonTextView, bar);
}

void AddAnotherReasonCell::endEditingOfTextView()
{
    anotherReasonTextView->clearFocus();
    // A plain pointer that is not cleared when its object goes, so that object must outlive the
    // cell's use of it; while null, the text just stays in the box.
    if (reasonUpdation)
        reasonUpdation->updateReason(anotherReasonTextView->toPlainText());
}

void AddAnotherReasonCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    anotherReasonTextView->setGeometry(rect().adjusted(10, 6, -10, -6));
}

} // namespace drovel
