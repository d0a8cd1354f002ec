// The background-check consent pages, the terms pop-up and the terms checkbox view.
#include "SignupScreenFixture.h"

#include "widgets/SafeTextDocument.h"
#include "signup/CheckrTNCVC.h"
#include "signup/TNCVC.h"
#include "widgets/TermsAndConditionsView.h"
#include "signup/VerificationStateController.h"
#include "state/FleetInfoDetails.h"
#include "state/ServerSettings.h"
#include "state/SessionSecrets.h"
#include "state/Singleton.h"
#include "state/TermsConsentScreen.h"
#include "support/SceneStandIns.h"
#include "support/TestEnvironment.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/MessageBanner.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/View.h"
#include "support/HeldReply.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBlock>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace drovel::test {
namespace {

// Drives the background-check pages, the terms pop-up and the checkbox view against a simulated
// platform, and checks three things: what the agent is told, what is sent, and what the agent's
// record holds afterwards. The record is the shared Singleton::shared().fleetDetails, which
// setAgent() replaces as a whole, so a test that needs other values sets them before it makes its
// screen. Screens come from the storyboards and go on the fixture's navigation controller. Replies
// come back through the main queue, so a step that depends on one waits with settle() or
// submitAndWait() before it looks.
class Consent : public SignupScreenFixture<> {
protected:
    void SetUp() override
    {
        SignupScreenFixture::SetUp();
        setAgent("Acme & Sons");
    }
    // Builds a fresh record on each call, so an earlier consent or status is gone afterwards. Keys
    // in extra replace a default of the same name and are otherwise added.
    void setAgent(const QString &company, const QJsonObject &extra = {})
    {
        // The paths are appended with no separator, so the base address has to end in one.
        const QString base = sim.baseUrl();
        QJsonObject profile{{"fleet_id", 9},
                            {"registration_status", 4},
                            {"company_name", company},
                            {"checkr", 1},
                            {"checkr_authorization", 0},
                            {"checkr_document_url", QJsonObject{{"first", base + "checkr/summary"},
                                                                {"second", base + "checkr/disclosure"},
                                                                {"third", base + "checkr/authorization"}}}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            profile.insert(it.key(), it.value());
        Singleton::shared().fleetDetails = std::make_shared<FleetInfoDetails>(profile);
    }
    // Drains the main queue before each look at the condition, so work posted there has run when
    // it is read. With the default condition the first look already succeeds: a bare settle()
    // drains but waits for no particular reply.
    static bool settle(const std::function<bool()> &done = [] { return true; })
    {
        return waitUntil([&] {
            kit::Dispatch::drainMain();
            return done();
        });
    }
    // Pushes a consent page and waits for its document.
    CheckrTNCVC *page(int index)
    {
        auto *screen = qobject_cast<CheckrTNCVC *>(
            kit::Storyboard(QStringLiteral("Main")).instantiateViewController(CheckrTNCVC::identifier));
        // Set before the push, so the page knows its document when it is shown. Index 0 fetches
        // the record's "first" address, and index 2 is the page with the SSN and signature rows.
        screen->setProperty("currentIndex", index);
        nav->pushViewController(screen, false);
        // The result is not checked here: a document that never comes leaves html empty, and a
        // test that depends on it has to assert that itself.
        settle([&] { return !screen->html.isEmpty(); });
        return screen;
    }
    void submitAndWait(CheckrTNCVC *screen, const std::function<bool()> &done)
    {
        // Counted first because a test may submit more than once. On a second submit the count
        // goes from 1 to 2, where a plain "not empty" would be met by the old request. The reply
        // is settled only after the request is seen, and the outcome is awaited last. A failed
        // ASSERT leaves this helper only; the calling test runs on.
        const qsizetype before = sim.requests("insert_checkr_fleet").size();
        screen->submitButtonAction();
        ASSERT_TRUE(settle([&] { return sim.requests("insert_checkr_fleet").size() > before; }));
        ASSERT_TRUE(settleReplies());
        ASSERT_TRUE(settle(done));
    }

    SceneStandIns standIns{"Main", {"SignupTemplateController", "SigninViewController"}};
};

TEST_F(Consent, TheDocumentCarriesTheCompanyAndLoadsNothingItNames)
{
    CheckrTNCVC *screen = page(0);
    ASSERT_FALSE(screen->html.isEmpty());
    const sim::RecordedRequest fetch = sim.requests("checkr/summary").last();
    // The "&" has to travel percent-encoded, or the value would end at "Acme ". QUrlQuery does not
    // read "+" as a blank either, so the blanks must arrive as "%20" for this to match.
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(fetch.query)).queryItemValue("company_name", QUrl::FullyDecoded), "Acme & Sons");
    // In the markup the same name has to stand escaped, so that it is read as text.
    EXPECT_TRUE(screen->html.contains("Acme &amp; Sons may obtain"));
    EXPECT_FALSE(screen->html.contains("Drovel"));
    ASSERT_TRUE(screen->footer);
    EXPECT_EQ(screen->arrayForRows, QList<CheckrFields>{CheckrFields::description});
    auto *cell = qobject_cast<CheckrTextViewCell *>(screen->checkrTableVC->cellForRow({0, 0}));
    ASSERT_TRUE(cell);
    // The size itself is dropped. A text document asks for its pictures when it is laid out, and
    // the count of refused ones is read just below.
    cell->sizeHint();
    auto *document = qobject_cast<SafeTextDocument *>(cell->allTermsTextView->document());
    ASSERT_TRUE(document);
    EXPECT_GE(document->refusedResources(), 1); // the remote picture
    EXPECT_TRUE(document->toPlainText().contains("Summary of Your Rights"));

    // Only https documents, or http on this machine, are fetched.
    const QList<QPair<QString, bool>> addresses{{"https://docs.example.com/fcra", true},
                                                {"http://127.0.0.1:8080/fcra", true},
                                                {"http://docs.example.com/fcra", false},
                                                {"file:///etc/passwd", false},
                                                {"javascript:alert(1)", false},
                                                {"", false}};
    // A refused address is an empty optional, so the rule is checked without any request. The same
    // host passes with https and fails with http.
    for (const auto &[address, fetched] : addresses)
        EXPECT_EQ(CheckrTNCVC::documentAddress(address, "A").has_value(), fetched) << address.toStdString();
}

// The company name reaches the document's server as it is, read as a form is: "+" is a blank there.
TEST(ConsentAddress, TheCompanyNameArrivesWhole)
{
    // Splits before decoding, so an encoded "&" inside a value does not start a new pair. Blanks
    // are restored before the percent signs are decoded: "A%2BB%20Freight" gives "A+B Freight",
    // while the other order would turn the decoded "+" into a blank as well. section('=', 1) keeps
    // everything after the first "=", later ones included.
    const auto formValues = [](const QString &query) {
        QMap<QString, QString> values;
        for (const QString &pair : query.split('&', Qt::SkipEmptyParts)) {
            const auto decoded = [](QString part) { return QUrl::fromPercentEncoding(part.replace('+', ' ').toLatin1()); };
            values.insert(decoded(pair.section('=', 0, 0)), decoded(pair.section('=', 1)));
        }
        return values;
    };
    // Each name holds something a query could misread: a separator, a bare percent sign, a
    // fragment mark, letters outside ASCII. The last one already looks encoded and has to be
    // encoded again, as "%252B", to arrive as "%2B".
    for (const QString &company : {QString("A+B Freight"), QString("Acme & Sons"), QString("50% = half"),
                                   QString("#1 Couriers?"), QString::fromUtf8("Züri Kurier"), QString("%2B")}) {
        const std::optional<QUrl> address = CheckrTNCVC::documentAddress("https://docs.example.com/fcra?lang=en", company);
        ASSERT_TRUE(address);
        // A fragment is not sent to a server, so it is cut off here too. A "#" left unencoded in
        // "#1 Couriers?" would then lose the name and fail the comparison.
        const QByteArray encoded = address->toEncoded(QUrl::RemoveFragment);
        const QMap<QString, QString> values = formValues(QString::fromLatin1(encoded.mid(encoded.indexOf('?') + 1)));
        EXPECT_EQ(values.value("company_name"), company) << address->toEncoded().toStdString();
        EXPECT_EQ(values.value("lang"), "en");
        // Exactly the address's own "lang" and the name. An unencoded "&" in "Acme & Sons" would
        // show up as a third key.
        EXPECT_EQ(values.size(), 2) << address->toEncoded().toStdString();
    }
}

TEST_F(Consent, AFailedFetchLeavesNoFooterAndThePageCannotBePassed)
{
    sim.setFailure("checkr/summary", sim::Failure::serverError);
    // Made here and not by page(), which would wait for a document that is not coming. With no
    // index set, the page asks for the first document.
    auto *screen = qobject_cast<CheckrTNCVC *>(
        kit::Storyboard(QStringLiteral("Main")).instantiateViewController(CheckrTNCVC::identifier));
    nav->pushViewController(screen, false);
    ASSERT_TRUE(settle([&] { return !sim.requests("checkr/summary").isEmpty(); }));
    settle();
    EXPECT_TRUE(screen->html.isEmpty());
    EXPECT_FALSE(screen->footer);
    // There is no footer and so no box to tick, yet submitting must still be answered: the page
    // gives the same message as for an unticked box and stays.
    screen->submitButtonAction();
    EXPECT_EQ(messages, QStringList{"Please acknowledge to proceed."});
    EXPECT_EQ(nav->topViewController(), screen);
}

TEST_F(Consent, PagesAdvanceOnlyWithTheBoxTicked)
{
    CheckrTNCVC *first = page(0);
    first->submitButtonAction();
    EXPECT_EQ(messages, QStringList{"Please acknowledge to proceed."});
    // The border marks the box the agent missed; ticking it takes the border away again.
    EXPECT_EQ(kit::View::borderWidth(first->footer->checkButton), 2);
    first->footer->checkBoxAction();
    EXPECT_TRUE(first->checkboxChecked);
    EXPECT_EQ(kit::View::borderWidth(first->footer->checkButton), 0);
    first->submitButtonAction();
    // Passing a page pushes a new controller with the next index and leaves this one below it.
    // That is why its tick is still there after Back.
    ASSERT_TRUE(settle([&] { return nav->topViewController() != first; }));
    auto *second = qobject_cast<CheckrTNCVC *>(nav->topViewController());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->currentIndex, 1);
    settle([&] { return !second->html.isEmpty(); });
    // Back keeps the first page's tick.
    second->backAction();
    settle();
    EXPECT_EQ(nav->topViewController(), first);
    EXPECT_TRUE(first->checkboxChecked);
    first->backAction(); // the first page has no way back
    EXPECT_EQ(nav->topViewController(), first);
}

TEST_F(Consent, TheAuthorizationIsCheckedAndSentTrimmed)
{
    // Pushed below the consent page because an accepted authorization returns to it. Without it on
    // the stack the page would stay on top.
    auto *state = kit::Storyboard(QStringLiteral("Main")).instantiateViewController(VerificationStateController::identifier);
    nav->pushViewController(state, false);
    CheckrTNCVC *last = page(2);
    EXPECT_EQ(last->arrayForRows, (QList<CheckrFields>{CheckrFields::description, CheckrFields::ssn, CheckrFields::signatureField}));
    // Cells are found by their place in arrayForRows, checked just above: row 1 is the SSN and row
    // 2 the signature.
    auto *ssnCell = qobject_cast<CheckrSignatureTextField *>(last->checkrTableVC->cellForRow({0, 1}));
    auto *nameCell = qobject_cast<CheckrSignatureTextField *>(last->checkrTableVC->cellForRow({0, 2}));
    ASSERT_TRUE(ssnCell && nameCell);
    // The arguments are start, length replaced and new text, so each later edit must cover what
    // the field holds: 3 for these blanks, 13 for "Jane Q Public". Blanks alone count as nothing
    // entered, and the SSN is asked for before the signature.
    ssnCell->shouldChangeCharacters(0, 0, "   ");
    nameCell->shouldChangeCharacters(0, 0, "Jane Q Public");
    last->submitButtonAction();
    EXPECT_EQ(messages.last(), "Please enter SSN");
    ssnCell->shouldChangeCharacters(0, 3, " 123-45-6789\n");
    nameCell->shouldChangeCharacters(0, 13, "  ");
    last->submitButtonAction();
    EXPECT_EQ(messages.last(), "Please Enter Signature");
    nameCell->shouldChangeCharacters(0, 2, " Jane Q Public ");
    EXPECT_TRUE(sim.requests("insert_checkr_fleet").isEmpty());

    // Lost on the way: the page and its values stay, the status too.
    sim.setFailure("insert_checkr_fleet", sim::Failure::dropConnection);
    // The third message is the one for the lost connection, after the two about missing values.
    submitAndWait(last, [&] { return messages.size() == 3; });
    EXPECT_EQ(nav->topViewController(), last);
    // The page keeps the text as typed, blanks and line break included; only the values sent are
    // trimmed.
    EXPECT_EQ(last->ssn, " 123-45-6789\n");
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 4);
    sim.setFailure("insert_checkr_fleet", std::nullopt);

    // On this page the tick asks for a copy and is no condition for going on. Left unticked, the
    // consent is still sent, with copy_requested 0.
    last->footer->checkBoxAction();
    submitAndWait(last, [&] { return nav->topViewController() == state; });
    const QJsonObject sent = sim.requests("insert_checkr_fleet").last().parameters;
    EXPECT_EQ(sent.value("ssn_number"), "123-45-6789");
    EXPECT_EQ(sent.value("signed_name"), "Jane Q Public");
    EXPECT_EQ(sent.value("copy_requested"), 1);
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->checkrAuth, 1);
}

TEST_F(Consent, ARefusalSendsTheAgentBackToResubmit)
{
    auto *form = kit::Storyboard(QStringLiteral("Main")).instantiateViewController("SignupTemplateController");
    nav->pushViewController(form, false);
    CheckrTNCVC *last = page(2);
    // Stored directly, as the cells and their editing are not the subject here.
    last->storeTypedText(CheckrFields::ssn, "123-45-6789");
    last->storeTypedText(CheckrFields::signatureField, "Jane Public");
    // A reply with an error status is a refusal, unlike a dropped connection: the record moves
    // from status 4 to 6 and the agent lands on the form pushed above.
    sim.setReply("insert_checkr_fleet", sim::SimReply::json({{"status", 500}, {"message", "Check provider unavailable"}}));
    submitAndWait(last, [&] { return nav->topViewController() == form; });
    EXPECT_EQ(messages.last(), "Check provider unavailable");
    EXPECT_EQ(Singleton::shared().fleetDetails.load()->registrationStatus, 6);
    EXPECT_EQ(sim.requests("insert_checkr_fleet").last().parameters.value("copy_requested"), 0);

    // Accepted with no verification screen below: the page stays.
    CheckrTNCVC *again = page(2);
    again->storeTypedText(CheckrFields::ssn, "1");
    again->storeTypedText(CheckrFields::signatureField, "J");
    sim.clearReply("insert_checkr_fleet");
    // No screen changes in this case, so the record is what to wait for. One character in each
    // field is enough to be sent.
    submitAndWait(again, [&] { return Singleton::shared().fleetDetails.load()->checkrAuth == 1; });
    EXPECT_EQ(nav->topViewController(), again);
}

// The platform's answer is the session's: a consent it took after its page or pop-up had gone is
// kept in the agent's record, and the overlay comes down.
TEST_F(Consent, AConsentTakenAfterItsScreenHasGoneIsKept)
{
    // One way to give a consent. send leaves the request on its way and returns the screen to
    // close, path names the request to hold back, and kept tells whether the record has taken the
    // answer.
    struct Case {
        const char *name;
        QString path;
        std::function<kit::ViewController *()> send;
        std::function<bool(const FleetInfoDetails &)> kept;
    };
    const Case cases[] = {
        {"authorization", "insert_checkr_fleet",
         [this]() -> kit::ViewController * {
             CheckrTNCVC *last = page(2);
             last->storeTypedText(CheckrFields::ssn, "123-45-6789");
             last->storeTypedText(CheckrFields::signatureField, "Jane Public");
             last->submitButtonAction();
             return last;
         },
         [](const FleetInfoDetails &agent) { return agent.checkrAuth == 1; }},
        {"terms", "update_fleet_consent",
         [this]() -> kit::ViewController * {
             auto *popUp = qobject_cast<TNCVC *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(TNCVC::identifier));
             nav->present(popUp, false);
             settle();
             popUp->checkButton->click();
             popUp->iAgreeAction();
             return popUp;
         },
         [](const FleetInfoDetails &agent) { return agent.tncVerified; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, so that kept is false until this case's own answer comes.
        setAgent("Acme", {{"terms_and_conditions_url", "https://terms.example.com"}});
        QPointer<kit::ViewController> screen;
        ASSERT_TRUE(test::closeWhileHeld(
            sim, c.path, [&] { screen = c.send(); },
            [&] {
                // The terms are a presented pop-up and the authorization is a pushed page, so each
                // has its own way of closing.
                if (nav->presentedViewController())
                    nav->dismiss(false);
                else
                    nav->popViewController(false);
            },
            nullptr));
        // The screen must really be destroyed, not just hidden, and the record still unchanged.
        // Only then does the consent found below come from the reply alone.
        ASSERT_FALSE(screen);
        ASSERT_FALSE(c.kept(*Singleton::shared().fleetDetails.load()));
        sim.answerHeldAsRoutes();
        EXPECT_TRUE(settle([&] { return c.kept(*Singleton::shared().fleetDetails.load()); }));
        // Moves the clock on before looking, so that a delay in taking the overlay down is not
        // mistaken for an overlay that stayed.
        kit::Clock::advance(1);
        settle();
        EXPECT_FALSE(ActivityIndicator::shared().isShowing());
    }
}

// A QObject as well as the protocol, since the pop-up is given its delegate as a QObject pointer
// property. The counters show which way on was taken, and that it was taken once.
class HomeStandIn : public QObject, public TNCVCProtocol {
public:
    int bankDetails = 0;
    int tutorials = 0;
    void presentBankDetails() override { ++bankDetails; }
    void showTutorialIfNeeded() override { ++tutorials; }
};

// Goes through a missing tick, a refusal and an acceptance on the same pop-up, once for each way
// on. With a payout account due the delegate is asked for the bank details, otherwise for the
// tutorial, and never for both.
TEST_F(Consent, TheTermsPopUpAcceptsOnlyWhenTicked)
{
    for (const bool payoutDue : {false, true}) {
        setAgent("Acme", {{"terms_and_conditions_url", "https://terms.example.com"},
                          {"bank_info_required", payoutDue ? 1 : 0},
                          {"stripe_connect", 1}});
        HomeStandIn home;
        auto *popUp = qobject_cast<TNCVC *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(TNCVC::identifier));
        ASSERT_TRUE(popUp);
        popUp->setProperty("delegate", QVariant::fromValue<QObject *>(&home));
        nav->present(popUp, false);
        settle();
        // Agreeing without the tick sends nothing and brings up outerCheckboxView; ticking the box
        // hides it again.
        popUp->iAgreeAction();
        EXPECT_TRUE(popUp->outerCheckboxView->isVisibleTo(popUp->view()));
        EXPECT_TRUE(sim.requests("update_fleet_consent").isEmpty());
        popUp->checkButton->click();
        EXPECT_FALSE(popUp->outerCheckboxView->isVisibleTo(popUp->view()));

        sim.setReply("update_fleet_consent", sim::SimReply::json({{"status", 400}, {"message", "Not now"}}));
        popUp->iAgreeAction();
        ASSERT_TRUE(settle([&] { return messages.contains("Not now"); }));
        // A refusal leaves the pop-up and its tick in place, so the next attempt below needs no
        // new tick.
        EXPECT_EQ(nav->presentedViewController(), popUp);
        EXPECT_TRUE(popUp->checkButton->isChecked());
        sim.clearReply("update_fleet_consent");

        popUp->iAgreeAction();
        ASSERT_TRUE(settle([&] { return !nav->presentedViewController(); }));
        EXPECT_EQ(sim.requests("update_fleet_consent").last().parameters.value("terms_and_conditions"), "1");
        EXPECT_TRUE(Singleton::shared().fleetDetails.load()->tncVerified);
        EXPECT_EQ(home.bankDetails, payoutDue ? 1 : 0);
        EXPECT_EQ(home.tutorials, payoutDue ? 0 : 1);
        // Both are cleared for the next round. An old request would fail its check that nothing
        // was sent, and an old "Not now" would end its wait before the refusal had come.
        sim.clearRequests();
        messages.clear();
    }
}

TEST_F(Consent, TheTermsPopUpAcceptedWhileAnAlertIsOverItGoesWithIt)
{
    setAgent("Acme", {{"terms_and_conditions_url", "https://terms.example.com"}});
    HomeStandIn home;
    QPointer<TNCVC> popUp = qobject_cast<TNCVC *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(TNCVC::identifier));
    ASSERT_TRUE(popUp);
    popUp->setProperty("delegate", QVariant::fromValue<QObject *>(&home));
    nav->present(popUp, false);
    settle();
    popUp->checkButton->click();
    popUp->iAgreeAction();
    // Something comes up over the pop-up while its consent is on the way.
    QPointer<kit::AlertController> alert = new kit::AlertController(QString(), QStringLiteral("Over the terms"));
    // Presented by the pop-up, so it lies on top of it. Dismissing only the topmost screen would
    // remove the alert and leave the pop-up, so the whole stack has to go.
    popUp->present(alert, false);
    ASSERT_TRUE(settle([&] { return !nav->presentedViewController(); })) << "the pop-up stayed, only the alert went";
    // The alert may be deleted, never loaded or just hidden, and each of these counts as gone. The
    // QPointer reads as null once it is deleted.
    EXPECT_TRUE(!alert || !alert->isViewLoaded() || !alert->view()->isVisible());
    EXPECT_TRUE(Singleton::shared().fleetDetails.load()->tncVerified);
    EXPECT_EQ(home.tutorials, 1);
}

TEST_F(Consent, AnEndedSessionInThePopUpEndsWithTheReplyNotOnOk)
{
    auto *popUp = qobject_cast<TNCVC *>(kit::Storyboard(QStringLiteral("Home")).instantiateViewController(TNCVC::identifier));
    nav->present(popUp, false);
    settle();
    popUp->checkButton->click();
    sim.setReply("update_fleet_consent", sim::SimReply::json({{"status", 101}, {"message", "Session expired"}}));
    popUp->iAgreeAction();
    ASSERT_TRUE(settle([] { return kit::AlertController::presentedAlert() != nullptr; }));
    EXPECT_EQ(kit::AlertController::presentedAlert()->message(), "Session expired");
    // The session ends with the reply; the alert only tells the agent, and its OK ends nothing
    // begun since.
    EXPECT_TRUE(SessionSecrets::accessToken().isEmpty());
    // The reply has already emptied the token, so an empty one after "OK" would prove nothing. A
    // new token set before the tap would be lost if "OK" ended a session.
    SessionSecrets::setAccessToken("next-session");
    kit::AlertController::presentedAlert()->triggerAction("OK");
    settle();
    EXPECT_EQ(SessionSecrets::accessToken(), "next-session");
}

// Keeps the ticks in order, so a doubled or missing call shows up as well as a wrong value.
class TickRecorder : public TermsAndConditionsProtocol {
public:
    QList<bool> ticks;
    int links = 0;
    void termsCheckboxChanged(bool checked) override { ticks << checked; }
    void termsLinkTapped() override { ++links; }
};

// The anchors of the view's text, in order.
QStringList anchoredTexts(QTextBrowser *view)
{
    // A fragment is a run of text in one format, so a linked phrase comes out as one entry: "Read
    // the ", "terms" and the rest are three fragments, and only the middle one is an anchor.
    QStringList anchored;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchored << it.fragment().text();
    return anchored;
}

TEST_F(Consent, TheCheckboxViewLinksTheFirstPhraseOnly)
{
    setAgent("Acme", {{"terms_and_conditions_url", "https://terms.example.com"}});
    TermsAndConditionsView view;
    TickRecorder recorder;
    view.delegate = &recorder;
    view.tncText = "Read the terms. The terms apply.";
    view.hyperlinkText = "terms";
    // The text and phrase are plain fields and take effect only with this call, which is why it
    // follows each change below. "terms" occurs twice in the text and is linked once.
    view.setTermsText();
    EXPECT_EQ(anchoredTexts(view.tncTextView), QStringList{"terms"});
    EXPECT_EQ(view.tncTextView->toPlainText(), "Read the terms. The terms apply.");
    // Qt finds an empty string at the start of any text, so an empty phrase needs to be taken as
    // no link at all.
    view.hyperlinkText.clear();
    view.setTermsText();
    EXPECT_TRUE(anchoredTexts(view.tncTextView).isEmpty());
    view.tncText = "<b>not markup</b>";
    // The text goes in as plain text. Read as markup, it would come back without its tags.
    view.setTermsText();
    EXPECT_EQ(view.tncTextView->toPlainText(), "<b>not markup</b>");
    // The direct call and the button's click both toggle the same box, so the delegate hears true
    // and then false.
    view.checkBoxAction();
    view.checkButton->click();
    EXPECT_EQ(recorder.ticks, (QList<bool>{true, false}));
    Q_EMIT view.tncTextView->anchorClicked(QUrl("https://terms.example.com"));
    EXPECT_EQ(recorder.links, 1);
    // The view is never shown, so visibility is asked relative to it; isVisible() would be false
    // whatever the state. Unticking alone does not bring up the hint.
    EXPECT_FALSE(view.outerCheckboxView->isVisibleTo(&view));
}

} // namespace
} // namespace drovel::test
