// The demo's sign-up walk: what a new agent sees before the first sign-in.
#include "DemoHost.h"

#include "entry/ServerChoice.h"
#include "entry/SigninViewController.h"
#include "model/CustomFields.h"
#include "signup/CheckrTNCVC.h"
#include "signup/OTPController.h"
#include "signup/SignupModel.h"
#include "signup/SignupTemplateController.h"
#include "signup/SignupViewController.h"
#include "signup/VerificationStateController.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/core/Paths.h"
#include "kit/ui/Storyboard.h"

#include <QDir>
#include <QFile>
#include <QPainter>

namespace {

// Gives the window's top screen only if it is of the asked type. A missing window, a root that is
// no navigation controller and another screen on top all give null, so the same call serves as the
// condition of a wait and as the way to fetch the screen afterwards.
template <class Screen>
Screen *topOf(kit::Window *window)
{
    auto *stack = window ? qobject_cast<kit::NavigationController *>(window->rootViewController()) : nullptr;
    return stack ? qobject_cast<Screen *>(stack->topViewController()) : nullptr;
}

// A small one-page PDF, as a licence scan would be, in this run's own home: a demo beside it writes
// its own.
QString writeLicence()
{
    const QString path = QDir(kit::Paths::home()).filePath(QStringLiteral("driving licence.pdf"));
    // The destructor closes the file as the function returns, so the bytes are written out before
    // the caller hands the path on.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Count 0/Kids[]>>endobj\n"
                   "trailer<</Root 1 0 R>>\n%%EOF\n");
    return path;
}

// A condition that holds once the seconds have passed: the screens' replies and springs settle.
std::function<bool()> after(double seconds)
{
    // The start is taken when after() is called, not at the first check, so each wait needs a
    // fresh call. after(2) holds from 2000 ms on.
    const QDateTime from = kit::Clock::now();
    return [from, seconds] { return from.msecsTo(kit::Clock::now()) >= qint64(seconds * 1000); };
}

QImage portrait()
{
    QImage image(240, 240, QImage::Format_RGB32);
    image.fill(QColor(70, 149, 246));
    QPainter painter(&image);
    painter.setBrush(QColor(250, 220, 190));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(120, 95), 48, 52);
    // Centred on the bottom edge with a vertical radius of 80, so only its upper half, from y =
    // 160 down, falls inside the picture, as shoulders under the head.
    painter.drawEllipse(QPoint(120, 240), 90, 80);
    return image;
}

} // namespace

// Each step is nested in the follow-up of the wait before it, and `then` is copied down the whole
// chain. It runs once the log-out has led back to the sign-in screen, or early where a form that
// the next step must fill is not on top.
void DemoHost::signUpWalk(std::function<void()> then)
{
    drovel::ServerChoice::setShowSignupOption(true);
    showSignIn();
    auto stage = std::make_shared<int>(0);
    waitFor([this] { return topOf<drovel::SigninViewController>(m_window.get()) != nullptr; }, 10,
            QStringLiteral("the sign-in screen with sign-up"), [this, then] {
        // Fetched again rather than kept from the condition, as each later step does, because the
        // top screen may have changed or be missing.
        if (auto *signIn = topOf<drovel::SigninViewController>(m_window.get()))
            signIn->singupAction();
        waitFor([this] { return topOf<drovel::SignupViewController>(m_window.get()) != nullptr; }, 10,
                QStringLiteral("the sign-up form"), [this, then] {
            auto *form = topOf<drovel::SignupViewController>(m_window.get());
            if (!form) {
                then();
                return;
            }
            // The values are matched by position, not by name, so their order matters.
            form->signupVCModel = {QStringLiteral("niaokafor"), QStringLiteral("Nia"), QStringLiteral("Okafor"),
                                   QStringLiteral("nia.okafor@example.com"), QStringLiteral("5550123456"),
                                   QStringLiteral("secret12"), QStringLiteral("secret12"), QStringLiteral("+1")};
            // The model was set directly, without typing into the rows, so the table has to read
            // it again before the picture.
            form->signupTable->reloadData();
            form->acceptTermConditionAction();
            waitFor(after(1), 3, QString(), [this, form, then] {
                shoot(QStringLiteral("signup-form"));
                // Comes after the picture, since it leads away from the form.
                form->signupAction();
                waitFor([this] { return topOf<drovel::OTPController>(m_window.get()) != nullptr; }, 10,
                        QStringLiteral("the one-time code"), [this, then] {
                    auto *code = topOf<drovel::OTPController>(m_window.get());
                    if (!code) {
                        then();
                        return;
                    }
                    // Digits 1, 2 and 3 go into fields 0 to 2, and the picture is taken with the
                    // last field still open. The fourth digit completes the code: no submit call
                    // follows, only the wait for the next screen.
                    for (int i = 0; i < 3; ++i)
                        code->shouldChangeCharacters(code->fields().at(i), 0, 0, QString::number(i + 1));
                    shoot(QStringLiteral("signup-otp"));
                    code->shouldChangeCharacters(code->fields().at(3), 0, 0, QStringLiteral("4"));
                    waitFor([this] { return topOf<drovel::VerificationStateController>(m_window.get()) != nullptr; }, 10,
                            QStringLiteral("the verification state"), [this, then] {
                        // The card springs up after half a second.
                        waitFor(after(2), 4, QString(), [this, then] {
                            shoot(QStringLiteral("signup-verification"));
                            auto *state = topOf<drovel::VerificationStateController>(m_window.get());
                            // The state view may be absent; the click is then skipped and the wait
                            // for the template still follows.
                            if (state && state->userStateView)
                                state->userStateView->firstButton->click();
                            waitFor([this] { return topOf<drovel::SignupTemplateController>(m_window.get()) != nullptr; },
                                    10, QStringLiteral("the sign-up template"), [this, then] {
                                auto *form = topOf<drovel::SignupTemplateController>(m_window.get());
                                if (!form) {
                                    then();
                                    return;
                                }
                                // The list is a local copy, but its elements are pointers, so the
                                // answers written below land in the fields themselves.
                                const auto fields = drovel::SignupModel::templateFields();
                                for (int i = 0; i < fields.size(); ++i) {
                                    // Labels are compared exactly, case and underscores included;
                                    // a field with any other label keeps the value it has.
                                    const QString label = fields[i]->label;
                                    if (label == QLatin1String("Vehicle_Number"))
                                        fields[i]->fleetData = QStringLiteral("KA-05-MX-4421");
                                    else if (label == QLatin1String("Years_Of_Experience"))
                                        fields[i]->fleetData = QStringLiteral("4");
                                    else if (label == QLatin1String("Preferred_Shift"))
                                        fields[i]->fleetData = QStringLiteral("Morning");
                                    else if (label == QLatin1String("Driving_Licence")) {
                                        // Set before the document is accepted, because that call
                                        // is given only the file and not the field it belongs to.
                                        // The photo's call takes the index itself.
                                        form->docIndex = i;
                                        form->acceptPickedDocument(QUrl::fromLocalFile(writeLicence()));
                                    } else if (label == QLatin1String("Profile_Photo"))
                                        form->storePickedImage(portrait(), i, false);
                                }
                                // The picture and the continue action wait until no upload is
                                // under way, for which 20 seconds are allowed instead of the usual
                                // 10.
                                waitFor([] { return !drovel::Singleton::shared().isUploading; }, 20,
                                        QStringLiteral("the template's uploads"), [this, form, then] {
                                    form->signupTable->reloadData();
                                    // The document and the photo are the agent's to see.
                                    const int documents = int(form->signupModel.sections.indexOf(drovel::DETAIL_SECTION::document));
                                    // indexOf gives -1 when the template has no document section;
                                    // the table then stays where it is.
                                    if (documents >= 0)
                                        form->signupTable->scrollToRow({documents, 0}, kit::ItemListView::ScrollPosition::middle);
                                    waitFor(after(2), 4, QString(), [this, form, then] {
                                        shoot(QStringLiteral("signup-template"));
                                        form->continueAction();
                                        waitFor([this] { return topOf<drovel::CheckrTNCVC>(m_window.get()) != nullptr; }, 10,
                                                QStringLiteral("the background-check consent"), [this, then] {
                                            // A second wait, because the page can be on top before
                                            // it has its footer, and consentPages uses the footer
                                            // at once.
                                            waitFor([this] {
                                                auto *page = topOf<drovel::CheckrTNCVC>(m_window.get());
                                                return page && page->footer;
                                            }, 10, QStringLiteral("the consent document"), [this, then] {
                                                shoot(QStringLiteral("signup-consent"));
                                                consentPages(then);
                                            });
                                        });
                                    });
                                });
                            });
                        });
                    });
                });
            });
        });
    });
}

// Handles one page per call and calls itself for the next. Pages with index 0 and 1 are ticked and
// submitted; from index 2 on, the page takes the typed number and signature and ends the round.
// Starting at 0 and moving on by one, that makes three calls. The page on top must already have
// its footer.
void DemoHost::consentPages(std::function<void()> then)
{
    auto *page = topOf<drovel::CheckrTNCVC>(m_window.get());
    if (!page) {
        then();
        return;
    }
    if (page->currentIndex < 2) {
        page->footer->checkBoxAction();
        page->submitButtonAction();
        waitFor([this, page] {
            auto *next = topOf<drovel::CheckrTNCVC>(m_window.get());
            // The next page is of the same class, so without the comparison the page just
            // submitted could satisfy the wait at once. The old pointer is only compared here,
            // never followed.
            return next && next != page && next->footer;
        }, 10, QStringLiteral("the next consent page"), [this, then] { consentPages(then); });
        return;
    }
    // Both texts are stored before the submit.
    page->storeTypedText(drovel::CheckrFields::ssn, QStringLiteral("123-45-6789"));
    page->storeTypedText(drovel::CheckrFields::signatureField, QStringLiteral("Nia Okafor"));
    page->submitButtonAction();
    waitFor([this] { return topOf<drovel::VerificationStateController>(m_window.get()) != nullptr; }, 10,
            QStringLiteral("the review state"), [this, then] {
        waitFor(after(2), 4, QString(), [this, then] {
            shoot(QStringLiteral("signup-pending"));
            if (auto *state = topOf<drovel::VerificationStateController>(m_window.get()))
                state->logoutAction();
            // The caller's continuation is the follow-up of this last wait, so it starts from the
            // sign-in screen.
            waitFor([this] { return topOf<drovel::SigninViewController>(m_window.get()) != nullptr; }, 10,
                    QStringLiteral("the sign-in screen after the sign-up"), then);
        });
    });
}
