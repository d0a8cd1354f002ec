/*
 * Shows a pop-up card with four one-key code fields, sends the joined code to be verified, and
 * reports the outcome to a delegate. Key presses reach the fields through an event filter, which
 * writes the text itself, moves the focus and starts the check once the four fields are filled;
 * the submit button leads to the same check. The reply clears the fields and either closes the
 * pop-up or leaves it open for another try. Opening, closing and keyboard notices change a shared
 * scale and offset, and one layout method places the widgets from them.
 */
#include "detail/TaskOTPController.h"

#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ActivityIndicator.h"

#include "kit/core/NotificationCenter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QKeyEvent>
#include <QRect>

namespace drovel {

namespace {
constexpr int firstTag = 100;
constexpr QSize cardSize(320, 250);

// A face of the app's font at a size scaled to the screen's width, in pixels as the layout counts.
QFont font(const QString &face, double size)
{
    QFont f = kit::Fonts::font(face, size);
    // Qt takes only pixel sizes above zero, and the cast truncates, so a scaled size of 0.6 would
    // become 0 without the lower bound of 1.
    f.setPixelSize(std::max(1, int(constants::scaledToScreenWidth(size))));
    return f;
}
} // namespace

TaskOTPController::TaskOTPController(QObject *parent) : kit::ViewController(parent)
{
    // The presenting screen stays visible behind the pop-up; viewDidLoad dims it with a
    // half-transparent black.
    setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
}

TaskOTPController::~TaskOTPController()
{
    // Covers a controller destroyed without viewWillDisappear having run, so that no keyboard
    // notice calls into a dead object.
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

QWidget *TaskOTPController::loadView()
{
    QWidget *root = kit::Nib::loadFirst<QWidget>(QStringLiteral("TaskOTPController"));
    // The widgets below are created in code either way, so a plain widget is enough of a root when
    // the nib yields none.
    if (!root)
        root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    backgroundView = new QWidget(root);
    outerView = new QWidget(backgroundView);
    headerLabel = new QLabel(outerView);
    subheaderLabel = new QLabel(outerView);
    subheaderLabel->setWordWrap(true);
    firstTextField = new QLineEdit(outerView);
    secondTextField = new QLineEdit(outerView);
    thirdTextField = new QLineEdit(outerView);
    fourthTextField = new QLineEdit(outerView);
    firstLine = new QLabel(outerView);
    secondLine = new QLabel(outerView);
    thirdLine = new QLabel(outerView);
    fourthLine = new QLabel(outerView);
    cancelButton = new QPushButton(outerView);
    submitOTPButton = new QPushButton(outerView);
    int tag = firstTag;
    // Tags follow the order of fields(), which is also the order of lines() and of the code's
    // characters; these must stay in step.
    for (QLineEdit *field : fields()) {
        field->setProperty("tag", tag++);
        field->setAlignment(Qt::AlignCenter);
        field->setFrame(false);
    }
    // The pop-up starts collapsed, and viewWillAppear grows it to full size.
    setScale(0);
    return root;
}

void TaskOTPController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setBackgroundColor(view(), QColor(0, 0, 0, int(0.5 * 255)));
    kit::View::setBackgroundColor(backgroundView, Qt::transparent);
    kit::View::setBackgroundColor(outerView, Qt::white);
    setupTextFields();
    setupLabels();
    setupButtons();
    connect(cancelButton, &QPushButton::clicked, this, &TaskOTPController::cancelAction);
    connect(submitOTPButton, &QPushButton::clicked, this, &TaskOTPController::submitAction);
}

void TaskOTPController::setupTextFields()
{
    kit::View::setCornerRadius(outerView, 10);
    for (QLineEdit *field : fields()) {
        field->setFont(font(QStringLiteral("Montserrat-Regular"), 16));
        // Sends the field's key presses and focus changes through eventFilter, where typing is
        // handled.
        field->installEventFilter(this);
    }
    resetLineColors();
}

void TaskOTPController::setupLabels()
{
    headerLabel->setFont(font(QStringLiteral("Montserrat-SemiBold"), 16));
    subheaderLabel->setFont(font(QStringLiteral("Montserrat-Light"), 14));
    headerLabel->setText(QStringLiteral("Enter OTP to Proceed"));
    subheaderLabel->setText(enterOTPText());
}

void TaskOTPController::setupButtons()
{
    cancelButton->setText(cancelActionText());
    submitOTPButton->setText(submitText());
}

void TaskOTPController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    firstTextField->setFocus();
    // Called directly as well as through the FocusIn event, since focus set before the widget is
    // visible brings that event only later. Running twice does no harm: the lines are reset first.
    textFieldDidBeginEditing(firstTextField);
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n.userInfo); },
                           [this](const kit::Notification &n) { keyboardWillHide(n.userInfo); });
    QPointer<TaskOTPController> self(this);
    // The animation may run its step after the controller has gone, hence the guarded pointer
    // instead of a bare this.
    kit::animate(0.5, [self] {
        if (self)
            self->setScale(1);
    });
}

void TaskOTPController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    // Pairs with the registration in viewWillAppear, which is made anew at every appearance.
    kit::NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
}

void TaskOTPController::setScale(double scale)
{
    // Stored before the layout, which returns early while the view isn't loaded; a scale set by
    // then is used by the next layout.
    m_scale = scale;
    layoutContent();
}

void TaskOTPController::layoutContent()
{
    if (!isViewLoaded() || !backgroundView)
        return;
    const QRect bounds = view()->rect();
    // The size never falls below one pixel, even at scale 0. A 400 by 800 view at 0.1 gives a 40
    // by 80 background.
    const QSize size(std::max(1, int(bounds.width() * m_scale)), std::max(1, int(bounds.height() * m_scale)));
    QRect scaled(QPoint(), size);
    scaled.moveCenter(bounds.center());
    backgroundView->setGeometry(scaled);
    // Hidden at the starting scale of 0, but still visible at 0.1, where the closing animation
    // ends.
    backgroundView->setVisible(m_scale > 0.05);
    QRect card(QPoint(), cardSize);
    // The card keeps its full size at every scale and is centred in the background, so a small
    // background clips it rather than shrinking it.
    card.moveCenter(QPoint(scaled.width() / 2, scaled.height() / 2 - int(outerViewCenterConstant)));
    outerView->setGeometry(card);
    headerLabel->setGeometry(16, 14, card.width() - 32, 24);
    subheaderLabel->setGeometry(16, 40, card.width() - 32, 64);
    // With a card 320 wide a slot is (320 - 32) / 4 = 72, so the fields are 56 wide and start at
    // 24, 96, 168 and 240.
    const int slot = (card.width() - 32) / 4;
    const auto edits = fields();
    const auto underlines = lines();
    for (int i = 0; i < 4; ++i) {
        edits[i]->setGeometry(16 + i * slot + 8, 118, slot - 16, 36);
        underlines[i]->setGeometry(16 + i * slot + 8, 156, slot - 16, 2);
    }
    cancelButton->setGeometry(16, 190, card.width() / 2 - 24, 40);
    submitOTPButton->setGeometry(card.width() / 2 + 8, 190, card.width() / 2 - 24, 40);
}

std::array<QLineEdit *, 4> TaskOTPController::fields() const
{
    return {firstTextField.data(), secondTextField.data(), thirdTextField.data(), fourthTextField.data()};
}

std::array<QLabel *, 4> TaskOTPController::lines() const
{
    return {firstLine.data(), secondLine.data(), thirdLine.data(), fourthLine.data()};
}

QLineEdit *TaskOTPController::fieldWithTag(int tag) const
{
    // A tag outside the range gives null, which shouldChangeCharacters relies on to stop at the
    // first and last field.
    for (QLineEdit *field : fields())
        if (field && field->property("tag").toInt() == tag)
            return field;
    return nullptr;
}

// ---- Typing ----

bool TaskOTPController::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (field && event->type() == QEvent::FocusIn)
        textFieldDidBeginEditing(field);
    // Focus events go on to the base class, so the field still receives its normal handling.
    if (!field || event->type() != QEvent::KeyPress)
        return kit::ViewController::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        shouldChangeCharacters(field, QString());
    else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        shouldChangeCharacters(field, QStringLiteral("\n"));
    else if (!key->text().isEmpty() && key->text().at(0).isPrint())
        shouldChangeCharacters(field, key->text());
    else
        return false;
    // The key is consumed, or the line edit would insert the character a second time. Keys without
    // printable text, such as Tab, returned false above and keep their usual effect.
    return true;
}

bool TaskOTPController::shouldChangeCharacters(QLineEdit *field, const QString &replacement)
{
    // Return and Enter change nothing; they neither submit nor move the focus.
    if (!field || replacement == QLatin1String("\n"))
        return false;
    // Replaces the whole content, so typing over a filled field swaps its character instead of
    // adding one.
    field->setText(replacement);
    const int tag = field->property("tag").toInt();
    const bool deleted = replacement.isEmpty();
    // A deletion always lands here, as it has just emptied this field. It steps back one field;
    // from the first, tag 99 finds nothing and the focus stays.
    if (!validateOTPFields(false)) {
        if (deleted) {
            if (QLineEdit *previous = fieldWithTag(tag - 1)) {
                previous->setFocus();
                textFieldDidBeginEditing(previous);
            }
            return false;
        }
        if (QLineEdit *next = fieldWithTag(tag + 1)) {
            next->setFocus();
            textFieldDidBeginEditing(next);
        }
        // Typing in the last field with gaps before it goes on to the check below, which marks the
        // empty fields. From another field the focus has simply moved on.
        if (tag != firstTag + 3)
            return false;
    }
    // Also reached from a middle field when its character was the last one missing: with 1, 2 and
    // 4 filled, typing in 3 sends the code at once.
    field->clearFocus();
    if (validateOTPFields(true))
        verifyTaskOTP();
    return false;
}

void TaskOTPController::textFieldDidBeginEditing(QLineEdit *field)
{
    resetLineColors();
    // A null field gives -1, which only resets the lines.
    const int position = field ? field->property("tag").toInt() % 100 : -1;
    const auto underlines = lines();
    if (position >= 0 && position < 4)
        kit::View::setBackgroundColor(underlines[position], activeLine);
}

bool TaskOTPController::validateOTPFields(bool highlight)
{
    for (QLineEdit *field : fields())
        if (field->text().isEmpty()) {
            // The search ends at the first empty field, but the highlighting marks all of them.
            if (highlight)
                highlightEmptyFields();
            return false;
        }
    return true;
}

void TaskOTPController::highlightEmptyFields()
{
    const auto edits = fields();
    const auto underlines = lines();
    for (int i = 0; i < 4; ++i)
        if (edits[i]->text().isEmpty())
            kit::View::setBackgroundColor(underlines[i], errorLine);
}

void TaskOTPController::resetLineColors()
{
    for (QLabel *line : lines())
        kit::View::setBackgroundColor(line, normalLine);
}

void TaskOTPController::clearOTPFields()
{
    for (QLineEdit *field : fields())
        field->clear();
}

// ---- Buttons and the check ----

void TaskOTPController::submitAction()
{
    if (validateOTPFields(true))
        verifyTaskOTP();
}

void TaskOTPController::cancelAction() { dismissPopup(false); }

void TaskOTPController::verifyTaskOTP()
{
    QString code;
    for (QLineEdit *field : fields())
        code += field->text();
    QJsonObject parameters{{QStringLiteral("access_token"), Singleton::shared().getAccessToken()}, {QStringLiteral("otp"), code}};
    // Without a selected job or its id, the request goes out with no job_id.
    if (selectedJob && selectedJob->jobId)
        parameters.insert(QStringLiteral("job_id"), *selectedJob->jobId);
    NetworkingHelper::shared().sendRequest(
        api::verifyTaskOtp, parameters, QStringLiteral("POST"),
        [this](bool success, const QJsonObject &reply) { handleVerifyReply(success, reply); },
        Ask(this).showingOverlay());
}

void TaskOTPController::handleVerifyReply(bool success, const QJsonObject &reply)
{
    // Cleared on success and failure alike, so another try starts from empty fields.
    clearOTPFields();
    const QString message = json::text(reply, replyKey::message).value_or(QString());
    if (!success) {
        if (!message.isEmpty())
            Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
        return;
    }
    if (!reply.value(replyKey::data).isObject())
        return;
    const ActionAnswer answer = ActionAnswer::read(success, reply);
    // Session expiry is tested before acceptance, and leads to the logout alert instead of closing
    // the pop-up. A refusal shows its message, if any, and leaves the pop-up open.
    if (answer.sessionExpired())
        Singleton::shared().showLogoutAlert(message);
    else if (answer.accepted())
        dismissPopup(true);
    else if (!message.isEmpty())
        Singleton::shared().showErrorMessage(message, ERROR_TYPE::error);
}

void TaskOTPController::dismissPopup(bool verified)
{
    QPointer<TaskOTPController> self(this);
    kit::animate(
        0.5, 0,
        [self] {
            if (self)
                self->setScale(0.1);
        },
        [self, verified](bool) {
            // The controller can be destroyed while the animation runs; the delegate then isn't
            // told anything.
            if (!self)
                return;
            // The opener hears the outcome only once the pop-up has gone, and only if it is still there.
            self->dismissItself(false, [opener = self->delegate, verified] {
                // The delegate was captured by itself because the controller may no longer exist
                // at this point.
                TaskOTPControllerDelegate *told = opener.get();
                if (!told)
                    return;
                if (verified)
                    told->otpVerified();
                else
                    told->otpCancelled();
            });
        });
}

// ---- Keyboard ----

void TaskOTPController::keyboardWillShow(const QVariantMap &info)
{
    const double keyboard = info.value(kit::Keyboard::frameEndKey).toRectF().height();
    // Measured in the root view's coordinates, so it reflects the card's present place, including
    // any earlier offset.
    const double cardTop = outerView ? outerView->mapTo(view(), QPoint(0, 0)).y() : 0;
    const double height = constants::screenBounds().height();
    const double overlap = keyboard + cardTop + 20 - (height - keyboard);
    if (overlap < 0)
        return;
    defaultValue = outerViewCenterConstant;
    outerViewCenterConstant -= overlap + 10;
    QPointer<TaskOTPController> self(this);
    kit::animate(0.2, [self] {
        if (self)
            self->layoutContent();
    });
}

void TaskOTPController::keyboardWillHide(const QVariantMap &)
{
    outerViewCenterConstant = defaultValue;
    QPointer<TaskOTPController> self(this);
    kit::animate(0.2, [self] {
        if (self)
            self->layoutContent();
    });
    // Clears the active underline, and any error colour with it.
    resetLineColors();
}

} // namespace drovel
