#include "fields/NotesCell.h"

#include "fields/NotesDelegate.h"
#include "widgets/CellButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

namespace drovel {

NotesCell::NotesCell(QWidget *parent)
    : QWidget(parent), headerLabel(new QLabel), descriptionView(new QTextEdit), placeholderLabel(new QLabel(descriptionView)),
      actionButton(new CellButton), activityIndicator(new kit::ActivityIndicatorView)
{
    setFixedHeight(72);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 12, 4);
    column->setSpacing(2);
    QFont small = headerLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    headerLabel->setFont(small);
    headerLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.5);"));
    column->addWidget(headerLabel);
    auto *row = new QHBoxLayout;
    descriptionView->setFrameStyle(QFrame::NoFrame);
    descriptionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    descriptionView->installEventFilter(this);
    placeholderLabel->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.35);"));
    placeholderLabel->move(4, 2);
    placeholderLabel->resize(260, 24);
    activityIndicator->setFixedSize(20, 20);
    row->addWidget(descriptionView, 1);
    row->addWidget(activityIndicator);
    row->addWidget(actionButton);
    column->addLayout(row);
}

bool NotesCell::descriptionTakesTouches() const
{
    return !descriptionView->testAttribute(Qt::WA_TransparentForMouseEvents);
}

void NotesCell::setDescriptionTakesTouches(bool takes)
{
    descriptionView->setAttribute(Qt::WA_TransparentForMouseEvents, !takes);
}

bool NotesCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == descriptionView && delegate) {
        if (event->type() == QEvent::FocusIn)
            delegate->notesDidBeginEditing(descriptionTag);
        else if (event->type() == QEvent::FocusOut)
            delegate->notesDidEndEditing(descriptionTag);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace drovel
