#include "notify/MurmoManager.h"

#include "notify/ChatPushHooks.h"
#include "notify/Logging.h"
#include "notify/PushBanner.h"
#include "model/TasksAssignedToDate.h"
#include "state/AgentPosition.h"
#include "state/AssignedTeamDetails.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/NotificationNames.h"
#include "util/Texts.h"

#include "kit/ui/Application.h"
#include "kit/chat/ChatKit.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/Shared.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/ViewController.h"

#include <QRegularExpression>

namespace drovel {
namespace {

const QString kDefaultSuffix = QStringLiteral("07");

bool isTwoDigits(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{2}$"));
    return digits.match(text).hasMatch();
}

// Counts may come from the kit's own thread; Singleton and the screens are the main thread's.
void onMain(std::function<void()> fn)
{
    if (kit::Dispatch::isMainThread())
        fn();
    else
        kit::Dispatch::main(std::move(fn));
}


kit::ViewController *topScreen()
{
    kit::Window *window = kit::Window::keyWindow();
    kit::ViewController *top = window ? window->rootViewController() : nullptr;
    while (top) {
        if (top->presentedViewController())
            top = top->presentedViewController();
        else if (auto *nav = qobject_cast<kit::NavigationController *>(top); nav && nav->topViewController())
            top = nav->topViewController();
        else if (auto *tabs = qobject_cast<kit::TabBarController *>(top); tabs && tabs->selectedViewController())
            top = tabs->selectedViewController();
        else
            break;
    }
    return top;
}

bool isTaskScreen(const kit::ViewController *screen)
{
    if (!screen)
        return false;
    static const QStringList names{QStringLiteral("DetailController"), QStringLiteral("TaxiController")};
    const QString className = QString::fromLatin1(screen->metaObject()->className()).section(QStringLiteral("::"), -1);
    return names.contains(screen->storyboardIdentifier()) || names.contains(className);
}

} // namespace

void MurmoManager::unreadChatCountReported(int count)
{
    onMain([count] {
        Singleton::shared().countOfUnreadChats = count;
        kit::NotificationCenter::defaultCenter().post(notificationName::pushOfMurmoCountUpdate, {}, &MurmoManager::shared());
    });
}

void MurmoManager::announcementCountReported(int count)
{
    onMain([count] { Singleton::shared().countOfUnreadAnnouncements = count; });
}

MurmoManager &MurmoManager::shared()
{
    static kit::SharedInstance<MurmoManager> instance([] { return new MurmoManager; });
    return instance.get();
}

QString MurmoManager::userUniqueKey(qint64 fleetId)
{
    return QStringLiteral("driver") + QString::number(fleetId);
}

std::optional<QString> MurmoManager::customerPart(const QString &orderId)
{
    const QStringList pieces = orderId.split(QLatin1Char('-'));
    if (pieces.size() < 2)
        return std::nullopt;
    return pieces.at(1).split(QLatin1Char(',')).first();
}

std::optional<kit::PeerToPeerChat> MurmoManager::peerChat(const QString &jobText, const TasksAssignedToDate &task,
                                                          qint64 fleetId, QString *problem)
{
    const QString me = userUniqueKey(fleetId);
    std::optional<kit::PeerToPeerChat> chat;
    switch (task.createdBy) {
    case 4:
        chat = kit::PeerToPeerChat::make(jobText, me, {QStringLiteral("cust") + task.orderId}, jobText, QString());
        break;
    case 7: {
        const auto customer = customerPart(task.orderId);
        if (!customer || customer->isEmpty()) {
            if (problem)
                *problem = localized(QStringLiteral("This task's order names no customer to chat with"));
            return std::nullopt;
        }
        chat = kit::PeerToPeerChat::make(*customer + QStringLiteral("_") + me, me, {task.veskCustomerId},
                                         QStringLiteral("#") + *customer, QString());
        break;
    }
    default:
        chat = kit::PeerToPeerChat::make(jobText, me, {QString()}, jobText, QString());
        break;
    }
    if (!chat && problem)
        *problem = localized(QStringLiteral("This task has no customer to chat with"));
    return chat;
}

QString MurmoManager::credentialSuffix()
{
    if (const auto stored = kit::UserDefaults::standard().string(keys::chatCredentialSuffix); stored && isTwoDigits(*stored))
        return *stored;
    const QString fromEnvironment = qEnvironmentVariable("DROVEL_CHAT_CREDENTIAL_SUFFIX");
    return isTwoDigits(fromEnvironment) ? fromEnvironment : kDefaultSuffix;
}

std::optional<QString> MurmoManager::credentialText(const FleetInfoDetails &agent)
{
    bool ok = false;
    const qint64 deviceType = Singleton::shared().deviceTypeCode.toLongLong(&ok, 10);
    if (!ok || !agent.userId)
        return std::nullopt;
    return QString::number(*agent.userId) + QString::number(deviceType - 1) + credentialSuffix();
}

void MurmoManager::updateUserDetail()
{
    Singleton &session = Singleton::shared();
    const auto bundleId = session.frameworkBundleIdentifier();
    const auto agent = session.fleetDetails.load();
    if (!bundleId || !agent)
        return;
    bool ok = false;
    const qint64 deviceType = session.deviceTypeCode.toLongLong(&ok, 10);
    const auto credential = credentialText(*agent);
    if (!ok || !credential || !agent->fleetId) {
        qCWarning(lcNotify) << "chat kit not prepared: the agent record lacks its ids or the device type";
        return;
    }

    QVariantMap attributes{{QStringLiteral("bundle_ios_id"), *bundleId},
                           {QStringLiteral("role"), 0},
                           {QStringLiteral("app_name"), QStringLiteral("DROVEL AGENT")},
                           {QStringLiteral("drovel_app_version"), QStringLiteral("433")},
                           {QStringLiteral("device_type"), deviceType}};

    kit::MurmoAttributes address;
    std::optional<QGeoCoordinate> where = AgentPosition::currentFix();
    if (!where || where->latitude() <= 0)
        where = AgentPosition::lastStoredLocation();
    if (where)
        address.setCoordinates(where->latitude(), where->longitude());

    QString token = SessionSecrets::chatToken();
    if (token.isEmpty())
        token = agent->murmo_token;
    auto &chat = kit::ChatKit::shared();
    chat.setCredentials(token, *agent->userId, *credential);

    kit::UserTag tag;
    if (agent->teams) {
        tag.tagName = agent->teams->teamName;
        tag.teamId = agent->teams->teamId;
    }
    kit::MurmoUserDetail detail;
    detail.fullName = agent->name.value_or(QString());
    detail.email = agent->email.value_or(QString());
    detail.phoneNumber = agent->phone.value_or(QString());
    detail.userUniqueKey = userUniqueKey(*agent->fleetId);
    detail.addressAttribute = address;
    detail.customAttributes = attributes;
    detail.userTags = {tag};
    detail.getPaymentGateways = true;
    chat.setUserDetail(detail);

    chat.onUnreadCount(&MurmoManager::unreadChatCountReported);
    chat.fetchAnnouncementCount(&MurmoManager::announcementCountReported);
}

std::optional<kit::PeerToPeerChat> MurmoManager::selectedTaskChat(const QString &jobText)
{
    Singleton &session = Singleton::shared();
    const auto agent = session.fleetDetails.load();
    if (!session.selectedTaskDetails || !agent || !agent->fleetId) {
        session.showErrorMessage(localized(QStringLiteral("This task has no customer to chat with")), ERROR_TYPE::error);
        return std::nullopt;
    }
    QString problem;
    auto chat = peerChat(jobText, *session.selectedTaskDetails, *agent->fleetId, &problem);
    if (!chat)
        session.showErrorMessage(problem, ERROR_TYPE::error);
    return chat;
}

void MurmoManager::openPeerChatWithCustomer(const QString &jobText)
{
    const auto chat = selectedTaskChat(jobText);
    if (!chat)
        return;
    kit::ChatKit::shared().openPeerChat(*chat, [](bool opened) {
        if (!opened) {
            static const QString token = localized(QStringLiteral("Zibo Token"));
            Singleton::shared().showErrorMessage(QStringLiteral("Invalid") + token, ERROR_TYPE::error);
        }
    });
}

void MurmoManager::unreadCountAnswered(const std::optional<kit::MurmoError> &error, std::optional<int> count)
{
    if (error && error->errorDescription)
        return;
    if (!count) {
        Singleton::shared().showErrorMessage(QStringLiteral("Failure: Something wrong from murmo"), ERROR_TYPE::error);
        return;
    }
    qCInfo(lcNotify).noquote() << QStringLiteral("Success: ") + QString::number(*count);
    const int value = *count;
    kit::Dispatch::mainAfter(unreadHandOverDelay, [value] {
        if (const auto &handler = Singleton::shared().countOfUnreadP2PChats)
            handler(value);
    });
}

void MurmoManager::fetchUnreadPeerChatCount(const QString &jobText)
{
    const auto chat = selectedTaskChat(jobText);
    if (!chat)
        return;
    kit::ChatKit::shared().fetchPeerChatUnreadCount(*chat, &MurmoManager::unreadCountAnswered);
}

void MurmoManager::applyChatTheme()
{
    kit::MurmoTheme theme = kit::MurmoTheme::defaultTheme(QString(), QString());
    theme.titleFont = kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16));
    theme.textColor = Qt::black;
    theme.accentColor = Qt::black;
    auto &chat = kit::ChatKit::shared();
    chat.applyTheme(theme);
    chat.setOption(false);
}

void MurmoManager::handleTappedPayload(const QJsonObject &payload)
{
    auto &chat = kit::ChatKit::shared();
    if (!chat.isMurmoNotification(payload))
        return; // a task push stays in the system
    chat.handleNotification(payload, true);
}

void MurmoManager::refreshAnnouncementsForChatBanner()
{
    if (!isTaskScreen(topScreen()) || !Singleton::shared().isCustomerChatEnabled())
        return;
    kit::ChatKit::shared().fetchAnnouncementCount(&MurmoManager::announcementCountReported);
}

void MurmoManager::clearUserData()
{
    kit::ChatKit::shared().clearUserData();
    Singleton &session = Singleton::shared();
    session.countOfUnreadChats = 0;
    session.countOfUnreadAnnouncements = 0;
}

void MurmoManager::installHooks()
{
    ChatPushHooks hooks;
    hooks.isChatPush = [](const QJsonObject &payload) {
        MurmoManager::shared();
        return kit::ChatKit::shared().isMurmoNotification(payload);
    };
    hooks.acceptsPush = [](const QJsonObject &) { return kit::ChatKit::shared().hasUser(); };
    hooks.handlePush = [](const QJsonObject &payload) {
        // In the background a push only counts; once the agent is looking, it opens its chat.
        const bool looking = kit::Application::applicationState() != kit::Application::State::background;
        kit::ChatKit::shared().handleNotification(payload, looking);
    };
    hooks.handlePromotion = [](const QJsonObject &payload) { kit::ChatKit::shared().handleNotification(payload, false); };
    ChatPushHooks::install(std::move(hooks));
    PushBanner::setTapPayloadHandler([](const QJsonObject &payload) { MurmoManager::shared().handleTappedPayload(payload); });
}

} // namespace drovel
