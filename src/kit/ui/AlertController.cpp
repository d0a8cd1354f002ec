/*
 * Builds an alert or action sheet as a backdrop with a box inside, and runs at most one of its
 * actions. Actions and field setups are collected first and become buttons and line edits when
 * loadView runs, so they need to be added before that. A button click and a call from code both go
 * through triggerAction, which finds the action by title, dismisses the controller and leaves the
 * handler to the completion of the dismissal.
 */
#include "kit/ui/AlertController.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kit {

AlertController::AlertController(QString title, QString message, Style style, QObject *parent)
    : ViewController(parent), m_alertTitle(std::move(title)), m_message(std::move(message)), m_style(style)
{
    setModalPresentationStyle(ModalPresentationStyle::overFullScreen);
}

void AlertController::addAction(const AlertAction &action)
{
    m_actions.append(action);
}

QStringList AlertController::actionTitles() const
{
    QStringList titles;
    for (const auto &a : m_actions)
        titles.append(a.title());
    return titles;
}

void AlertController::addTextField(std::function<void(QLineEdit *)> configure)
{
    // As on the platform, fields are added before the alert is shown.
    if (!isViewLoaded())
        m_fieldSetups.append(std::move(configure));
}

QList<QLineEdit *> AlertController::textFields() const
{
    QList<QLineEdit *> list;
    // Loading the view is what creates the fields; without it the list would be empty for an alert
    // that is not shown yet.
    const_cast<AlertController *>(this)->view();
    for (const auto &f : m_fields)
        if (f)
            list.append(f);
    return list;
}

bool AlertController::triggerAction(const QString &title)
{
    if (m_acted)
        return false;
    for (const AlertAction &action : m_actions) {
        if (action.title() != title)
            continue;
        // Set before dismissing, so a second click while the alert is going away does nothing.
        m_acted = true;
        // The completion holds its own copy, so the handler does not depend on m_actions or this
        // controller still being there.
        const AlertAction chosen = action;
        dismiss(true, [chosen] {
            if (chosen.handler())
                chosen.handler()(chosen);
        });
        return true;
    }
    return false;
}

AlertController *AlertController::presentedAlert(Window *window)
{
    if (!window)
        window = Window::keyWindow();
    return window ? qobject_cast<AlertController *>(window->topViewController()) : nullptr;
}

QWidget *AlertController::loadView()
{
    auto *backdrop = new QWidget;
    View::setBackgroundColor(backdrop, QColor(0, 0, 0, 100));
    auto *outer = new QVBoxLayout(backdrop);
    auto *box = new QWidget(backdrop);
    View::setBackgroundColor(box, QColor(248, 248, 248));
    View::setCornerRadius(box, 13);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 18, 16, 10);
    if (!m_alertTitle.isEmpty()) {
        auto *t = new QLabel(m_alertTitle, box);
        QFont f = t->font();
        f.setBold(true);
        t->setFont(f);
        t->setAlignment(Qt::AlignCenter);
        t->setWordWrap(true);
        layout->addWidget(t);
    }
    if (!m_message.isEmpty()) {
        auto *m = new QLabel(m_message, box);
        m->setAlignment(Qt::AlignCenter);
        m->setWordWrap(true);
        layout->addWidget(m);
    }
    for (const auto &setup : m_fieldSetups) {
        auto *field = new QLineEdit(box);
        // A setup may be empty, as addTextField defaults to one; the field then stays plain.
        if (setup)
            setup(field);
        m_fields.append(field);
        layout->addWidget(field);
    }
    for (const AlertAction &action : m_actions) {
        auto *b = new QPushButton(action.title(), box);
        b->setFlat(true);
        if (action.style() == AlertAction::Style::destructive)
            b->setStyleSheet(QStringLiteral("color: rgb(255, 59, 48);"));
        else if (action.style() == AlertAction::Style::cancel) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        }
        // The click keeps a copy of the title, not a reference into m_actions, which could dangle
        // once that list grows.
        const QString title = action.title();
        QObject::connect(b, &QPushButton::clicked, this, [this, title] { triggerAction(title); });
        layout->addWidget(b);
    }
    // An alert is a box of fixed width between two stretches, so it sits in the middle; a sheet
    // has one stretch above it, which pushes it to the bottom.
    if (m_style == Style::alert) {
        box->setFixedWidth(270);
        outer->addStretch();
        outer->addWidget(box, 0, Qt::AlignHCenter);
        outer->addStretch();
    } else {
        outer->addStretch();
        outer->addWidget(box);
        outer->setContentsMargins(8, 8, 8, 34);
    }
    return backdrop;
}

} // namespace kit
