// What the walk reaches beside opening screens and tapping: every answer a reply can have, the
// gestures, the forms filled before their controls, the host's own calls; and the figures of it.
#include "Walk.h"

#include "SimFaceCompare.h"

#include "detail/DetailController.h"
#include "home/HomeBaseController.h"
#include "home/SwitchButtonView.h"
#include "location/LocationTracker.h"
#include "model/CustomFields.h"
#include "state/AWS.h"
#include "state/FieldEditing.h"
#include "state/FleetInfoDetails.h"
#include "attachments/SignatureView.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/CustomDatePicker.h"
#include "widgets/DetailHeaderView.h"
#include "model/TasksAssignedToDate.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Singleton.h"
#include "util/PushFlags.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/location/LocationManager.h"
#include "kit/media/ImagePicker.h"
#include "kit/media/ImagePickerProvider.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/View.h"
#include "kit/ui/ItemListView.h"
#include "kit/ui/PickerView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QDateTimeEdit>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <atomic>
#include <limits>
#include <mutex>

namespace drovel::test {
namespace {

// Where they are on the screen, then what they are: the same order on every run.
// The pickers with rows to pick, and the date pickers' inputs, the agent can see.
QList<kit::PickerView *> shownPickers(const QWidget *root, const QWidget *window)
{
    QList<kit::PickerView *> pickers;
    for (kit::PickerView *picker : root->findChildren<kit::PickerView *>())
        if (inView(picker, window) && picker->numberOfComponents() > 0)
            pickers << picker;
    return pickers;
}

QList<QDateTimeEdit *> shownDateEdits(const QWidget *root, const QWidget *window)
{
    QList<QDateTimeEdit *> dates;
    for (kit::DatePicker *picker : root->findChildren<kit::DatePicker *>())
        for (QDateTimeEdit *edit : picker->findChildren<QDateTimeEdit *>())
            if (inView(edit, window))
                dates << edit;
    return dates;
}

// A finger's scroll of every list around `w` that brings it into the list's view; whether any moved.
bool scrollIntoView(QWidget *w)
{
    bool moved = false;
    for (QWidget *up = w ? w->parentWidget() : nullptr; up; up = up->parentWidget()) {
        auto *area = qobject_cast<QAbstractScrollArea *>(up);
        if (!area || area->verticalScrollBar()->maximum() <= 0)
            continue;
        QScrollBar *bar = area->verticalScrollBar();
        const QWidget *port = area->viewport();
        const int y = w->mapTo(port, w->rect().center()).y();
        if (y >= 0 && y < port->height())
            continue;
        const int before = bar->value();
        bar->setValue(before + y - port->height() / 2);
        moved = moved || bar->value() != before;
        kit::Dispatch::drainMain();
    }
    return moved;
}

template <typename T>
void sortOnScreen(QList<T *> &widgets, const QWidget *window)
{
    std::sort(widgets.begin(), widgets.end(), [window](const T *a, const T *b) {
        const QWidget *wa = a, *wb = b;
        const QPoint pa = wa->mapTo(window, wa->rect().center()), pb = wb->mapTo(window, wb->rect().center());
        return std::make_tuple(pa.y(), pa.x(), QByteArray(wa->metaObject()->className()), wa->objectName())
            < std::make_tuple(pb.y(), pb.x(), QByteArray(wb->metaObject()->className()), wb->objectName());
    });
}

// The editable text inputs under `root` that the agent can reach, in their order on the screen.
QList<QWidget *> textInputs(QWidget *root, const QWidget *window)
{
    QList<QWidget *> fields;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const auto *line = qobject_cast<QLineEdit *>(w);
        const auto *text = qobject_cast<QTextEdit *>(w);
        const auto *plain = qobject_cast<QPlainTextEdit *>(w);
        if (((line && !line->isReadOnly()) || (text && !text->isReadOnly()) || (plain && !plain->isReadOnly())) && inView(w, window))
            fields << w;
    }
    sortOnScreen(fields, window);
    return fields;
}

QString inputText(const QWidget *w)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (const auto *text = qobject_cast<const QTextEdit *>(w))
        return text->toPlainText();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        return plain->toPlainText();
    return {};
}

// What an agent types into an input, read from the keyboard it asks for, then from what it says it is for.
QString valueFor(const QWidget *w)
{
    const Qt::InputMethodHints keys = w->inputMethodHints();
    if (keys & Qt::ImhEmailCharactersOnly)
        return QStringLiteral("walk@example.com");
    if (keys & Qt::ImhDialableCharactersOnly)
        return QStringLiteral("4155550123");
    QString hint = w->objectName();
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        hint += QLatin1Char(' ') + line->placeholderText();
    else if (const auto *text = qobject_cast<const QTextEdit *>(w))
        hint += QLatin1Char(' ') + text->placeholderText();
    else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(w))
        hint += QLatin1Char(' ') + plain->placeholderText();
    hint = hint.toLower();
    const auto names = [&hint](std::initializer_list<const char *> words) {
        return std::any_of(words.begin(), words.end(), [&hint](const char *word) { return hint.contains(QLatin1String(word)); });
    };
    if (names({"mail"}))
        return QStringLiteral("walk@example.com");
    if (names({"password"}))
        return QStringLiteral("drovel-demo");
    if (names({"otp", "code", "pin"}))
        return QStringLiteral("1234");
    if (names({"phone", "mobile", "contact"}))
        return QStringLiteral("4155550123");
    if (names({"amount", "account", "routing", "ifsc", "number", "zip", "postal", "ssn", "tax", "price", "quantity", "qty"}))
        return QStringLiteral("123456789");
    if (names({"name"}))
        return QStringLiteral("Walker");
    if (names({"address", "location", "street", "city"}))
        return QStringLiteral("1 Collins Street, Melbourne");
    if (keys & (Qt::ImhDigitsOnly | Qt::ImhFormattedNumbersOnly))
        return QStringLiteral("12");
    return QStringLiteral("Left at the door");
}

// The kinds of path the figures tell apart.
QString pathKind(const QString &path)
{
    if (path.startsWith(QLatin1String("s3")))
        return QStringLiteral("uploads");
    if (path.startsWith(QLatin1String("maps/")))
        return QStringLiteral("map services");
    if (path == api::fleetLoginViaSdk)
        return QStringLiteral("sign-in");
    return QStringLiteral("platform");
}

// The paths whose every road reads its reply with the shared reader, which takes 210 as 200.
const QSet<QString> &readerPaths()
{
    static const QSet<QString> paths = [] {
        QSet<QString> plain, other;
        for (const api::Route &route : api::catalogue())
            (route.road == api::Road::sendRequest ? plain : other).insert(route.path);
        return plain.subtract(other);
    }();
    return paths;
}

const QSet<QString> &allPaths()
{
    static const QSet<QString> paths = [] {
        QSet<QString> all;
        for (const api::Route &route : api::catalogue())
            all.insert(route.path);
        return all;
    }();
    return paths;
}

} // namespace

// The services beside the registry answer at once; the walk sets their outcome by turn, on the
// stand-in's thread, and counts what it set.
struct Walk::BesideAnswers {
    std::mutex mutex;
    QMap<QString, int> seen;
    QMap<QString, QSet<QString>> met;
    // The answers dealt so far to the kinds asked too seldom for a draw to meet their outcomes (the
    // bucket, the map services); while set, every upload is accepted (a road that must get past its
    // upload to reach what follows).
    QMap<QString, QSet<int>> dealt;
    bool uploadsAccepted = false;
    // The face check's runs, by the road each took and how far it came.
    int uploadsTaken = 0;
    QMap<QString, int> faceRoads;
};

void Walk::chooseBesideAnswers()
{
    m_beside = std::make_shared<BesideAnswers>();
    m_sim.setFailureChooser([beside = m_beside](const QString &path) -> std::optional<sim::Failure> {
        QString kind;
        if (path.startsWith(QLatin1String("tiles/")))
            kind = QStringLiteral("tiles");
        else if (path.startsWith(QLatin1String("rekognition")))
            kind = QStringLiteral("face check");
        else
            return sim::Failure::timeout;
        // Mostly accepted, then each failure in turn.
        static const std::optional<sim::Failure> kTurns[] = {std::nullopt, sim::Failure::serverError, std::nullopt,
                                                             sim::Failure::dropConnection, std::nullopt, sim::Failure::htmlBody};
        static const char *const kNames[] = {"accepted", "5xx", "accepted", "dropped", "accepted", "html"};
        std::lock_guard lock(beside->mutex);
        const int turn = beside->seen[kind]++ % int(std::size(kTurns));
        beside->met[kind].insert(QString::fromLatin1(kNames[turn]));
        return kTurns[turn];
    });
}

void Walk::acceptUploads(bool accepted)
{
    if (m_beside)
        m_beside->uploadsAccepted = accepted;
}

void Walk::allowDevice()
{
    kit::LocationManager::shared().setAuthorizationStatus(kit::LocationManager::Authorization::authorizedAlways);
    auto camera = std::make_shared<kit::ImagePickerProvider>();
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    camera->image = picture;
    kit::ImagePicker::setProvider(camera);
}

QString Walk::stablePath(const QString &path)
{
    static const QRegularExpression unique(QStringLiteral("[0-9a-f]{32,}"));
    return QString(path).replace(unique, QStringLiteral("<id>"));
}

sim::SimReply Walk::withStatus(const sim::SimReply &reply, int status)
{
    QJsonObject body = QJsonDocument::fromJson(reply.body).object();
    if (body.isEmpty())
        return reply;
    body.insert(QStringLiteral("status"), status);
    return sim::SimReply::json(body, reply.httpStatus);
}

Walk::Answer Walk::drawAnswer(const Pending &p)
{
    // The bucket and the map services are asked too seldom for a draw to meet their outcomes: each
    // request takes the first one not dealt yet, then they are drawn.
    const QString kind = pathKind(p.path);
    const bool uploads = kind == QLatin1String("uploads");
    if (uploads && m_beside) {
        ++m_beside->uploadsTaken;
        if (m_beside->uploadsAccepted)
            return Answer::accepted;
    }
    if (dealsByPath(p.path)) {
        // The answers the platform acts on last, a 210 then accepted: what they change (a list
        // cleared, an account removed, a login id taken) may take away the control that asks.
        QSet<int> &dealt = m_dealtByPath[p.path];
        const QList<int> outcomes = outcomesFor(p.path);
        QList<int> turns;
        for (int answer : outcomes)
            if (answer != int(Answer::accepted) && answer != int(Answer::accepted210))
                turns << answer;
        for (const Answer acted : {Answer::accepted210, Answer::accepted})
            if (outcomes.contains(int(acted)))
                turns << int(acted);
        for (int answer : std::as_const(turns))
            if (!dealt.contains(answer) && (answer != int(Answer::lostSession) || p.hasToken)) {
                dealt.insert(answer);
                return Answer(answer);
            }
        return Answer::accepted;
    }
    if ((uploads || kind == QLatin1String("map services")) && m_beside) {
        static constexpr Answer kTurns[] = {
            Answer::accepted, Answer::transport, Answer::serverError, Answer::refused,    Answer::shortBody, Answer::htmlPage,
            Answer::gzipCut,  Answer::brokenJson, Answer::refused201, Answer::status999, Answer::never,
        };
        QSet<int> &dealt = m_beside->dealt[kind];
        for (Answer turn : kTurns)
            if (!dealt.contains(int(turn))) {
                dealt.insert(int(turn));
                return turn;
            }
    }
    // In thousandths; a 101 needs a token to end, 210 a reader that knows it.
    const int draw = std::uniform_int_distribution<int>(0, 999)(m_rng);
    static constexpr std::pair<int, Answer> kShares[] = {
        {520, Answer::accepted},  {40, Answer::accepted210}, {110, Answer::refused},    {20, Answer::refused201},
        {15, Answer::status999},  {40, Answer::lostSession}, {110, Answer::transport},  {35, Answer::serverError},
        {20, Answer::htmlPage},   {20, Answer::brokenJson},  {20, Answer::shortBody},   {15, Answer::gzipCut},
        {35, Answer::never},
    };
    int at = draw;
    Answer answer = Answer::never;
    for (const auto &[share, kind] : kShares) {
        if (at < share) {
            answer = kind;
            break;
        }
        at -= share;
    }
    if (answer == Answer::lostSession && !p.hasToken)
        return Answer::refused;
    if (answer == Answer::accepted210 && !readerPaths().contains(p.path))
        return Answer::accepted;
    return answer;
}

bool Walk::dealsByPath(const QString &path) const
{
    // Only the platform's paths: the sign-in is the walk's own door back in, its outcomes dealt
    // where it signs in again; an upload's or a map service's address is new each time, their
    // outcomes dealt by kind.
    return m_dealByPath && pathKind(path) == QLatin1String("platform");
}

QList<int> Walk::outcomesFor(const QString &path) const
{
    // As for the kinds: off the platform's paths neither applies.
    const bool platform = pathKind(path) == QLatin1String("platform");
    QList<int> outcomes;
    for (int answer = 0; answer < kAnswerKinds; ++answer)
        if ((answer != int(Answer::lostSession) || (platform && m_pathsWithToken.contains(path)))
            && (answer != int(Answer::accepted210) || (platform && readerPaths().contains(path))))
            outcomes << answer;
    return outcomes;
}

bool Walk::dealtEveryOutcome(const QString &path) const
{
    const QSet<int> dealt = m_dealtByPath.value(path);
    const QList<int> outcomes = outcomesFor(path);
    return !dealt.isEmpty() && std::all_of(outcomes.begin(), outcomes.end(), [&dealt](int a) { return dealt.contains(a); });
}

bool Walk::answerBroken(const Pending &p)
{
    static const QByteArray kPage = "<html><head><title>Bad Gateway</title></head><body>The walk's page</body></html>";
    const auto refusal = [](int status) {
        return sim::SimReply::json({{"status", status}, {"message", QStringLiteral("Refused by the walk (%1)").arg(status)}, {"data", QJsonObject()}});
    };
    // What a cut answer would have been: a plain success the reader never gets whole.
    const sim::SimReply cutOf = sim::SimReply::json(
        {{"status", 200}, {"message", "Walked"}, {"data", QJsonObject{{"note", QString(200, QLatin1Char('w'))}}}});
    switch (p.answer) {
    case Answer::serverError: {
        static constexpr int kStatuses[] = {500, 502, 503};
        return m_sim.answerHeld(p.id, sim::SimReply{kStatuses[p.number % 3], kPage, "text/html"});
    }
    case Answer::htmlPage: return m_sim.answerHeld(p.id, sim::SimReply{200, kPage, "text/html"});
    case Answer::brokenJson:
        return m_sim.answerHeld(p.id, sim::SimReply{200, R"({"status":200,"message":"ok","data":{"tasks":[[{"job_id":)", "application/json"});
    case Answer::shortBody: return m_sim.cutHeld(p.id, sim::PlatformSim::Cut::shortBody, cutOf);
    case Answer::gzipCut: return m_sim.cutHeld(p.id, sim::PlatformSim::Cut::gzipCut, cutOf);
    case Answer::refused201: return m_sim.answerHeld(p.id, refusal(201));
    case Answer::status999: return m_sim.answerHeld(p.id, refusal(999));
    default: return false;
    }
}

// ---- Moments beside the platform ----

// The agent adds pictures to a task one after another, online: each upload takes the bucket's next
// answer, and the picture's detail is sent on an accepted one. Then the task's signature pad is
// tried and given up.
bool Walk::picturesOneAfterAnother()
{
    m_claimed << api::updateOfflineData;
    if (!signedIn() || !openListedTaskOnline([](const TasksAssignedToDate &t) {
            return t.vertical != 1 && isCustomFieldEditable(t, false) && t.imageOptionalField && t.imageOptionalField->value == 1
                && !(t.captionOptionalField && t.captionOptionalField->value == 1);
        }))
        return false;
    pump();
    // The list may be asked again as it opens the task: the detail shows once it has its answer.
    for (int wait = 0; wait < 6 && !detailShown(); ++wait)
        advance(0.5);
    QWidget *window = m_window->widget();
    QStringList done;
    for (int picture = 0; picture < 6 && signedIn(); ++picture) {
        // The agent waits for the last picture's overlay to come down (an answer never given aside).
        for (double waited = 0; waited < 12 && ActivityIndicator::shared().isShowing(); waited += 0.5)
            advance(0.5);
        const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::image);
        if (shown && shown->header && !inView(shown->header->addButton, window) && scrollIntoView(shown->header->addButton))
            ++m_gestures[QStringLiteral("scroll")];
        if (!shown || !shown->header || !inView(shown->header->addButton, window)) {
            if (done.isEmpty())
                done << (!shown ? QStringLiteral("no detail") : !shown->header ? QStringLiteral("no add button") : QStringLiteral("the add button out of sight"));
            break;
        }
        const int taken = m_beside->uploadsTaken;
        const quint64 mark = lastSeen();
        QTest::mouseClick(shown->header->addButton, Qt::LeftButton, {}, shown->header->addButton->rect().center());
        advance(0.3);
        // The camera, from the sheet that offers it beside the library.
        if (qobject_cast<kit::AlertController *>(topScreen())) {
            QAbstractButton *camera = nullptr;
            for (QWidget *w : tapTargets())
                if (auto *button = qobject_cast<QAbstractButton *>(w); button && !camera)
                    camera = button;
            if (!camera)
                break;
            QTest::mouseClick(camera, Qt::LeftButton, {}, camera->rect().center());
        }
        advance(1);
        settle();
        adopt();
        done << (m_beside->uploadsTaken > taken ? QStringLiteral("uploaded") : QStringLiteral("not uploaded"));
        // Kept for the next sync once an upload failed: the pass sends what was kept, its uploads
        // first, once the platform takes its changes.
        if (done.last() == QLatin1String("not uploaded")) {
            if (Pending *sync = sentSince(mark, api::updateOfflineData)) {
                answerIn(sync, Answer::accepted, 0.2);
                const int before = m_beside->uploadsTaken;
                advance(3);
                done.last() += m_beside->uploadsTaken > before ? QStringLiteral(" (kept; the sync's uploads sent)") : QStringLiteral(" (kept)");
            }
        }
        if (done.size() >= 2 && done.at(done.size() - 2).startsWith(QLatin1String("not uploaded"))
            && done.last().startsWith(QLatin1String("not uploaded")))
            break;
        advance(std::uniform_int_distribution<int>(1, 6)(m_rng) * 0.5);
        if (detailShown() != shown->detail)
            break;
    }
    // The same task's signature pad, its own controls in turn.
    if (const std::optional<ShownSection> shown = shownSection(DETAIL_SECTION::signature); signedIn() && shown && shown->header) {
        scrollIntoView(shown->header->addButton);
        if (inView(shown->header->addButton, window)) {
            noteOffered({shown->header->addButton}, shown->header->addButton);
            QTest::mouseClick(shown->header->addButton, Qt::LeftButton, {}, shown->header->addButton->rect().center());
            advance(0.3);
            if (const QString pad = workShownPad(); !pad.isEmpty())
                done << QStringLiteral("the pad: ") + pad;
        }
    }
    m_action = QStringLiteral("moment: pictures added to task %1: %2")
                   .arg(Singleton::shared().selectedTaskDetails ? Singleton::shared().selectedTaskDetails->jobId.value_or(0) : 0)
                   .arg(done.isEmpty() ? QStringLiteral("no picture offered") : done.join(QStringLiteral(", ")));
    return true;
}

// The agent's fleet asks a face check before duty. From the home the agent asks to go on duty; the
// selfie is taken and the check goes the platform's road (its upload, then "compare_face_image",
// answered a match, then refused) and twice the device's (the profile picture, the comparison
// service, answered then failed, its upload, then "add_face_compare_attempts").
bool Walk::faceCheckBeforeDuty()
{
    HomeBaseController *home = homeScreen();
    if (!home || !signedIn() || !kit::Reachability::shared().isReachable() || !Singleton::shared().fleetDetails.load())
        return false;
    const int session = m_session;
    const auto before = Singleton::shared().fleetDetails.load();
    const QString picture = m_sim.baseUrl() + QStringLiteral("attachments/parcel-photo.jpg");
    const QString pictureAsk = stablePath(QUrl(picture).path().mid(1));
    if (!LocationTracker::shared().myLocation)
        standAt(QGeoCoordinate(-37.8136, 144.9631));
    QStringList runs;
    for (int run = 0; run < 4 && signedIn() && m_session == session && kit::Reachability::shared().isReachable(); ++run) {
        for (int guard = 0; guard < 4 && topScreen() != homeScreen() && signedIn(); ++guard)
            goBack();
        home = homeScreen();
        if (!home || topScreen() != home || !signedIn())
            break;
        const bool onDevice = run >= 2;
        const bool refused = run == 1;
        Singleton::shared().changeFleetDetails([onDevice, picture](FleetInfoDetails &agent) {
            agent.faceAuthentication = 1;
            agent.isFaceProfileImage = 1;
            agent.compare_face_using_sdk = onDevice ? 1 : 0;
            agent.fleetImage = picture;
            auto aws = agent.aws ? std::make_shared<AWS>(*agent.aws) : std::make_shared<AWS>();
            aws->recognition = AWS::Rekognition{sim::SimFaceCompare::accessKeyId, sim::SimFaceCompare::secretKey};
            agent.aws = aws;
        });
        m_claimed << api::compareFaceImage << pictureAsk;
        m_beside->uploadsAccepted = true;
        const quint64 mark = lastSeen();
        // The strip's switch while the agent is off duty; on duty, what the menu's switch asks.
        auto *strip = qobject_cast<SwitchButtonView *>(home->switchButtonView.data());
        if (strip && strip->switchButton && inView(strip->switchButton, m_window->widget()))
            QTest::mouseClick(strip->switchButton, Qt::LeftButton, {}, strip->switchButton->rect().center());
        else
            home->switchButtonDelegate()->checkFaceAuthentication();
        QString reached;
        if (onDevice) {
            if (Pending *download = awaitSent(mark, pictureAsk, 8)) {
                reached = QStringLiteral("profile picture");
                answerIn(download, Answer::accepted, 0.2);
            }
            if (awaitSent(mark, api::addFaceCompareAttempts, 8))
                reached = QStringLiteral("attempt sent");
        } else if (Pending *ask = awaitSent(mark, api::compareFaceImage, 8)) {
            reached = refused ? QStringLiteral("refused") : QStringLiteral("a match");
            answerIn(ask, dealsByPath(ask->path) ? roadAnswer(*ask) : refused ? Answer::refused : Answer::accepted, 0.3);
        }
        advance(1);
        m_beside->uploadsAccepted = false;
        m_claimed.remove(api::compareFaceImage);
        m_claimed.remove(pictureAsk);
        const QString road = (onDevice ? QStringLiteral("device ") : QStringLiteral("platform "))
            + (reached.isEmpty() ? QStringLiteral("not reached") : reached);
        {
            std::lock_guard lock(m_beside->mutex);
            ++m_beside->faceRoads[road];
        }
        runs << road;
    }
    // The rest of the walk goes on duty without the check, as the session's sign-in said.
    if (signedIn() && m_session == session && before)
        Singleton::shared().changeFleetDetails([&before](FleetInfoDetails &agent) {
            agent.faceAuthentication = before->faceAuthentication;
            agent.isFaceProfileImage = before->isFaceProfileImage;
            agent.compare_face_using_sdk = before->compare_face_using_sdk;
            agent.fleetImage = before->fleetImage;
            agent.aws = before->aws;
        });
    m_action = QStringLiteral("moment: face check before duty: %1").arg(runs.isEmpty() ? QStringLiteral("the home not shown") : runs.join(QStringLiteral(", ")));
    return true;
}

// ---- Gestures ----

bool Walk::scrollSomewhere()
{
    QWidget *root = workRoot();
    if (!root)
        return false;
    QWidget *window = m_window->widget();
    QList<QAbstractScrollArea *> areas;
    for (QAbstractScrollArea *area : root->findChildren<QAbstractScrollArea *>())
        if (inView(area, window) && (area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0))
            areas << area;
    if (auto *own = qobject_cast<QAbstractScrollArea *>(root); own && !areas.contains(own) && inView(own, window)
        && own->verticalScrollBar()->maximum() > 0)
        areas << own;
    if (areas.isEmpty())
        return false;
    sortOnScreen(areas, window);
    QAbstractScrollArea *area = areas.at(std::uniform_int_distribution<int>(0, int(areas.size()) - 1)(m_rng));
    QScrollBar *bar = area->verticalScrollBar()->maximum() > 0 ? area->verticalScrollBar() : area->horizontalScrollBar();
    // A page on, or right to the end (where a list asks its next page).
    const int to = std::uniform_int_distribution<int>(0, 1)(m_rng) == 0 ? std::min(bar->maximum(), bar->value() + bar->pageStep())
                                                                        : bar->maximum();
    bar->setValue(to);
    kit::Dispatch::drainMain();
    ++m_gestures[QStringLiteral("scroll")];
    if (to == bar->maximum())
        ++m_gestures[QStringLiteral("scroll to the end")];
    m_action = QStringLiteral("scroll %1 to %2 of %3").arg(QString::fromLatin1(area->metaObject()->className())).arg(to).arg(bar->maximum());
    return true;
}

bool Walk::pageOn()
{
    QWidget *root = workRoot();
    if (!root)
        return false;
    QWidget *window = m_window->widget();
    QList<QAbstractScrollArea *> areas = root->findChildren<QAbstractScrollArea *>();
    if (auto *own = qobject_cast<QAbstractScrollArea *>(root))
        areas.prepend(own);
    // The screen's own list, the tallest in view, not a text box inside it.
    QAbstractScrollArea *tallest = nullptr;
    for (QAbstractScrollArea *area : std::as_const(areas))
        if (inView(area, window) && area->verticalScrollBar()->maximum() > 0
            && (!tallest || area->height() > tallest->height()))
            tallest = area;
    QScrollBar *bar = tallest ? tallest->verticalScrollBar() : nullptr;
    if (!bar || bar->value() >= bar->maximum())
        return false;
    bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
    kit::Dispatch::drainMain();
    ++m_gestures[QStringLiteral("scroll")];
    return true;
}

QString Walk::pickRow(kit::PickerView *picker)
{
    const int component = std::uniform_int_distribution<int>(0, picker->numberOfComponents() - 1)(m_rng);
    const int rows = picker->numberOfRows(component);
    if (rows <= 0)
        return QStringLiteral("picker: no rows");
    const int row = std::uniform_int_distribution<int>(0, rows - 1)(m_rng);
    if (QListWidget *column = picker->column(component)) {
        column->scrollToItem(column->item(row));
        const QPoint at = column->mapFrom(picker, picker->rowCenter(row, component));
        QTest::mouseClick(column->viewport(), Qt::LeftButton, {}, column->viewport()->mapFrom(column, at));
    }
    return QStringLiteral("picker: row %1 of %2").arg(row + 1).arg(rows);
}

QString Walk::stepDate(QDateTimeEdit *edit)
{
    const int steps = std::uniform_int_distribution<int>(1, 3)(m_rng);
    edit->setFocus();
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(edit, Qt::Key_Up);
    return QStringLiteral("date picker on by %1").arg(steps);
}

int Walk::pickAll()
{
    QWidget *root = workRoot();
    if (!root)
        return 0;
    QWidget *window = m_window->widget();
    QList<kit::PickerView *> pickers = shownPickers(root, window);
    QList<QDateTimeEdit *> dates = shownDateEdits(root, window);
    sortOnScreen(pickers, window);
    sortOnScreen(dates, window);
    for (kit::PickerView *picker : std::as_const(pickers)) {
        pickRow(picker);
        ++m_gestures[QStringLiteral("picker")];
    }
    for (QDateTimeEdit *edit : std::as_const(dates)) {
        stepDate(edit);
        ++m_gestures[QStringLiteral("date picker")];
    }
    kit::Dispatch::drainMain();
    return int(pickers.size() + dates.size());
}

void Walk::fillForm()
{
    QWidget *root = workRoot();
    if (!root)
        return;
    QWidget *window = m_window->widget();
    const QPointer<kit::ViewController> top = topScreen();
    int filled = 0;
    // Held so an input a tap before it took away (a list made again) is seen as gone.
    QList<QPointer<QWidget>> fields;
    for (QWidget *input : textInputs(root, window))
        fields << input;
    for (qsizetype at = 0; at < fields.size(); ++at) {
        const QPointer<QWidget> field = fields.at(at);
        if (!field || topScreen() != top)
            break;
        // A filled input is tapped once a walk: a date's or a choice's opens its picker.
        const bool empty = inputText(field).trimmed().isEmpty();
        const QString once = QStringLiteral("%1: input %2").arg(screenName()).arg(at);
        if (!empty && m_inputsTapped.contains(once))
            continue;
        m_inputsTapped.insert(once);
        // A text box takes a finger on its page, where its own press (a date's opening its picker) runs.
        auto *box = qobject_cast<QAbstractScrollArea *>(field.data());
        QWidget *under = box ? box->viewport() : field.data();
        QTest::mouseClick(under, Qt::LeftButton, {}, under->rect().center());
        kit::Dispatch::drainMain();
        if (empty && field && field->isVisible() && field->hasFocus()) {
            QTest::keyClicks(field, valueFor(field));
            ++filled;
        } else if (pickOnSheet()) {
            ++m_gestures[QStringLiteral("picker sheet")];
        }
    }
    if (filled)
        ++m_gestures[QStringLiteral("form filled")];
    pickAll();
}

bool Walk::pickOnSheet()
{
    if (!workRoot())
        return false;
    // The sheet slides up over a second; the screen may have gone in it (a session that ended).
    advance(1);
    QWidget *root = workRoot();
    if (!root)
        return false;
    CustomDatePicker *sheet = nullptr;
    for (CustomDatePicker *shown : root->findChildren<CustomDatePicker *>())
        if (shown->isVisibleTo(m_window->widget()) && shown->toolbar && shown->doneButton)
            sheet = shown;
    if (!sheet || pickAll() == 0)
        return false;
    if (QWidget *done = sheet->toolbar->widgetForAction(sheet->doneButton); done && inView(done, m_window->widget())) {
        QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
        advance(0.5);
    }
    return true;
}

bool Walk::gesture(bool onlyNew)
{
    QWidget *root = workRoot();
    if (!root) {
        if (!onlyNew)
            m_action = QStringLiteral("gesture: no screen");
        return false;
    }
    QWidget *window = m_window->widget();
    // What each gesture can be made on here.
    QList<kit::ItemListView *> pullable;
    for (kit::ItemListView *list : root->findChildren<kit::ItemListView *>())
        if (list->refreshControl() && !list->refreshControl()->isRefreshing() && inView(list, window))
            pullable << list;
    QList<QWidget *> pressable, swipeable, pannable;
    QMap<QWidget *, kit::SwipeGestureRecognizer::Direction> swipeWay;
    for (kit::GestureRecognizer *g : root->findChildren<kit::GestureRecognizer *>()) {
        if (!g->isEnabled() || !inView(g->view(), window))
            continue;
        if (qobject_cast<kit::LongPressGestureRecognizer *>(g))
            pressable << g->view();
        else if (auto *swipe = qobject_cast<kit::SwipeGestureRecognizer *>(g)) {
            swipeable << g->view();
            swipeWay.insert(g->view(), swipe->direction());
        } else if (qobject_cast<kit::PanGestureRecognizer *>(g) && !qobject_cast<kit::ItemListView *>(g->view()->parentWidget()))
            pannable << g->view();
    }
    QList<QLineEdit *> lines;
    for (QLineEdit *line : root->findChildren<QLineEdit *>())
        if (!line->isReadOnly() && inView(line, window))
            lines << line;
    QList<kit::PickerView *> pickers = shownPickers(root, window);
    QList<QDateTimeEdit *> dates = shownDateEdits(root, window);
    for (auto *list : {&pressable, &swipeable, &pannable})
        sortOnScreen(*list, window);
    sortOnScreen(pullable, window);
    sortOnScreen(lines, window);
    sortOnScreen(pickers, window);
    sortOnScreen(dates, window);
    QStringList kinds{QStringLiteral("scroll")};
    if (!pullable.isEmpty())
        kinds << QStringLiteral("pull");
    if (!pressable.isEmpty())
        kinds << QStringLiteral("long press");
    if (!swipeable.isEmpty())
        kinds << QStringLiteral("swipe");
    if (!pannable.isEmpty())
        kinds << QStringLiteral("pan");
    if (!lines.isEmpty())
        kinds << QStringLiteral("return key");
    if (!pickers.isEmpty())
        kinds << QStringLiteral("picker");
    if (!dates.isEmpty())
        kinds << QStringLiteral("date picker");
    // Of those offered here, one the walk has made least: a gesture a screen seldom offers is made
    // where it is offered. Only one never made yet, when asked so.
    int least = std::numeric_limits<int>::max();
    for (const QString &offered : std::as_const(kinds))
        least = std::min(least, m_gestures.value(offered));
    kinds.removeIf([this, least](const QString &offered) { return m_gestures.value(offered) > least; });
    if (onlyNew && least > 0)
        return false;
    const QString kind = kinds.at(std::uniform_int_distribution<int>(0, int(kinds.size()) - 1)(m_rng));
    const auto pick = [this](const auto &list) { return list.at(std::uniform_int_distribution<int>(0, int(list.size()) - 1)(m_rng)); };
    if (kind == QLatin1String("scroll")) {
        if (scrollSomewhere())
            return true;
        if (!onlyNew)
            m_action = QStringLiteral("gesture: nothing to scroll");
        return false;
    }
    ++m_gestures[kind];
    if (kind == QLatin1String("pull")) {
        kit::ItemListView *list = pick(pullable);
        list->verticalScrollBar()->setValue(0);
        QWidget *port = list->viewport();
        drag(port, QPointF(port->width() / 2.0, 10), QPointF(0, kit::RefreshControl::threshold * 2));
        m_action = QStringLiteral("pull %1 to refresh").arg(QString::fromLatin1(list->metaObject()->className()));
    } else if (kind == QLatin1String("long press")) {
        const QPointer<QWidget> view = pick(pressable);
        const QPoint at = view->rect().center();
        m_action = QStringLiteral("long press %1").arg(QString::fromLatin1(view->metaObject()->className()));
        kit::Touch::press(view, at);
        // Held on the clock past the press's time; what it opened may have taken the view away.
        advance(0.75);
        if (view)
            kit::Touch::release(view, at);
    } else if (kind == QLatin1String("swipe")) {
        QWidget *view = pick(swipeable);
        using Way = kit::SwipeGestureRecognizer::Direction;
        const Way way = swipeWay.value(view);
        const QPointF by = way == Way::left ? QPointF(-150, 0) : way == Way::right ? QPointF(150, 0) : way == Way::up ? QPointF(0, -150) : QPointF(0, 150);
        const QPointF from = QPointF(view->width() / 2.0, view->height() / 2.0) - by / 2;
        m_action = QStringLiteral("swipe %1").arg(QString::fromLatin1(view->metaObject()->className()));
        drag(view, from, by);
    } else if (kind == QLatin1String("pan")) {
        QWidget *view = pick(pannable);
        const int dy = std::uniform_int_distribution<int>(-3, 3)(m_rng) * 60;
        m_action = QStringLiteral("pan %1 by %2").arg(QString::fromLatin1(view->metaObject()->className())).arg(dy);
        drag(view, QPointF(view->width() / 2.0, view->height() / 2.0), QPointF(0, dy));
    } else if (kind == QLatin1String("return key")) {
        QLineEdit *line = pick(lines);
        m_action = QStringLiteral("return key in %1").arg(line->objectName().isEmpty() ? QStringLiteral("a field") : line->objectName());
        QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        kit::Dispatch::drainMain();
        if (line->isVisible() && line->hasFocus())
            QTest::keyClick(line, Qt::Key_Return);
    } else if (kind == QLatin1String("picker")) {
        m_action = pickRow(pick(pickers));
    } else if (kind == QLatin1String("date picker")) {
        m_action = stepDate(pick(dates));
    }
    kit::Dispatch::drainMain();
    return true;
}

// ---- The host ----

void Walk::hostEntry()
{
    const int kind = std::uniform_int_distribution<int>(0, 5)(m_rng);
    // The host moves on only a task the agent works (assigned, accepted, started, arrived); a push
    // may name any of the day's.
    QList<qint64> jobs;
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray)
        for (const TaskPtr &task : group) {
            const qint64 status = task ? task->jobStatus.value_or(-1) : -1;
            if (task && task->jobId && (kind != 2 || status == 0 || status == 1 || status == 4 || status == 7))
                jobs << *task->jobId;
        }
    const qint64 job = jobs.isEmpty() ? 0 : jobs.at(std::uniform_int_distribution<int>(0, int(jobs.size()) - 1)(m_rng));
    QString entry;
    switch (kind) {
    case 0:
        entry = QStringLiteral("comes to the front");
        m_host.enteringInForeground();
        m_host.applicationDidBecomeActive();
        break;
    case 1:
        entry = QStringLiteral("switches duty");
        // The device has its fix, as a phone on duty keeps one.
        if (!LocationTracker::shared().myLocation) {
            const TaskPtr near = Singleton::shared().selectedTaskDetails;
            standAt(near ? placeOf(*near, false) : QGeoCoordinate(-37.8136, 144.9631));
        }
        m_host.changeFleetStatus([](bool, const QString &, const QString &) {});
        break;
    case 2: {
        if (!job) {
            entry = QStringLiteral("has no task to move");
            break;
        }
        static constexpr int kStatuses[] = {1, 4, 2, 3, 9};
        const int status = kStatuses[std::uniform_int_distribution<int>(0, int(std::size(kStatuses)) - 1)(m_rng)];
        entry = QStringLiteral("moves task %1 to status %2").arg(job).arg(status);
        m_host.changeJobStatus(status, QStringLiteral("The host's reason"), QString::number(job), [](bool, const QString &) {});
        break;
    }
    case 3:
    case 4: {
        static constexpr qint64 kFlags[] = {pushFlag::newTask,         pushFlag::taskUpdated,     pushFlag::taskUpcoming,
                                            pushFlag::taskDeleted,     pushFlag::taskChanged,     pushFlag::dutyStatus,
                                            pushFlag::fetchNewTasks,   pushFlag::uploadSavedLocations,
                                            pushFlag::availableTasksChanged, pushFlag::textMessage};
        const qint64 flag = kFlags[std::uniform_int_distribution<int>(0, int(std::size(kFlags)) - 1)(m_rng)];
        const QJsonObject payload{{"flag", flag}, {"job_id", job}, {"message", "A push of the walk"}, {"accept_button", 1},
                                  {"aps", QJsonObject{{"alert", "A push of the walk"}}}};
        if (kind == 3) {
            entry = QStringLiteral("hands over a push (flag %1, task %2)").arg(flag).arg(job);
            m_host.didReceivedRemoteNotificationData(payload);
        } else {
            static const QStringList kActions{QStringLiteral("Accept"), QStringLiteral("Open"), QStringLiteral("Decline"), QString()};
            const QString action = kActions.at(std::uniform_int_distribution<int>(0, int(kActions.size()) - 1)(m_rng));
            entry = QStringLiteral("taps a push's \"%1\" (flag %2, task %3)").arg(action).arg(flag).arg(job);
            m_host.backgroundNotificationTapped(action, payload);
        }
        break;
    }
    default:
        entry = QStringLiteral("goes to the back and returns");
        m_host.applicationWillTerminate();
        m_host.applicationDidBecomeActive();
        break;
    }
    ++m_hostEntries[entry.section(QLatin1Char(' '), 0, 1)];
    m_action = QStringLiteral("the host ") + entry;
    kit::Dispatch::drainMain();
}

// ---- The figures ----

QString Walk::controlKey(const QWidget *w) const
{
    const auto *button = qobject_cast<const QAbstractButton *>(w);
    if (!button) {
        // A list's row is a control of its own: a field, a setting, a menu entry.
        for (const QWidget *up = w ? w->parentWidget() : nullptr; up; up = up->parentWidget())
            if (const auto *list = qobject_cast<const kit::ItemListView *>(up)) {
                const std::optional<kit::IndexPath> path = list->indexPathFor(w);
                return path ? QStringLiteral("%1: %2 row %3.%4")
                                  .arg(screenName(), QString::fromLatin1(w->metaObject()->className()))
                                  .arg(path->section)
                                  .arg(path->row)
                            : QString();
            }
        // A label that takes a tap (a title that opens the calendar) reads as its words.
        static const QRegularExpression markup(QStringLiteral("<[^>]*>|&nbsp;"));
        if (const auto *label = qobject_cast<const QLabel *>(w); label && !QString(label->text()).remove(markup).trimmed().isEmpty())
            return screenName() + QStringLiteral(": tap on \"") + QString(label->text()).remove(markup).simplified() + QLatin1Char('"');
        return {};
    }
    // A section's add button carries only its icon: it reads as its section's title.
    if (const auto *header = qobject_cast<const DetailHeaderView *>(button->parentWidget());
        header && button == header->addButton && header->headerLabel && !header->headerLabel->text().trimmed().isEmpty())
        return screenName() + QStringLiteral(": add to ") + header->headerLabel->text().simplified();
    const QString name = !button->text().trimmed().isEmpty() ? button->text().trimmed() : button->objectName();
    return name.isEmpty() ? QString() : screenName() + QStringLiteral(": ") + name;
}

QStringList Walk::buttonKeys(const QList<QWidget *> &targets) const
{
    QStringList keys;
    for (const QWidget *w : targets)
        if (const QString k = controlKey(w); qobject_cast<const QAbstractButton *>(w) && !k.isEmpty())
            keys << k;
    return keys;
}

void Walk::noteOffered(const QList<QWidget *> &targets, const QWidget *tapped)
{
    for (const QWidget *w : targets)
        if (const QString k = controlKey(w); !k.isEmpty())
            m_offered.insert(k);
    if (const QString k = controlKey(tapped); !k.isEmpty())
        m_tappedControls.insert(k);
}

QString Walk::workShownPad()
{
    // A task's pad or a sign-up form's: whichever the screen in work shows.
    QWidget *root = workRoot();
    QWidget *window = m_window->widget();
    QPointer<SignatureView> pad;
    for (SignatureView *shown : root ? root->findChildren<SignatureView *>() : QList<SignatureView *>())
        if (!shown->isRecordingFlow && shown->signaturePlace && inView(shown->signaturePlace, window))
            pad = shown;
    if (!pad || !pad->resetButton || !pad->cancelButton || kit::View::alpha(pad->resetButton) > 0)
        return {};
    const auto sign = [this, &pad] {
        const QRect place = pad->signaturePlace->rect();
        drag(pad->signaturePlace, QPointF(place.width() / 4.0, place.height() / 2.0), QPointF(place.width() / 2.0, place.height() / 5.0));
        ++m_gestures[QStringLiteral("signature stroke")];
    };
    const auto press = [this, &pad, window](QPushButton *button) {
        if (!pad || !inView(button, window))
            return false;
        noteOffered({button}, button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        advance(0.3);
        return true;
    };
    // Signed, reset, signed again, then given up.
    sign();
    QStringList done{QStringLiteral("signed")};
    if (!press(pad->resetButton))
        return done.join(QStringLiteral(", "));
    done << QStringLiteral("\"RESET\"");
    if (!pad)
        return done.join(QStringLiteral(", "));
    sign();
    done << QStringLiteral("signed");
    // The saving road is the signature moment's.
    if (press(pad->cancelButton))
        done << QStringLiteral("\"CANCEL\"");
    return done.join(QStringLiteral(", "));
}

void Walk::sweep()
{
    // A screen not opened yet first, then the one swept least.
    QString scene;
    // Among those opened, one still offering a button never tapped before those that offer none.
    const auto order = [this](const QString &s) {
        return std::make_tuple(m_opened.contains(s), !offersUntapped(s, false), m_swept.value(s));
    };
    for (const QString &candidate : std::as_const(m_scenes))
        if (scene.isEmpty() || order(candidate) < order(scene))
            scene = candidate;
    if (!scene.isEmpty())
        sweepScene(scene);
}

bool Walk::offersUntapped(const QString &scene, bool rows) const
{
    return offersUntappedAs(m_sweptAs.value(scene), rows);
}

bool Walk::offersUntappedAs(const QString &name, bool rows) const
{
    return !name.isEmpty() && std::any_of(m_offered.cbegin(), m_offered.cend(), [this, &name, rows](const QString &control) {
        return control.startsWith(name + QStringLiteral(": ")) && (rows || !control.contains(QStringLiteral(" row ")))
            && !m_tappedControls.contains(control);
    });
}

bool Walk::leadsToUntapped(const QString &key) const
{
    const QStringList led = m_ledTo.value(key);
    return std::any_of(led.cbegin(), led.cend(), [this](const QString &k) { return !m_tappedControls.contains(k); });
}

bool Walk::leadsOnAs(const QString &name) const
{
    if (name.isEmpty())
        return false;
    const QString prefix = name + QStringLiteral(": ");
    for (auto it = m_ledTo.cbegin(); it != m_ledTo.cend(); ++it)
        if (it.key().startsWith(prefix) && leadsToUntapped(it.key()))
            return true;
    return false;
}

void Walk::sweepScene(const QString &scene)
{
    ++m_swept[scene];
    settle();
    adopt();
    const quint64 mark = lastSeen();
    const QPointer<kit::ViewController> root(m_window->rootViewController());
    QPointer<kit::ViewController> screen = presentScene(scene, false);
    if (!screen) {
        m_action = QStringLiteral("sweep %1: not opened").arg(scene);
        return;
    }
    learnListsSince(scene, mark, root);
    advance(0.5);
    if (screen && topScreen() == screen)
        m_sweptAs.insert(scene, screenName());
    const QStringList tapped = tapThrough(screen, m_sweptAs.value(scene));
    m_action = QStringLiteral("sweep %1: %2").arg(scene, tapped.isEmpty() ? QStringLiteral("nothing new to tap") : tapped.join(QStringLiteral(", ")));
}

QStringList Walk::tapThrough(QPointer<kit::ViewController> screen, const QString &sweptAs)
{
    int followed = 0;
    fillForm();
    QStringList tapped;
    // A gesture the screen offers that the walk has not made yet, before a tap may close the
    // screen (a tutorial's "Skip"); and again at the end, for what the taps brought up.
    if (screen && topScreen() == screen && gesture(true))
        tapped << m_action;
    int retaps = 0;
    int scrolls = 0;
    int pages = 0;
    for (int round = 0; round < 6 + scrolls + pages && screen && topScreen() == screen; ++round) {
        const QList<QWidget *> targets = tapTargets();
        // The buttons first, from the bottom, those below the fold too (a detail's sections); then
        // the rows, from the top (a row often opens another screen).
        QWidget *next = nullptr;
        for (auto it = targets.crbegin(); it != targets.crend() && !next; ++it)
            if (const QString k = controlKey(*it); qobject_cast<QAbstractButton *>(*it) && !k.isEmpty() && !m_tappedControls.contains(k))
                next = *it;
        if (!next && pages < 8 && pageOn()) {
            ++pages;
            continue;
        }
        for (auto it = targets.cbegin(); it != targets.cend() && !next; ++it)
            if (const QString k = controlKey(*it); !k.isEmpty() && !m_tappedControls.contains(k))
                next = *it;
        // Nothing new in view: the list scrolled on (a detail's sections below the fold).
        if (!next && scrolls < 3 && scrollSomewhere()) {
            ++scrolls;
            continue;
        }
        // Controls the screen offered that no longer show (an edit's "Cancel" once its "Save" ended
        // it): one that kept the screen, tapped again, may bring them back. So may one that led to
        // a screen or a question whose own controls were not all tapped (a calendar's "Cancel", an
        // alert's other answer).
        bool again = false;
        if (!next && retaps < 2) {
            const bool gone = offersUntappedAs(sweptAs, false);
            QList<QWidget *> keeping;
            for (QWidget *w : targets)
                if ((qobject_cast<QAbstractButton *>(w) && gone && m_keptScreen.contains(controlKey(w))) || leadsToUntapped(controlKey(w)))
                    keeping << w;
            if (!keeping.isEmpty()) {
                next = keeping.at(std::uniform_int_distribution<int>(0, int(keeping.size()) - 1)(m_rng));
                again = true;
                ++retaps;
            }
        }
        if (!next)
            break;
        noteOffered(targets, next);
        const QString key = controlKey(next);
        tapped << (again ? QStringLiteral("again ") : QString()) + QLatin1Char('"') + key.section(QStringLiteral(": "), 1) + QLatin1Char('"');
        const QPointer<kit::ViewController> before = topScreen();
        QTest::mouseClick(next, Qt::LeftButton, {}, next->rect().center());
        advance(0.5);
        if (before == screen && topScreen() == screen)
            m_keptScreen.insert(key);
        // A screen the control opened is swept on (a title that opens a calendar, a form's next step).
        const auto over = [](const kit::ViewController *now, const kit::ViewController *under) {
            for (const kit::ViewController *up = now; up; up = up->presentingViewController())
                if (up->presentingViewController() == under
                    || (up->navigationController() && up->navigationController()->viewControllers().contains(const_cast<kit::ViewController *>(under))))
                    return true;
            return false;
        };
        if (kit::ViewController *now = topScreen(); before == screen && now && now != screen && !qobject_cast<kit::AlertController *>(now)
            && over(now, screen) && followed++ < 4) {
            screen = now;
            tapped << QStringLiteral("on %1").arg(screenName());
            advance(0.5);
            m_ledTo.insert(key, buttonKeys(tapTargets()));
            continue;
        }
        // Where it leads is learnt again: the same control may ask nothing on another task.
        m_ledTo.remove(key);
        // A control that asks first ("Are you sure?"): one of the alert's answers, as the agent picks.
        if (qobject_cast<kit::AlertController *>(topScreen())) {
            const QList<QWidget *> answers = tapTargets();
            // One never tapped before where there is one.
            QList<QWidget *> buttons, fresh;
            for (QWidget *w : answers)
                if (qobject_cast<QAbstractButton *>(w)) {
                    buttons << w;
                    if (!m_tappedControls.contains(controlKey(w)))
                        fresh << w;
                }
            m_ledTo.insert(key, buttonKeys(buttons));
            if (!fresh.isEmpty())
                buttons = fresh;
            if (!buttons.isEmpty()) {
                QWidget *answer = buttons.at(std::uniform_int_distribution<int>(0, int(buttons.size()) - 1)(m_rng));
                noteOffered(answers, answer);
                tapped << QStringLiteral("then \"%1\"").arg(controlKey(answer).section(QStringLiteral(": "), 1));
                QTest::mouseClick(answer, Qt::LeftButton, {}, answer->rect().center());
                advance(0.5);
            }
        } else if (const QString pad = workShownPad(); !pad.isEmpty()) {
            // A control that opened the signature pad: its own controls in turn.
            tapped << QStringLiteral("then ") + pad;
        } else if (pickAll() > 0) {
            // A control that opened a picker: a row picked in it.
            tapped << QStringLiteral("then a pick");
        } else if (QWidget *focus = QApplication::focusWidget(); focus && topScreen() == screen
                   && textInputs(m_window->widget(), m_window->widget()).contains(focus)) {
            // A control that opened an input: typed in, and the keyboard's return key.
            QTest::keyClicks(focus, valueFor(focus));
            QTest::keyClick(focus, Qt::Key_Return);
            ++m_gestures[QStringLiteral("return key")];
            tapped << QStringLiteral("then typed in");
            advance(0.5);
        }
    }
    if (screen && topScreen() == screen && gesture(true))
        tapped << QStringLiteral("then ") + m_action;
    return tapped;
}

QString Walk::reachSummary() const
{
    QSet<QString> sent;
    QMap<QString, QSet<int>> byKind;
    for (auto it = m_outcomes.cbegin(); it != m_outcomes.cend(); ++it) {
        if (allPaths().contains(it.key()))
            sent.insert(it.key());
        byKind[pathKind(it.key())].unite(it.value());
    }
    QStringList kinds;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        // What a reply of the kind can be: a 101 needs the token only the platform's paths carry, and
        // 210 a reader that knows it.
        QStringList met, missing;
        for (int answer = 0; answer < kAnswerKinds; ++answer)
            if (it.key() == QLatin1String("platform")
                || (answer != int(Answer::lostSession) && answer != int(Answer::accepted210)))
                (it.value().contains(answer) ? met : missing) << answerName(answer);
        kinds << QStringLiteral("%1 %2 of %3 (%4%5)")
                     .arg(it.key())
                     .arg(met.size())
                     .arg(met.size() + missing.size())
                     .arg(met.join(QLatin1Char(',')),
                          missing.isEmpty() ? QString() : QStringLiteral("; not met: ") + missing.join(QLatin1Char(',')));
    }
    if (m_beside) {
        std::lock_guard lock(m_beside->mutex);
        for (auto it = m_beside->met.cbegin(); it != m_beside->met.cend(); ++it) {
            QStringList met(it.value().begin(), it.value().end());
            std::sort(met.begin(), met.end());
            // Tiles are fetched as the map paints, beside what the walk holds: how many varies from run
            // to run, what they met does not.
            const QString count = it.key() == QLatin1String("tiles") ? QStringLiteral("some") : QString::number(m_beside->seen.value(it.key()));
            kinds << QStringLiteral("%1 %2 requests (%3)").arg(it.key(), count, met.join(QLatin1Char(',')));
        }
        QStringList roads;
        for (auto it = m_beside->faceRoads.cbegin(); it != m_beside->faceRoads.cend(); ++it)
            roads << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        if (!roads.isEmpty())
            kinds << QStringLiteral("face check runs (%1)").arg(roads.join(QLatin1Char(',')));
    }
    QStringList gestures;
    for (auto it = m_gestures.cbegin(); it != m_gestures.cend(); ++it)
        gestures << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    QStringList host;
    for (auto it = m_hostEntries.cbegin(); it != m_hostEntries.cend(); ++it)
        host << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    QStringList broken;
    for (int answer = int(Answer::serverError); answer < kAnswerKinds; ++answer)
        broken << QStringLiteral("%1 %2").arg(answerName(answer)).arg(m_answered[answer]);
    QStringList unsent;
    int pairs = 0, pairsMet = 0, pathsMetEvery = 0;
    QStringList short_, metByPath;
    for (const QString &path : allPaths()) {
        if (!sent.contains(path))
            unsent << path;
        const QList<int> outcomes = outcomesFor(path);
        const QSet<int> met = m_outcomes.value(path);
        QStringList names, missing;
        for (int a : outcomes)
            (met.contains(a) ? names : missing) << answerName(a);
        pairs += int(outcomes.size());
        pairsMet += int(names.size());
        pathsMetEvery += missing.isEmpty() ? 1 : 0;
        metByPath << QStringLiteral("%1 (%2 of %3)").arg(path, names.join(QLatin1Char(','))).arg(outcomes.size());
        if (!missing.isEmpty() && sent.contains(path))
            short_ << QStringLiteral("%1 (%2)").arg(path, missing.join(QLatin1Char(',')));
    }
    std::sort(short_.begin(), short_.end());
    std::sort(unsent.begin(), unsent.end());
    return QStringLiteral("seed %1 reached: %2 of %3 request paths sent; %4 of %5 outcomes on them met, every one on %6 paths; "
                          "outcomes met: %7; broken answers: %8; gestures: %9; host calls: %10; %11 of %12 offered controls tapped; "
                          "never sent: %13")
        .arg(m_seed)
        .arg(sent.size())
        .arg(allPaths().size())
        .arg(pairsMet)
        .arg(pairs)
        .arg(pathsMetEvery)
        .arg(kinds.join(QStringLiteral("; ")), broken.join(QStringLiteral(", ")), gestures.join(QStringLiteral(", ")),
             host.join(QStringLiteral(", ")))
        .arg(m_tappedControls.size())
        .arg(m_offered.size())
        .arg(unsent.join(QLatin1Char(' ')))
        + (qEnvironmentVariableIsSet("DROVEL_WALK_TRACE") ? QStringLiteral("; tapped: ") + tappedList().join(QStringLiteral(" | "))
                                                                + QStringLiteral("; offered, never tapped: ") + untappedList().join(QStringLiteral(" | "))
                                                                + QStringLiteral("; outcomes not met: ") + short_.join(QStringLiteral(" | "))
                                                                + QStringLiteral("; outcomes met by path: ") + metByPath.join(QStringLiteral(" | "))
                                                          : QString());
}

QStringList Walk::untappedList() const
{
    QStringList untapped;
    for (const QString &control : m_offered)
        if (!m_tappedControls.contains(control))
            untapped << control;
    std::sort(untapped.begin(), untapped.end());
    return untapped;
}

QStringList Walk::tappedList() const
{
    QStringList tapped(m_tappedControls.begin(), m_tappedControls.end());
    std::sort(tapped.begin(), tapped.end());
    return tapped;
}

} // namespace drovel::test
