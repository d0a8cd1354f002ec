#pragma once
#include "kit/ui/ViewController.h"

#include <QLineEdit>
#include <QList>
#include <QString>
#include <functional>

namespace kit {

class AlertAction {
public:
    enum class Style { normal, cancel, destructive };
    using Handler = std::function<void(const AlertAction &)>;

    AlertAction(QString title, Style style = Style::normal, Handler handler = {})
        : m_title(std::move(title)), m_style(style), m_handler(std::move(handler))
    {
    }
    const QString &title() const { return m_title; }
    Style style() const { return m_style; }
    const Handler &handler() const { return m_handler; }

private:
    QString m_title;
    Style m_style;
    Handler m_handler;
};

// An alert or action sheet: title, message, actions and text fields. Presented over the full screen;
// a tap on an action dismisses it and then runs the action's handler.
class AlertController : public ViewController {
    Q_OBJECT
public:
    enum class Style { alert, actionSheet };

    AlertController(QString title, QString message, Style style = Style::alert, QObject *parent = nullptr);

    QString alertTitle() const { return m_alertTitle; }
    QString message() const { return m_message; }
    Style preferredStyle() const { return m_style; }
    void addAction(const AlertAction &action);
    const QList<AlertAction> &actions() const { return m_actions; }
    QStringList actionTitles() const;
    void addTextField(std::function<void(QLineEdit *)> configure = {});
    QList<QLineEdit *> textFields() const;

    // As a tap on the action with this title; false when there is none or an action already ran.
    bool triggerAction(const QString &title);
    // The alert on top of the window (the key window by default), if the top controller is one.
    static AlertController *presentedAlert(Window *window = nullptr);

protected:
    QWidget *loadView() override;

private:
    QString m_alertTitle;
    QString m_message;
    Style m_style;
    QList<AlertAction> m_actions;
    QList<std::function<void(QLineEdit *)>> m_fieldSetups;
    QList<QPointer<QLineEdit>> m_fields;
    bool m_acted = false;
};

} // namespace kit
