// The sign-up's end, as a new agent goes through it: the template with its document and photo,
// the background check's consent, the office's decision and the agent's acknowledgement.
#include "Walk.h"

#include "fields/FieldTextView.h"
#include "model/CustomFields.h"
#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "signup/CheckrTNCVC.h"
#include "signup/SignupTemplateCells.h"
#include "signup/SignupTemplateController.h"
#include "signup/UserStateView.h"
#include "signup/VerificationStateController.h"
#include "state/Singleton.h"
#include "widgets/DetailHeaderView.h"
#include "widgets/TermsAndConditionsView.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Reachability.h"
#include "kit/ui/DocumentPicker.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace drovel::test {

DocumentOnDevice::DocumentOnDevice()
{
    path = folder.filePath(QStringLiteral("licence.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("Driving licence of the new agent\n");
    kit::DocumentPicker::setProvider([chosen = path](const QStringList &) -> std::optional<QString> { return chosen; });
}

DocumentOnDevice::~DocumentOnDevice() { kit::DocumentPicker::setProvider({}); }

bool Walk::tapForRoad(QWidget *w)
{
    if (!tappable(w, m_window->widget()))
        return false;
    const quint64 mark = lastSeen();
    if (!tapShown(w))
        return false;
    // Taken before the clock moves on: what it asked is answered as the road needs, not drawn.
    acceptSince(mark);
    advance(0.5);
    acceptSince(mark);
    return true;
}

bool Walk::signUpTemplate()
{
    const QPointer<SignupTemplateController> form = qobject_cast<SignupTemplateController *>(topScreen());
    if (!form || !form->signupTable)
        return false;
    const DocumentOnDevice device;
    m_action += QStringLiteral("the template: ");
    // The agent's window takes the keys (another may have had them).
    m_window->widget()->activateWindow();
    advance(0.5);
    fillEveryPage();
    // The rows that take a file: a document picked on the device, a photo from its library.
    for (int section = 0; form && section < form->signupModel.sections.size() && topScreen() == form; ++section) {
        const DETAIL_SECTION kind = form->signupModel.sections.at(section);
        const std::shared_ptr<CustomFields> field = form->signupModel.field(section);
        if (!field || field->appSide != QLatin1String("1"))
            continue;
        if (kind == DETAIL_SECTION::document && field->dataType == QLatin1String("Document") && field->addedDocumentArray.isEmpty()) {
            auto *header = qobject_cast<DetailHeaderView *>(form->signupTable->headerView(section));
            if (header && tapForRoad(header->addButton))
                m_action += QStringLiteral("a document, ");
        } else if (kind == DETAIL_SECTION::customImage && field->imageArray.isEmpty()) {
            form->signupTable->scrollToRow({section, 0}, kit::TableView::ScrollPosition::middle);
            kit::Dispatch::drainMain();
            auto *cell = qobject_cast<SignupImageCell *>(form->signupTable->cellForRow({section, 0}));
            if (cell && tapForRoad(cell->actionButton))
                m_action += QStringLiteral("a photo, ");
        }
    }
    // The signature row opens its pad, worked as the agent tries it.
    for (int section = 0; form && section < form->signupModel.sections.size() && topScreen() == form; ++section) {
        if (form->signupModel.sections.at(section) != DETAIL_SECTION::Signature)
            continue;
        form->signupTable->scrollToRow({section, 0}, kit::TableView::ScrollPosition::middle);
        kit::Dispatch::drainMain();
        QWidget *cell = form->signupTable->cellForRow({section, 0});
        const QList<FieldTextView *> views = cell ? cell->findChildren<FieldTextView *>() : QList<FieldTextView *>();
        if (!views.isEmpty() && tapForRoad(views.first()))
            if (const QString pad = workShownPad(); !pad.isEmpty())
                m_action += QStringLiteral("the pad: ") + pad + QStringLiteral(", ");
    }
    if (!form || topScreen() != form)
        return false;
    fillPage();
    const quint64 mark = lastSeen();
    if (!pressLabelled({QStringLiteral("Continue")}))
        return false;
    acceptSince(mark);
    return true;
}

bool Walk::signUpCheckr(quint64 mark)
{
    QWidget *window = m_window->widget();
    bool sent = false;
    // Each page: its document read, its box ticked, then "Submit"; the last asks the SSN and the name.
    for (int page = 0; page < 3; ++page) {
        advance(1);
        acceptSince(mark);
        const QPointer<CheckrTNCVC> consent = qobject_cast<CheckrTNCVC *>(topScreen());
        if (!consent)
            break;
        m_action += QStringLiteral("consent page %1, ").arg(consent->currentIndex + 1);
        m_window->widget()->activateWindow();
        if (consent->footer && !consent->checkboxChecked && tappable(consent->footer->checkButton, window))
            tapForRoad(consent->footer->checkButton);
        fillPage();
        const int index = consent ? consent->currentIndex : -1;
        mark = lastSeen();
        if (!pressLabelled({QStringLiteral("Submit")}))
            break;
        acceptSince(mark);
        if (consent && topScreen() == consent)
            break;
        sent = index == 2;
    }
    return sent;
}

bool Walk::signUpDecided()
{
    auto *screen = qobject_cast<VerificationStateController *>(topScreen());
    if (!screen)
        return false;
    // The office takes the application: its own request to the stand-in, answered at once.
    const quint64 mark = lastSeen();
    const QString office = QStringLiteral("sim/registration_status");
    m_claimed.insert(office);
    NetworkingHelper::shared().sendRequest(office, {{"access_token", Singleton::shared().getAccessToken()}, {"registration_status", 7}},
                                           QStringLiteral("POST"), [](bool, const QJsonObject &) {}, nullptr);
    Pending *decided = awaitSent(mark, office, 3);
    m_claimed.remove(office);
    if (!decided)
        return false;
    answerIn(decided, Answer::accepted, 0);
    answerWhileHeld({office}, 3);
    m_action += QStringLiteral("the office verifies, ");
    // The card offers Refresh a few seconds after it shows the review.
    advance(3.5);
    if (!screen->userStateView || !tapForRoad(screen->userStateView->refreshButton))
        return false;
    m_action += QStringLiteral("Refresh, ");
    advance(1);
    if (topScreen() != screen || !screen->userStateView || !tapForRoad(screen->userStateView->firstButton))
        return false;
    m_action += QStringLiteral("acknowledged, ");
    return true;
}

} // namespace drovel::test
