/*
 * Builds an alert around one text field and returns it without presenting it, leaving that to the
 * caller. Nothing is read from the field until the submit action fires, so the callback gets the
 * text as it stands at that moment.
 */
#include "widgets/ReasonAlert.h"

#include "util/Texts.h"

#include "kit/ui/AlertController.h"

#include <QLineEdit>
#include <QPointer>

namespace drovel {

kit::AlertController *makeReasonAlert(const QString &placeholder, std::function<void(const QString &)> submitted,
                                      std::function<void()> discarded)
{
    auto *alert = new kit::AlertController(addReasonText(), QString());
    alert->addTextField([placeholder](QLineEdit *field) { field->setPlaceholderText(placeholder); });
    // The action's closure needs the alert that holds the action. The QPointer turns null if the
    // alert is destroyed, and then, as with no field, `submitted` gets an empty string.
    QPointer<kit::AlertController> asked(alert);
    alert->addAction(kit::AlertAction(submitText().toUpper(), kit::AlertAction::Style::normal,
                                      [asked, submitted](const kit::AlertAction &) {
                                          if (submitted)
                                              submitted(asked && !asked->textFields().isEmpty()
                                                            ? asked->textFields().first()->text()
                                                            : QString());
                                      }));
    alert->addAction(kit::AlertAction(discardText().toUpper(), kit::AlertAction::Style::cancel,
                                      [discarded](const kit::AlertAction &) {
                                          if (discarded)
                                              discarded();
                                      }));
    return alert;
}

} // namespace drovel
