/*
 * Opens the shared edit menu where a label is long-pressed, and puts part of the label's text on
 * the clipboard when copy() runs. Both constructors go through setUp, which ties the press to
 * showMenu; copy() hides the menu again.
 */
#include "widgets/CopyableLabel.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/MenuController.h"

#include <QClipboard>
#include <QGuiApplication>

namespace drovel {

CopyableLabel::CopyableLabel(QWidget *parent) : QLabel(parent)
{
    setUp();
}

CopyableLabel::CopyableLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setUp();
}

void CopyableLabel::setUp()
{
    setFocusPolicy(Qt::ClickFocus);
    new kit::LongPressGestureRecognizer(this, [this](kit::GestureRecognizer &g) { showMenu(g); });
}

void CopyableLabel::showMenu(kit::GestureRecognizer &recognizer)
{
    setFocus(Qt::OtherFocusReason);
    const QPoint at = recognizer.location().toPoint();
    auto &menu = kit::MenuController::shared();
    // The press reports every change; the menu opens once, where it began.
    if (menu.isMenuVisible())
        return;
    menu.showMenu(this, QRect(at, QSize(1, 1)), {QStringLiteral("Copy")});
}

bool CopyableLabel::canPerformAction(const QString &action) const
{
    return action == QLatin1String("copy:");
}

// "Job #12#34" copies "34"; without a "#" the split yields one piece, the whole text. An empty
// label clears the clipboard instead.
void CopyableLabel::copy()
{
    QClipboard *board = QGuiApplication::clipboard();
    if (!text().isEmpty())
        board->setText(text().split(QLatin1Char('#')).last());
    else
        board->clear();
    kit::MenuController::shared().hideMenu();
}

} // namespace drovel
