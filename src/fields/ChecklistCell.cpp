/*
 * Builds a checklist row of tick button, title and spinner; the children are made without a parent
 * and become the cell's own when the layout takes them in.
 */
#include "fields/ChecklistCell.h"

#include "state/Constants.h"
#include "widgets/CellButton.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/View.h"

#include <QHBoxLayout>
#include <QLabel>

namespace drovel {

ChecklistCell::ChecklistCell(QWidget *parent)
    : QWidget(parent), checklistTitle(new QLabel), checklistButton(new CellButton),
      activityIndicator(new kit::ActivityIndicatorView)
{
    setFixedHeight(44);
    kit::View::setBackgroundColor(this, Qt::white);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 12, 4);
    checklistTitle->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(checklistTitle, Qt::black);
    checklistButton->setNormalImage(QStringLiteral("checkboxEmpty"));
    checklistButton->setSelectedImage(QStringLiteral("checkboxTicked"));
    activityIndicator->setFixedSize(20, 20);
    // The spinner starts at rest; the owner starts it.
    activityIndicator->stopAnimating();
    row->addWidget(checklistButton);
    // The stretch gives the title all spare width, which keeps the button at the left edge and the
    // spinner at the right.
    row->addWidget(checklistTitle, 1);
    row->addWidget(activityIndicator);
}

} // namespace drovel
