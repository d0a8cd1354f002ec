#include "HomeMenuTest.h"

#include "SimMenuRoutes.h"
#include "SimTaskBoard.h"

#include "state/ScannerView.h"
#include "util/DefaultsKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/ui/AlertController.h"
#include "kit/core/Analytics.h"
#include "kit/ui/Nib.h"
#include "kit/core/Reachability.h"
#include "kit/core/UserDefaults.h"
#include "kit/media/VideoSessionPublisher.h"

#include <QJsonArray>

using namespace drovel;
using namespace drovel::test;

namespace {

// Stands for the scanner view of a later issue.
class RecordingScanner : public QWidget, public ScannerView {
public:
    // Counts the scanners made across instances, which shows whether a second opening built
    // another one; SetUp() starts it from zero.
    static inline int made = 0;
    RecordingScanner() { ++made; }
    void setDelegate(ScannerDelegate *d) override { delegate = d; }
    void setIndexPath(const kit::IndexPath &) override {}
    void setScanView() override { ++sessions; }
    void setManualScanField() override { ++manualFields; }

    // Kept so that a test can play the scanner's part and report a code or a dismissal.
    ScannerDelegate *delegate = nullptr;
    int sessions = 0;
    int manualFields = 0;
};

class HomeScan : public HomeMenuFixture {
protected:
    void SetUp() override
    {
        HomeMenuFixture::SetUp();
        RecordingScanner::made = 0;
        // The home gets its scanner by this name, so registering the recorder here is enough to
        // put it in place.
        kit::Nib::registerNib<RecordingScanner>(ScannerView::nibName);
        kit::VideoSessionPublisher::setCameraAuthorization(kit::MediaAuthorization::authorized);
    }
    void TearDown() override
    {
        kit::Nib::unregisterNib(ScannerView::nibName);
        // A test may leave the permission refused or undecided; the next one finds it granted.
        kit::VideoSessionPublisher::setCameraAuthorization(kit::MediaAuthorization::authorized);
        HomeMenuFixture::TearDown();
    }
    // Null when no scanner is open.
    RecordingScanner *scanner() const { return dynamic_cast<RecordingScanner *>(home->scanView.data()); }
    kit::AlertController *alert() const { return qobject_cast<kit::AlertController *>(presented()); }
    // The code read, the request answered (or refused at once offline).
    void scan(const QString &code)
    {
        // Taken before the scan, so the wait below needs one request more than earlier scans have
        // sent. With 2 already recorded it waits for 3.
        const qsizetype before = sim.requests("scan_tasks").size();
        home->barcodeScanned(code, {});
        // Forced offline, no request is sent and waiting for one would fail. An unforced state is
        // an empty optional, which differs from false and so still waits.
        if (kit::Reachability::shared().forced() != std::optional<bool>(false)) {
            EXPECT_TRUE(waitForRequest("scan_tasks", before + 1));
        }
        settle(0.5);
    }
};

TEST_F(HomeScan, TheScannerOpensOnceAndOnlyWithTheCamera)
{
    using kit::MediaAuthorization;
    for (MediaAuthorization refused : {MediaAuthorization::denied, MediaAuthorization::restricted}) {
        kit::VideoSessionPublisher::setCameraAuthorization(refused);
        // A refusal makes no scanner and shows one message, hence two equal messages after the
        // loop.
        home->openScannerWithPermission();
        settle();
    }
    EXPECT_FALSE(home->scanView);
    EXPECT_EQ(messages, (QStringList{permissionToOpenCameraText(), permissionToOpenCameraText()}));

    // Not asked yet: asking allows it, and the answer comes after the call.
    kit::VideoSessionPublisher::setCameraAuthorization(MediaAuthorization::notDetermined);
    home->openScannerWithPermission();
    EXPECT_FALSE(home->scanView);
    settle();
    ASSERT_TRUE(scanner());
    // The scanner reports to the home's link object, not to the home itself.
    EXPECT_EQ(scanner()->delegate, &home->scannerLink);
    EXPECT_EQ(scanner()->sessions, 1);
    EXPECT_EQ(scanner()->manualFields, 1);
    EXPECT_EQ(scanner()->parentWidget(), home->view());

    // The first scanner is still open, so this call must leave it in place and build no other.
    home->openScannerWithPermission();
    settle();
    EXPECT_EQ(RecordingScanner::made, 1) << "one scanner at a time";
    QStringList events;
    for (const kit::LoggedEvent &e : kit::CrashReports::events())
        events << e.name;
    // Four openings were tried up to here and two are counted, so not every call logs the event.
    EXPECT_EQ(events.count("Signup_Barcode_Scan"), 2) << "logged at each tap";

    scanner()->delegate->scannerDismissed();
    EXPECT_FALSE(home->scanView);
    // With nothing registered under the name the home is left without a scanner, even though the
    // camera is allowed.
    kit::Nib::unregisterNib(ScannerView::nibName);
    home->openScannerWithPermission();
    settle();
    EXPECT_FALSE(home->scanView) << "no scanner view in this build";
}

TEST_F(HomeScan, ACodeReadGoesToThePlatformAndClosesTheMenu)
{
    // The permission is already granted, so the scanner is there when the call returns, unlike
    // after a first question.
    home->openScannerWithPermission();
    ASSERT_TRUE(scanner());
    const qsizetype before = sim.requests("scan_tasks").size();
    scanner()->delegate->barcodeScanned("91001", {0, 3});
    ASSERT_TRUE(waitForRequest("scan_tasks", before + 1));
    const QJsonObject sent = lastParameters("scan_tasks");
    EXPECT_EQ(sent.value("barcode").toString(), "91001");
    EXPECT_EQ(sent.value("access_token").toString(), sim::PlatformSim::defaultAccessToken);
    EXPECT_FALSE(home->menuView);
    EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    EXPECT_EQ(sim.taskBoard().status(91001), 0) << "assigned";
}

// What each answer to "scan_tasks" shows.
TEST_F(HomeScan, RepliesAsATable)
{
    // The agent's word appears in lower case in the rescan question, as "delivery?".
    agent->callTaskAs = QStringLiteral("Delivery");
    QJsonArray sharedOrder;
    // Two jobs share one order id, so a single code assigns both and the title counts "2 tasks".
    for (qint64 job : {501, 502})
        sharedOrder.append(QJsonObject{{"job_id", job}, {"order_id", "ORD-7"}, {"job_status", 6}});
    QJsonArray groups;
    groups.append(sharedOrder);
    // An empty `alert` means that no alert may appear; the two default actions hold for the other
    // rows unless a row names its own, as the last one does.
    struct Case {
        const char *what;
        QString code;
        std::function<void()> arrange;
        std::optional<QPair<QString, QString>> alert; // title and text; none: nothing shown
        QStringList actions = {cancelText(), scanText()};
    };
    const QString rescan = QStringLiteral(". ") + wantToRescanText() + QStringLiteral(" delivery?");
    const QList<Case> cases{
        {"found", "91001", [] {}, QPair<QString, QString>{"Task assigned successfully", anotherCodeText()}},
        {"several", "ORD-7",
         [&] { sim.addRoute(sim::scanTasksRoute([&](const QString &) { return sim::dayFromJson({{"tasks", groups}}); })); },
         QPair<QString, QString>{"2 tasks assigned successfully", anotherCodeText()}},
        {"not found", "nope", [] {}, std::nullopt},
        {"refused", "91001", [&] { sim.setReply("scan_tasks", sim::SimReply::json({{"status", 201}, {"message", "Taken"}})); }, std::nullopt},
        {"malformed", "91001", [&] { sim.setFailure("scan_tasks", sim::Failure::htmlBody); },
         QPair<QString, QString>{"", somethingWrongText() + rescan}},
        {"offline", "91001", [] { kit::Reachability::shared().force(false); },
         QPair<QString, QString>{"", serverUnreachableText() + rescan}},
        {"offline, another language", "91001", [] {
             kit::Reachability::shared().force(false);
             kit::UserDefaults::standard().setString(keys::locale, "fr");
         },
         QPair<QString, QString>{serverUnreachableText(), rescanTaskText() + "?"}},
        // Last: a lost session ends as the reply lands, and the agent's word for a task with it.
        {"session over", "91001", [&] { sim.setReply("scan_tasks", sim::SimReply::json({{"status", 101}, {"message", "Expired"}})); },
         QPair<QString, QString>{"", "Expired"}, {okText()}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reply, failure and network are put back before each case arranges its own. The locale is
        // not, so "fr" from the second offline case still holds in the case after it.
        sim.clearReply("scan_tasks");
        sim.setFailure("scan_tasks", std::nullopt);
        kit::Reachability::shared().force(true);
        // An alert left from the case before would otherwise be taken for this one's, above all in
        // the cases that expect none.
        dismissPresented();
        settle(0.5);
        c.arrange();
        scan(c.code);
        EXPECT_FALSE(ActivityIndicator::shared().isShowing());
        kit::AlertController *shown = alert();
        ASSERT_EQ(shown != nullptr, c.alert.has_value());
        // Past the assertion a null here means that none was expected, so there is nothing more to
        // compare.
        if (!shown)
            continue;
        EXPECT_EQ(shown->alertTitle(), c.alert->first);
        EXPECT_EQ(shown->message(), c.alert->second);
        EXPECT_EQ(shown->actionTitles(), c.actions);
    }
}

// The session ends as the 101 lands; the home's alert only tells the agent, and its OK ends no
// session begun since.
TEST_F(HomeScan, ALostSessionEndsWithTheReplyNotOnOk)
{
    sim.setReply("scan_tasks", sim::SimReply::json({{"status", 101}, {"message", "Expired"}}));
    scan("91001");
    ASSERT_TRUE(alert());
    // The token is gone while the alert is still open, before OK is pressed.
    EXPECT_FALSE(SessionSecrets::hasAccessToken());
    // Stands for a sign-in made while the old alert waits; pressing OK must leave this token
    // alone.
    SessionSecrets::setAccessToken("next-session");
    ASSERT_TRUE(alert()->triggerAction(okText()));
    settle(1);
    EXPECT_EQ(SessionSecrets::accessToken(), "next-session");
}

TEST_F(HomeScan, ScanAgainReopensTheScanner)
{
    // Goes straight to the home with a code, so no scanner is open until the alert's own action
    // makes one.
    scan("91001");
    ASSERT_TRUE(alert());
    EXPECT_FALSE(home->scanView);
    ASSERT_TRUE(alert()->triggerAction(scanText()));
    settle(1);
    EXPECT_TRUE(scanner());
    EXPECT_FALSE(presented());
}

} // namespace
