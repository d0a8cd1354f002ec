/*
 * Builds a server base address from typed fields, checks it and stores it as the chosen server.
 * loadView() creates the widgets and connects them, then viewDidLoad() styles them and fills them
 * from the stored address, so each setText() already refreshes the preview. Submitting runs the
 * static validationMessage() first; only an empty answer lets the values reach ServerChoice,
 * Singleton and the user defaults. The keyboard toolbar moves through the fields in the order
 * fieldOrder() gives.
 */
#include "entry/CustomServerController.h"

#include "entry/EntryStyle.h"
#include "entry/ServerChoice.h"

#include "state/Constants.h"
#include "state/ServerSettings.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Localization.h"
#include "util/TextHelpers.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace drovel {
namespace {

QString baseAddress(const QString &scheme, const QString &host, const QString &port)
{
    return scheme + QStringLiteral("://") + host + QStringLiteral(":") + port + QStringLiteral("/");
}

// Takes the field's name as the last word, so every refusal of this kind reads alike and differs
// only in that word.
QString pleaseEnterValid(const QString &what)
{
    return pleaseEnterValidText() + QLatin1Char(' ') + what;
}

// The pattern allows only one to five ASCII digits, which keeps out signs and spaces that toInt()
// would accept. Five digits also cannot overflow an int: "99999" converts and then fails the upper
// limit, and "0" fails the lower one.
bool isPort(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral(R"(\A[0-9]{1,5}\z)"));
    return digits.match(text).hasMatch() && text.toInt() >= 1 && text.toInt() <= 65535;
}

// Only the last digit is converted, because it alone decides parity. A number too long for an int
// is therefore still judged correctly, and "-13" is odd through its "3" without the sign
// disturbing the remainder.
bool isOddInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral(R"(\A[+-]?[0-9]+\z)"));
    return integer.match(text).hasMatch() && QString(text.back()).toInt() % 2 == 1;
}

} // namespace

CustomServerController::CustomServerController(QObject *parent) : kit::ViewController(parent) {}

// The checks run in the order of the fields and stop at the first refusal, so the user sees one
// message at a time. It is static and reads no widget, so it can be called without a screen.
QString CustomServerController::validationMessage(const QString &scheme, const QString &host, const QString &port,
                                                  const QString &deviceType)
{
    const QString address = baseAddress(scheme, host, port);
    // Tests and the demo talk to a stand-in on this machine, which may answer plain http.
    const bool loopback = ServerSettings::isLoopbackAddress(address);
    // The comparison is case-sensitive: "HTTPS" is refused. Plain "http" passes only when the
    // whole address counts as loopback.
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && loopback))
        return pleaseEnterValid(QStringLiteral("Scheme"));
    // A host only: a scheme or a path typed into it would make a different address.
    const bool plainHost = Auxillary::isValidURL(host) && !host.contains(QLatin1Char('/'));
    // A loopback address skips the host pattern, but an empty host is refused in either case.
    if (host.isEmpty() || !(plainHost || loopback))
        return pleaseEnterValid(QStringLiteral("Host"));
    if (!isPort(port))
        return pleaseEnterValid(QStringLiteral("Port"));
    // An empty device type is allowed, since the field is optional; submitAction() then leaves the
    // current code alone.
    if (!deviceType.isEmpty() && !isOddInteger(deviceType))
        return QStringLiteral("Device type must be Odd");
    // The last check looks at the assembled address, after its parts have passed one by one. It
    // blames the host, as scheme and port are already known to be acceptable here.
    if (!loopback && !ServerSettings::isValidProductionAddress(address))
        return pleaseEnterValid(QStringLiteral("Host"));
    return {};
}

QWidget *CustomServerController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    backButtonOutlet = new QPushButton(view);
    backButtonOutlet->setFlat(true);
    const auto field = [view, this](QPointer<QLineEdit> &edit, QPointer<QLabel> &caption, const QString &text) {
        caption = new QLabel(text, view);
        edit = new QLineEdit(view);
        edit->setClearButtonEnabled(true);
        // The filter brings each field's focus changes to eventFilter(), which attaches the
        // toolbar and refreshes the preview.
        edit->installEventFilter(this);
    };
    field(protocolTextField, protocolLabel, QStringLiteral("Protocol"));
    field(urlTextField, urlLabel, QStringLiteral("Host"));
    field(portTextField, portLabel, QStringLiteral("Port"));
    field(deviceTypeTextField, deviceTypeLabel, QStringLiteral("Device Type"));
    completeUrl = new QLabel(view);
    completeUrl->setWordWrap(true);
    checkBoxBtn = new QCheckBox(QStringLiteral("Show sign-up"), view);
    submitOutlet = new QPushButton(view);
    connect(backButtonOutlet, &QPushButton::clicked, this, &CustomServerController::backAction);
    connect(submitOutlet, &QPushButton::clicked, this, &CustomServerController::submitAction);
    // fieldOrder() reads the member pointers, so this loop has to come after the four field()
    // calls.
    for (QLineEdit *edit : fieldOrder()) {
        connect(edit, &QLineEdit::returnPressed, edit, [edit] {
            edit->clearFocus();
            kit::Keyboard::hide();
        });
    }
    // Typing, the clear button and the end of editing all show the address at once.
    for (QLineEdit *edit : {protocolTextField.data(), urlTextField.data(), portTextField.data()})
        connect(edit, &QLineEdit::textChanged, this, &CustomServerController::showCompleteUrl);
    return view;
}

void CustomServerController::viewDidLoad()
{
    kit::View::setBackgroundColor(view(), Qt::white);
    kit::View::setTemplateImage(backButtonOutlet, bundleImage(QStringLiteral("back_btn")), Qt::black);
    entryStyle::fillButton(submitOutlet, submitText(), 16);
    const QFont captions = entryStyle::font(QStringLiteral("Montserrat-Regular"), 16);
    for (QLabel *label : {protocolLabel.data(), urlLabel.data(), portLabel.data(), deviceTypeLabel.data(), completeUrl.data()})
        label->setFont(captions);
    for (QLineEdit *edit : fieldOrder())
        entryStyle::styleField(edit, QString());
    checkBoxBtn->setFont(entryStyle::font(QStringLiteral("Montserrat-Light"), 14));

    deviceTypeTextField->setText(Singleton::shared().deviceTypeCode);
    const auto stored = kit::UserDefaults::standard().string(keys::selectedServer);
    // With nothing stored the text is empty, and an empty QUrl is not valid, so the three address
    // fields stay as they are.
    const QUrl server(stored.value_or(QString()), QUrl::StrictMode);
    if (server.isValid() && !server.scheme().isEmpty()) {
        protocolTextField->setText(server.scheme());
        urlTextField->setText(server.host());
        // QUrl reports -1 when the address names no port; the field is then left empty instead of
        // showing "-1".
        portTextField->setText(server.port() >= 0 ? QString::number(server.port()) : QString());
    }
    // Needed when no address was stored: no setText() has run on those fields, so the preview
    // would still be blank.
    showCompleteUrl();

    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &) { backgroundTouch(); });
    // Touches still reach the widgets below; otherwise this recognizer on the whole view could
    // take taps meant for the buttons and fields.
    tap->setCancelsTouchesInView(false);
    KeyboardToolbar::replace(keyboardToolbar, view(), this);
    layoutContent();
}

void CustomServerController::layoutContent()
{
    kit::ViewController::layoutContent();
    // submitOutlet is the last widget loadView() makes, so once it exists the others exist too.
    // Before that there is nothing to place.
    if (!submitOutlet)
        return;
    const int width = view()->width();
    const int top = int(constants::safeAreaTopInset());
    const int side = 24;
    backButtonOutlet->setGeometry(8, top, 44, 44);
    backButtonOutlet->setIconSize(QSize(24, 24));
    int y = top + 64;
    const QList<QPair<QLabel *, QLineEdit *>> rows{{protocolLabel, protocolTextField},
                                                   {urlLabel, urlTextField},
                                                   {portLabel, portTextField},
                                                   {deviceTypeLabel, deviceTypeTextField}};
    for (const auto &[caption, edit] : rows) {
        caption->setGeometry(side, y, width - 2 * side, 24);
        edit->setGeometry(side, y + 26, width - 2 * side, 36);
        kit::View::setBorder(edit, 1, QColor(0, 0, 0, 40));
        // One row is 78 high: a caption of 24, a gap of 2, a field of 36 and a gap of 16. Four
        // rows take 312, which puts the check box at top + 376.
        y += 78;
    }
    checkBoxBtn->setGeometry(side, y, width - 2 * side, 36);
    completeUrl->setGeometry(side, y + 48, width - 2 * side, 48);
    const int buttonHeight = int(constants::scaledToScreenWidth(50));
    submitOutlet->setGeometry(0, view()->height() - buttonHeight, width, buttonHeight);
}

// The order must match the rows from top to bottom, as the toolbar's next and previous steps
// follow it.
QList<QLineEdit *> CustomServerController::fieldOrder() const
{
    return {protocolTextField, urlTextField, portTextField, deviceTypeTextField};
}

void CustomServerController::showCompleteUrl()
{
    if (completeUrl)
        completeUrl->setText(baseAddress(protocolTextField->text(), urlTextField->text(), portTextField->text()));
}

bool CustomServerController::eventFilter(QObject *watched, QEvent *event)
{
    // The toolbar is shared by all fields, so on each focus it is attached to the new one and told
    // which field is current.
    if (event->type() == QEvent::FocusIn && keyboardToolbar) {
        auto *edit = qobject_cast<QLineEdit *>(watched);
        kit::Keyboard::setInputAccessoryView(edit, keyboardToolbar);
        keyboardToolbar->currentTextField = edit;
    } else if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit *>(watched)) {
        showCompleteUrl();
    }
    // The event is passed on, so the field still handles its own focus change.
    return kit::ViewController::eventFilter(watched, event);
}

void CustomServerController::moveToNextField(QWidget *current)
{
    const auto order = fieldOrder();
    const qsizetype at = order.indexOf(qobject_cast<QLineEdit *>(current));
    // Leaving the last field, or coming from a widget that is not in the list (index -1), closes
    // the keyboard.
    if (at >= 0 && at + 1 < order.size())
        order[at + 1]->setFocus();
    else
        doneTapped();
}

void CustomServerController::moveToPreviousField(QWidget *current)
{
    const auto order = fieldOrder();
    const qsizetype at = order.indexOf(qobject_cast<QLineEdit *>(current));
    // Index 0 has nothing before it and -1 is no field of this screen; both close the keyboard.
    if (at > 0)
        order[at - 1]->setFocus();
    else
        doneTapped();
}

void CustomServerController::doneTapped()
{
    dismissKeyboard(this);
}

void CustomServerController::backgroundTouch()
{
    dismissKeyboard(this);
}

void CustomServerController::checkAction()
{
    // A tap on the box flips it by itself; this is the same flip for a caller without a tap.
    checkBoxBtn->toggle();
}

void CustomServerController::submitAction()
{
    const QString scheme = protocolTextField->text();
    const QString host = urlTextField->text();
    const QString port = portTextField->text();
    const QString deviceType = deviceTypeTextField->text();
    // A refusal returns before anything is stored, so the earlier server stays in force and the
    // screen stays open for correction.
    if (const QString refusal = validationMessage(scheme, host, port, deviceType); !refusal.isEmpty()) {
        Singleton::shared().showErrorMessage(refusal, ERROR_TYPE::error);
        return;
    }
    ServerChoice::setCustomServerAddress(baseAddress(scheme, host, port));
    if (!deviceType.isEmpty())
        Singleton::shared().deviceTypeCode = deviceType;
    // The defaults get the address read back from ServerChoice, so this line must follow the call
    // that sets it. viewDidLoad() reads the same key the next time.
    kit::UserDefaults::standard().setString(keys::selectedServer, ServerChoice::customServerAddress());
    ServerChoice::setShowSignupOption(checkBoxBtn->isChecked());
    if (auto *stack = navigationController())
        stack->popViewController(true);
}

// Leaves without storing, so whatever was typed is dropped.
void CustomServerController::backAction()
{
    if (auto *stack = navigationController())
        stack->popViewController(true);
}

} // namespace drovel
