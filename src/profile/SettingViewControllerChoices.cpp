// The settings screen's menus and what each choice does: the tone goes to the platform, the
// navigation application and map style to the user defaults, the language to the defaults with a
// restart notice, a rights request to the platform with the agent's reason.
#include "profile/SettingViewController.h"

#include "net/ActionAnswer.h"
#include "profile/SettingDropDown.h"
#include "profile/SettingLanguages.h"
#include "profile/SettingViewCell.h"

#include "net/APIPaths.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "store/AuxillarySession.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"

#include <QLineEdit>
#include <QLoggingCategory>

namespace drovel {

namespace {
// Edits the agent's record through changeFleetDetails, so the tone is written in one place. It
// needs no settings screen, which lets the tone request call it even after the screen has gone.
void keepTone(const QString &tone)
{
    Singleton::shared().changeFleetDetails([&tone](FleetInfoDetails &record) { record.notiTone = tone; });
}
} // namespace

Q_DECLARE_LOGGING_CATEGORY(lcSettings)

namespace {

// Both services get the same event name and the same parameters. The language choice calls them
// separately because its parameter key differs between the two.
void logBoth(const QString &name, const QVariantMap &parameters)
{
    kit::CrashReports::logCustomEvent(name, parameters);
    kit::Analytics::logEvent(name, parameters);
}

// A reply without a message text gives an empty string, which showMessage then drops.
QString messageOf(const QJsonObject &reply)
{
    return json::text(reply, replyKey::message).value_or(QString());
}

// An empty message shows nothing, so a failed reply that carries no text passes without a notice.
void showMessage(const QString &message, ERROR_TYPE type)
{
    if (!message.isEmpty())
        Singleton::shared().showErrorMessage(message, type);
}

} // namespace

void SettingViewController::showRingtoneDropDown()
{
    presentDropDown(QStringList{shortToneText(), longText()}, std::nullopt, true, SELECTED_MENU_FOR_DROP_DOWN::Ringtone,
                    notificationsToneText(), selectedRingtone);
}

// The options stand in the order of the numbers didSelectDropDownOption stores: 0 Google, 1 Waze,
// 2 Apple. Reordering them here would make selectedNavigation, passed as the selected row, point
// at another application.
void SettingViewController::showNavigationDropDown()
{
    presentDropDown(QStringList{googleMapText(), wazeText(), appleMapText()}, std::nullopt, true,
                    SELECTED_MENU_FOR_DROP_DOWN::Navigation, navigationText(), selectedNavigation);
}

// Night comes first because it is stored as 0 and day as 1; the list order has to keep matching
// those numbers.
void SettingViewController::showMapStyleDropDown()
{
    presentDropDown(QStringList{nightViewText(), dayViewText()}, std::nullopt, true,
                    SELECTED_MENU_FOR_DROP_DOWN::MapStyle, mapStyleText(), selectedMapStyle);
}

// The app's own language is moved to the front first, which is why row 0 can be passed as the
// selected one.
void SettingViewController::showLanguageDropDown()
{
    SettingLanguages::moveAppLanguageFirst(languagesArray, currentLanguageCode());
    presentDropDown(std::nullopt, languagesArray, true, SELECTED_MENU_FOR_DROP_DOWN::Language, languageText(), 0);
}

// Receives the text of the chosen option, not its index, and finds the meaning by comparing texts.
// Every case leaves the switch by break, so the row that opened the menu is redrawn at the end
// whatever happened. The tone is sent and the language notice delayed, so both finish after this
// method has returned.
void SettingViewController::didSelectDropDownOption(const QString &value, SELECTED_MENU_FOR_DROP_DOWN menu)
{
    auto &defaults = kit::UserDefaults::standard();
    // Choices compare with the options' current texts, so translated menus store the same numbers.
    switch (menu) {
    case SELECTED_MENU_FOR_DROP_DOWN::Ringtone: {
        // Any text other than the short tone's counts as the long one.
        const bool isShort = value == shortToneText();
        const QString tone = isShort ? shortTone : longTone;
        logBoth(QStringLiteral("setting_notifications_tone"),
                {{QStringLiteral("Status"), isShort ? QStringLiteral("Short") : QStringLiteral("Long")}});
        const auto &agent = Singleton::shared().fleetDetails;
        // Without a record or its id nothing is sent and isCellUpdating stays false, so the redraw
        // below shows the row as not updating.
        if (!agent || !agent->fleetId) {
            qCInfo(lcSettings) << "no agent record: the tone cannot be sent";
            break;
        }
        // Set before the request so that the redraw at the end of this method already sees it;
        // applyToneResponse clears it when the reply is drawn.
        isCellUpdating = true;
        const QJsonObject parameters{{QStringLiteral("access_token"), accessToken},
                                     {QStringLiteral("tone"), tone},
                                     {QStringLiteral("fleet_id"), *agent->fleetId}};
        // The tone is the agent's record: one the platform took is kept after the settings have gone.
        NetworkingHelper::shared().sendRequest(
            api::setNotificationTone, parameters, http::post,
            settleThenDraw(
                this,
                [tone](bool success, const QJsonObject &reply) {
                    // This step captures only the tone and not the screen, so an accepted change
                    // reaches the record without the settings being open.
                    if (ActionAnswer::read(success, reply).accepted())
                        keepTone(tone);
                },
                [tone](SettingViewController &screen, bool success, const QJsonObject &reply) {
                    screen.onSetNotificationToneResponse(success, reply, tone);
                }));
        break;
    }
    case SELECTED_MENU_FOR_DROP_DOWN::Navigation: {
        // Apple is the starting value and stays for any text that is neither Google nor Waze.
        // Choosing Waze, for example, stores 1 and logs "Waze".
        qint64 stored = 2;
        QString map = QStringLiteral("Apple");
        if (value == googleMapText()) {
            stored = 0;
            map = QStringLiteral("Google");
        } else if (value == wazeText()) {
            stored = 1;
            map = QStringLiteral("Waze");
        }
        defaults.setInteger(keys::navigationMap, stored);
        logBoth(QStringLiteral("setting_navigation_selected"), {{QStringLiteral("Map"), map}});
        break;
    }
    case SELECTED_MENU_FOR_DROP_DOWN::Language: {
        // The code came from the platform and later names a strings table.
        const QString code = SettingLanguages::safeLanguageCode(value);
        // The code goes under three keys, and the last of them takes a list, here with this one
        // language as its only entry.
        defaults.setString(keys::locale, code);
        defaults.setString(keys::appLocale, code);
        defaults.setStringArray(keys::appleLanguages, {code});
        const QString event = QStringLiteral("setting_select_language_selected");
        kit::CrashReports::logCustomEvent(event, {{QStringLiteral("Locale"), code}});
        kit::Analytics::logEvent(event, {{QStringLiteral("LANGUAGE"), code}});
        Auxillary::resetFilterOptions();
        QPointer<SettingViewController> self(this);
        // The notice comes one second later, and the guarded pointer drops it if the screen has
        // been destroyed by then.
        kit::Dispatch::mainAfter(1.0, [self] {
            if (self)
                self->updateLanguage();
        });
        break;
    }
    case SELECTED_MENU_FOR_DROP_DOWN::MapStyle:
        // Any text other than the night view's is stored as 1, the day view.
        defaults.setInteger(keys::mapStyle, value == nightViewText() ? 0 : 1);
        break;
    case SELECTED_MENU_FOR_DROP_DOWN::Rights: {
        const auto &agent = Singleton::shared().fleetDetails;
        // The two arrays run in parallel: the name's position gives the type at the same position.
        // No agent or an unknown name gives -1, and the size check covers a shorter type list:
        // with two types, a name at position 2 opens no alert. If a name occurs twice, the first
        // one counts.
        const qsizetype index = agent ? agent->rightsArray.indexOf(value) : -1;
        if (index >= 0 && index < agent->rightsArrayType.size())
            showRightReasonAlert(agent->rightsArrayType.at(index), value);
        break;
    }
    }
    reloadSelectedRow();
}

// Does nothing when no row has been selected or the table has gone.
void SettingViewController::reloadSelectedRow()
{
    if (selectedIndexPath && tabelView)
        tabelView->reloadRows({*selectedIndexPath});
}

void SettingViewController::onSetNotificationToneResponse(bool success, const QJsonObject &reply, const QString &tone)
{
    // answerOnMain has already brought the reply to the main thread.
    applyToneResponse(success, reply, tone);
}

// The tone is left unnamed because the request's first step has already kept it. A failed call or
// a reply without a status is handled before the session check, and an accepted change shows no
// message.
void SettingViewController::applyToneResponse(bool success, const QJsonObject &reply, const QString &)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (!success || !answer.status) {
        showMessage(messageOf(reply), ERROR_TYPE::error);
    } else if (answer.sessionExpired()) {
        showAlert(messageOf(reply));
    } else if (!answer.accepted()) {
        // Only an accepted change is the agent's tone, kept by the request's settle.
        showMessage(messageOf(reply), ERROR_TYPE::error);
    }
    // Cleared after every outcome, and before the redraw, which would otherwise still find the row
    // marked as updating.
    isCellUpdating = false;
    reloadSelectedRow();
}

// The placeholder serves two purposes: the first time it is the name of the right, and after a
// blank answer it is the text saying a reason is mandatory.
void SettingViewController::showRightReasonAlert(qint64 rightType, const QString &placeholder)
{
    auto *alert = new kit::AlertController(addReasonText(), QString(), kit::AlertController::Style::alert);
    alert->addTextField([placeholder](QLineEdit *field) { field->setPlaceholderText(placeholder); });
    QPointer<SettingViewController> self(this);
    QPointer<kit::AlertController> weakAlert(alert);
    alert->addAction(kit::AlertAction(submitText(), kit::AlertAction::Style::normal,
                                      [self, weakAlert, rightType](const kit::AlertAction &) {
                                          if (self)
                                              self->submitRightReason(weakAlert, rightType);
                                      }));
    alert->addAction(kit::AlertAction(discardText(), kit::AlertAction::Style::cancel));
    // The alert is created without a parent and belongs to nobody until it is presented, so it is
    // deleted here if the screen has gone in the meantime.
    auto showReasonAlert = [self, alert] {
        if (self)
            self->present(alert, true);
        else
            delete alert;
    };
    // If something is still presented, such as the sheet the right was chosen from, it is
    // dismissed first without animation, and the alert follows from the completion.
    if (presentedViewController())
        dismiss(false, showReasonAlert);
    else
        showReasonAlert();
}

// A vanished alert or one without a field counts as a blank reason. Blank reasons open a new alert
// each time, until the agent types something or discards it. A reason that passes is sent as
// typed, without trimming.
void SettingViewController::submitRightReason(kit::AlertController *alert, qint64 rightType)
{
    const QList<QLineEdit *> fields = alert ? alert->textFields() : QList<QLineEdit *>();
    const QString reason = fields.isEmpty() ? QString() : fields.first()->text();
    if (json::isBlank(reason))
        showRightReasonAlert(rightType, reasonMandatoryText());
    else
        submitFleetRight(rightType, reason);
}

void SettingViewController::submitFleetRight(qint64 rightType, const QString &reason)
{
    const QJsonObject parameters{{QStringLiteral("right_type"), rightType},
                                 {QStringLiteral("access_token"), Singleton::shared().getAccessToken()},
                                 {QStringLiteral("comments"), reason}};
    // A rights request changes nothing the session keeps: only the overlay outlives the settings.
    NetworkingHelper::shared().sendRequest(
        api::submitFleetRight, parameters, http::post,
        [this](bool success, const QJsonObject &reply) { onSubmitFleetRightResponse(success, reply); },
        Ask(this).showingOverlay());
}

void SettingViewController::onSubmitFleetRightResponse(bool success, const QJsonObject &reply)
{
    applyRightResponse(success, reply);
}

// Unlike the tone, an accepted request shows the platform's message as a success. Failures that
// are not an expired session end in the last branch.
void SettingViewController::applyRightResponse(bool success, const QJsonObject &reply)
{
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    if (answer.accepted())
        showMessage(messageOf(reply), ERROR_TYPE::success);
    else if (answer.sessionExpired())
        showAlert(messageOf(reply));
    else
        showMessage(messageOf(reply), ERROR_TYPE::error);
}

// Used for expired sessions. Unlike showMessage it appears even with an empty message, because its
// button is what leads to endExpiredSession.
void SettingViewController::showAlert(const QString &message)
{
    auto *alert = new kit::AlertController(QString(), message, kit::AlertController::Style::alert);
    QPointer<SettingViewController> self(this);
    alert->addAction(kit::AlertAction(okText(), kit::AlertAction::Style::normal, [self](const kit::AlertAction &) {
        kit::Dispatch::main([self] {
            if (self)
                self->endExpiredSession();
        });
    }));
    present(alert, true);
}

// The session ended as the reply landed; the settings only stop listening and step back.
void SettingViewController::endExpiredSession()
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
    // Back to the screen under the home's first; a shorter stack stays as it is.
    auto *stack = navigationController();
    // Outside a navigation stack there is nowhere to step back to.
    if (!stack)
        return;
    const QList<kit::ViewController *> screens = stack->viewControllers();
    // Keeps the first two screens: a stack of four loses its upper two, a stack of two keeps both,
    // and a single screen is left untouched.
    if (screens.size() >= 2)
        stack->setViewControllers(screens.mid(0, 2), true);
}

// Only shows the restart notice; didSelectDropDownOption has already stored the new language.
void SettingViewController::updateLanguage()
{
    Singleton::shared().showErrorMessage(restartAppText(), ERROR_TYPE::message);
}

// Callers fill either options or languages and pass nullopt for the other. The delegate is set
// before presenting, so the choice comes back through didSelectDropDownOption.
void SettingViewController::presentDropDown(const std::optional<QStringList> &options,
                                            const std::optional<QList<AllSupportedLanguages>> &languages, bool showIcon,
                                            SELECTED_MENU_FOR_DROP_DOWN menu, const QString &title,
                                            std::optional<int> selectedRow)
{
    auto *sheet = new SettingDropDown;
    sheet->setDelegate(this);
    sheet->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    // The sheet is filled in the presentation's completion, so the lists are captured by value to
    // outlive this call, and the guarded pointer covers a sheet that is already gone.
    present(sheet, false, [sheet = QPointer<SettingDropDown>(sheet), options, languages, menu, showIcon, title, selectedRow] {
        if (sheet)
            sheet->configure(options, languages, menu, showIcon, title, selectedRow);
    });
}

} // namespace drovel
