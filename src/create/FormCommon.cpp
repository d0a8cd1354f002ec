/*
 * Puts a dark blur behind a form and keeps it sized to the form, finding it again by its object
 * name, and paints buttons in one flat colour.
 */
#include "create/FormCommon.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/View.h"
#include "kit/ui/VisualEffectView.h"

#include <QPushButton>

namespace drovel {

namespace {
const QString backdropName = QStringLiteral("formBackdrop");
}

void addFormBackdrop(QWidget *root)
{
    auto *blur = new kit::VisualEffectView(kit::VisualEffectView::Style::dark, root);
    blur->setObjectName(backdropName);
    blur->setGeometry(root->rect());
    blur->lower();
}

void layoutFormBackdrop(QWidget *root)
{
    // The lookup stops at direct children so that a backdrop inside a nested form is left alone;
    // without a backdrop nothing happens.
    if (auto *blur = root->findChild<kit::VisualEffectView *>(backdropName, Qt::FindDirectChildrenOnly))
        blur->setGeometry(root->rect());
}

void styleFormButton(QPushButton *button, const QColor &background, const QColor &title)
{
    kit::View::setBackgroundColor(button, background);
    QPalette colours = button->palette();
    colours.setColor(QPalette::Button, background);
    colours.setColor(QPalette::ButtonText, title);
    button->setPalette(colours);
    button->setFlat(true);
}

} // namespace drovel
