// The agent's means on the payout screens: the menu's rows that open them, and the payout account's
// form filled as its rows ask.
#include "Walk.h"

#include "fields/CreateTaskCell.h"
#include "fields/FieldTextView.h"
#include "fields/NotesCell.h"
#include "home/HomeBaseController.h"
#include "net/APIPaths.h"
#include "util/Texts.h"
#include "wallet/BankDetails.h"
#include "wallet/TransactionHistory.h"
#include "widgets/navigationBar.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/TableView.h"

#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

namespace drovel::test {

namespace {

// What the agent types into a row of the payout account's form, read from its title; empty for a
// row that is picked rather than typed (the account's and the document's type).
QString payoutValueFor(const QString &titleHtml)
{
    const QString title = QTextDocumentFragment::fromHtml(titleHtml).toPlainText().trimmed();
    const auto is = [&title](const QString &text) { return title.startsWith(text, Qt::CaseInsensitive); };
    static const std::pair<QString (*)(), const char *> typed[] = {
        {firstNameText, "Walker"},         {lastNameText, "Drove"},         {accountNumberText, "000123456789"},
        {emailText, "walk@example.com"},    {phoneNumberText, "4155550123"}, {businessNameText, "Walk Deliveries"},
        {businessTaxIdText, "000000000"},   {line1Text, "1 Market Street"},  {line2Text, "Suite 2"},
        {cityText, "San Francisco"},        {stateText, "CA"},               {postalCodeText, "94105"},
        {enterLast4DigitOfSsnText, "0000"}, {personalIdNumberText, "000000000"},
    };
    for (const auto &[text, value] : typed)
        if (is(text()))
            return QString::fromLatin1(value);
    if (is(BankDetails::routingNumberLabel()))
        return QStringLiteral("110000000");
    if (is(QStringLiteral("Company Phone Number")))
        return QStringLiteral("4155550123");
    return {};
}

} // namespace

bool Walk::takingAnswers(const QStringList &paths, const std::function<bool()> &act)
{
    // Claimed, so no draw answers them before the platform takes them here.
    const QSet<QString> claimedBefore = m_claimed;
    for (const QString &path : paths)
        m_claimed.insert(path);
    settle();
    adopt();
    const quint64 mark = lastSeen();
    const bool did = act();
    const auto ours = [&](const Pending &p) { return p.id > mark && paths.contains(p.path) && !claimedBefore.contains(p.path); };
    // One answer's request may follow another's (a document's upload, then the update it sends).
    for (double quiet = 0; did && quiet < 3; quiet += 0.5) {
        settle();
        adopt();
        for (Pending &p : m_pending)
            if (ours(p) && p.dueMs > kit::Clock::nowMSecs()) {
                answerIn(&p, roadAnswer(p), 0);
                quiet = -0.5;
            }
        advance(0.5);
    }
    m_claimed = claimedBefore;
    for (Pending &p : m_pending)
        if (ours(p))
            answerIn(&p, roadAnswer(p), 0);
    return did;
}

kit::ViewController *Walk::openMenuRowForRoad(int row, const QString &what, const QStringList &paths)
{
    if (!signedIn())
        return nullptr;
    kit::Reachability::shared().force(true);
    HomeBaseController *home = backToHome();
    if (!home)
        return nullptr;
    // The agent's window is the one typed into (a screen of another window may have had the keys).
    m_window->widget()->activateWindow();
    takingAnswers(paths, [&] {
        home->openMenuRow(row);
        advance(0.5);
        return true;
    });
    m_action += what + QStringLiteral(", ");
    const QPointer<kit::ViewController> shown = home->navigationController() ? home->navigationController()->topViewController() : nullptr;
    // An alert the home put up meanwhile (a sync that failed) is answered with its first choice.
    for (int i = 0; i < 3 && shown && topScreen() != shown; ++i) {
        auto *alert = qobject_cast<kit::AlertController *>(topScreen());
        if (!alert || alert->actionTitles().isEmpty() || !pressLabelled({alert->actionTitles().first()}))
            break;
        advance(0.5);
    }
    return shown && shown != home && topScreen() == shown ? shown.data() : nullptr;
}

kit::ViewController *Walk::openPayoutAccount()
{
    const QStringList asks{api::getStripeDetailsFleet, api::readTransferHistoryFleet};
    kit::ViewController *shown = openMenuRowForRoad(6, QStringLiteral("the menu's bank details"), asks);
    // A verified account opens its transfers: their edit button opens the account.
    if (auto *history = qobject_cast<TransactionHistory *>(shown); history && history->navigation
        && history->navigation->editButton && history->navigation->editButton->isVisibleTo(m_window->widget())) {
        takingAnswers(asks, [&] {
            const bool tapped = tapShown(history->navigation->editButton);
            advance(0.5);
            return tapped;
        });
        m_action += QStringLiteral("the history's edit, ");
        shown = topScreen();
    }
    return qobject_cast<BankDetails *>(shown);
}

void Walk::fillPayoutAccount(kit::ViewController *screen)
{
    const QPointer<BankDetails> form = qobject_cast<BankDetails *>(screen);
    if (!form || !form->bankDetailsTable)
        return;
    const QPointer<kit::TableView> table = form->bankDetailsTable;
    QWidget *window = m_window->widget();
    int typed = 0;
    // Row by row, each brought up as the finger scrolls to it.
    for (int section = 0; table && section < table->numberOfSections(); ++section)
        for (int row = 0; table && row < table->numberOfRows(section); ++row) {
            table->scrollToRow({section, row}, kit::TableView::ScrollPosition::none);
            kit::Dispatch::drainMain();
            QWidget *made = table->cellForRow({section, row});
            if (auto *cell = qobject_cast<CreateTaskCell *>(made); cell && cell->textViewCell && cell->textViewCell->toPlainText().isEmpty()) {
                const QString value = payoutValueFor(cell->placeHolderLabel->text());
                if (value.isEmpty())
                    continue;
                const QPointer<FieldTextView> text = cell->textViewCell;
                QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->viewport()->rect().center());
                kit::Dispatch::drainMain();
                if (text && !text->isEditing())
                    fail(Invariant::touch, QStringLiteral("the payout form's row \"%1\", tapped, was not the row being edited")
                                               .arg(cell->placeHolderLabel->text()));
                if (text && text->isEditing()) {
                    QTest::keyClicks(text, value);
                    ++typed;
                }
            } else if (auto *date = qobject_cast<NotesCell *>(made); date && date->descriptionView
                                                                     && date->descriptionView->toPlainText().isEmpty()) {
                QTest::mouseClick(date->descriptionView->viewport(), Qt::LeftButton, {},
                                  date->descriptionView->viewport()->rect().center());
                kit::Dispatch::drainMain();
                if (pickOnSheet()) {
                    ++m_gestures[QStringLiteral("picker sheet")];
                    m_action += QStringLiteral("the date of birth picked, ");
                }
            }
        }
    if (typed)
        ++m_gestures[QStringLiteral("form filled")];
    if (QWidget *focused = window->focusWidget())
        focused->clearFocus();
    kit::Keyboard::hide();
    advance(0.5);
    m_action += QStringLiteral("%1 rows typed, ").arg(typed);
    // A document the platform asks for: its section's add button, then a photo from the library.
    for (int section = 0; form && table && section < table->numberOfSections(); ++section) {
        QWidget *header = table->headerView(section);
        QPushButton *add = nullptr;
        for (QPushButton *button : header ? header->findChildren<QPushButton *>() : QList<QPushButton *>())
            if (button->text().isEmpty() && button->isVisibleTo(window))
                add = button;
        if (!add || !tapShown(add))
            continue;
        advance(0.5);
        if (pressLabelled({QStringLiteral("Photos")})) {
            advance(1);
            m_action += QStringLiteral("a photo as the document, ");
        }
        while (form && topScreen() != form && qobject_cast<kit::AlertController *>(topScreen()))
            goBack();
    }
    // A new account's terms, below the rows.
    if (form && form->footerView && form->footerView->checkButton && form->footerView->isVisibleTo(window)
        && !form->footerView->checkButton->isChecked() && tapShown(form->footerView->checkButton))
        m_action += QStringLiteral("the terms ticked, ");
}

} // namespace drovel::test
