/*
 * One row of the profile screen: icon, caption, value editor, underline, message and lock. Each
 * configure method fills a Look, hands it to apply, which resets the row, and only then adds the
 * placeholder or message its checks call for. The editor reports back through the text view
 * delegate methods, which choose rules by the view's tag and pass events on to the screen's
 * delegate. heightForWidth and layoutSubviews use the same distances and have to be changed
 * together; bottomConstraint is the room kept for the message.
 */
#include "profile/ProfileViewCell.h"

#include "profile/ProfileViewCellDelegate.h"
#include "profile/ProfileViewController.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/AuxillaryDates.h"
#include "util/Texts.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <cmath>

namespace drovel {
namespace {
const QString lockImage = QStringLiteral("iconPasswordActive");
// The quoted T and Z are plain letters in the pattern, so the Z is matched as text and not read as
// a time zone.
const QString planDateFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSS'Z'");
const QString viewModePassword = QStringLiteral("******");

QFont lightFont(double designSize)
{
    return kit::Fonts::font(QStringLiteral("Montserrat-Light"), constants::scaledToScreenWidth(designSize));
}

// Each word with a capital first letter and the rest in lower case.
QString capitalizedWords(const QString &text)
{
    // Empty parts are kept by the split, so double blanks survive the join: "UNLIMITED  plan"
    // becomes "Unlimited  Plan".
    QStringList words = text.split(QLatin1Char(' '));
    for (QString &w : words)
        w = w.left(1).toUpper() + w.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

qsizetype trimmedLength(const QString &text)
{
    return ProfileTextView::characterCount(text.trimmed());
}

// Layout in points, left to right: margin, icon, gap, caption / value / underline / message, gap,
// lock, margin.
constexpr int margin = 16;
constexpr int iconSize = 20;
constexpr int gap = 12;
constexpr int lockSize = 16;
constexpr int captionTop = 10;
constexpr int valueTop = 4;
constexpr int underlineTop = 6;
constexpr int bottomMargin = 6;
} // namespace

// What a configure operation gives the row before its checks.
struct ProfileViewCell::Look {
    QString icon;
    QString caption;
    QString value;
    bool editable = false;
    bool secure = false;
    QString placeholder;
    QColor placeholderColor = readOnlyText;
    // False hands an invalid colour to the icon as its tint, instead of the row's text colour.
    bool templateIcon = true;
    // Keyboard and return key are optional: when absent, apply leaves the editor's earlier setting
    // in place.
    std::optional<Qt::InputMethodHints> keyboard;
    std::optional<Qt::EnterKeyType> returnKey;
};

ProfileViewCell::ProfileViewCell(QWidget *parent) : QWidget(parent)
{
    textViewActivityIndicator = new kit::ActivityIndicatorView(this);
    rigthImage = new kit::ImageView(this);
    leftImage = new kit::ImageView(this);
    cellLabel = new QLabel(this);
    verticalLine = new QWidget(this);
    labelBelowTextField = new QLabel(this);
    textView = new ProfileTextView(this);
    // This label belongs to the editor, which also sizes it and counts it in its height; the row
    // only styles, shows and hides it.
    placeHolderLabel = textView->placeholderLabel();
    for (kit::ImageView *image : {rigthImage.data(), leftImage.data()})
        image->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    textViewActivityIndicator->hide();
    // Runs last, because it styles the children made above.
    awakeFromNib();
}

ProfileViewCell::~ProfileViewCell() = default;

// Gives the row its resting state: read-only, no placeholder, no message and no room for one. The
// row also becomes the editor's delegate, so edits are judged by the methods further down.
void ProfileViewCell::awakeFromNib()
{
    setUnderline(underlineAtRest);
    cellLabel->setFont(lightFont(12));
    kit::View::setTextColor(cellLabel, captionText);
    textView->setFont(lightFont(14));
    textView->setTextColor(readOnlyText);
    textView->setEditable(false);
    textView->setDelegate(this);
    placeHolderLabel->setFont(lightFont(14));
    kit::View::setTextColor(placeHolderLabel, readOnlyText);
    placeHolderLabel->hide();
    labelBelowTextField->setFont(lightFont(12));
    kit::View::setTextColor(labelBelowTextField, messageRed);
    labelBelowTextField->hide();
    rigthImage->setImage(Singleton::shared().imageFromBundle(lockImage));
    rigthImage->setTemplateTint(readOnlyText);
    bottomConstraint = 0;
}

// Puts the row in a clean state for the given look. It hides placeholder and message, so a
// configure method must run its checks after this call. Setting the text does not notify the
// delegate, so configuring a row is not taken for typing.
void ProfileViewCell::apply(const Look &look)
{
    const QImage icon = Singleton::shared().imageFromBundle(look.icon);
    leftImage->setImage(icon);
    cellLabel->setText(look.caption);
    // A row that stops being editable ends its editing with what was typed, before the new value.
    textView->setEditable(look.editable);
    textView->setSecureTextEntry(look.secure);
    textView->setText(look.value);
    placeHolderLabel->setText(look.placeholder);
    kit::View::setTextColor(placeHolderLabel, look.placeholderColor);
    if (look.keyboard) {
        // The new hints replace the old ones entirely, so the password hints that
        // setSecureTextEntry has just set are picked out and added back.
        const Qt::InputMethodHints secret = textView->inputMethodHints() & (Qt::ImhHiddenText | Qt::ImhSensitiveData
                                                                           | Qt::ImhNoPredictiveText
                                                                           | Qt::ImhNoAutoUppercase);
        textView->setInputMethodHints(*look.keyboard | secret);
    }
    if (look.returnKey)
        textView->setReturnKeyType(*look.returnKey);
    setPlaceholderShown(false);
    hideMessage();
    // Being editable decides the whole tone: value and tinted icon take the editing colour and the
    // lock disappears, or the reverse.
    const QColor tone = look.editable ? editableText : readOnlyText;
    textView->setTextColor(tone);
    leftImage->setTemplateTint(look.templateIcon ? tone : QColor());
    rigthImage->setVisible(!look.editable);
    layoutSubviews();
}

void ProfileViewCell::configureNameRow(bool editing, const QString &name, bool valid)
{
    Look look;
    look.icon = QStringLiteral("user");
    look.caption = nameText();
    // The dash stands for an empty name only in view mode; while editing, the value stays empty so
    // the dash cannot become part of the name.
    look.value = !editing && name.isEmpty() ? QStringLiteral("-") : name;
    look.editable = editing;
    look.placeholder = enterText() + QLatin1Char(' ') + nameText();
    look.keyboard = Qt::ImhNone;
    look.returnKey = Qt::EnterKeyNext;
    apply(look);
    if (!editing)
        return;
    if (name.isEmpty()) {
        setPlaceholderShown(true);
        showMessage(enterNameText(), underlineInvalid);
    }
    // Checked last, so this text and colour replace the empty-name message when both apply.
    if (!valid)
        showMessage(nameTakenText(), messageRed);
}

// An empty phone gets only the placeholder and no message. A filled one is measured without its
// outer blanks, and a length equal to shortestInvalidPhone still counts as too short.
void ProfileViewCell::configurePhoneRow(bool editing, const QString &phone)
{
    Look look;
    look.icon = QStringLiteral("iconContactActive");
    look.caption = phoneNumberText();
    look.value = !editing && phone.isEmpty() ? QStringLiteral("-") : phone;
    look.editable = editing;
    look.placeholder = enterPhoneText();
    look.keyboard = Qt::ImhDigitsOnly;
    look.returnKey = Qt::EnterKeyNext;
    apply(look);
    if (!editing)
        return;
    if (phone.isEmpty())
        setPlaceholderShown(true);
    else if (trimmedLength(phone) <= shortestInvalidPhone)
        showMessage(enterAValidText() + QLatin1Char(' ') + phoneNumberText(), underlineInvalid);
}

// The row takes no editing flag: the look stays read-only, so the lock is shown in both modes of
// the screen.
void ProfileViewCell::configureEmailRow()
{
    const auto agent = Singleton::shared().fleetDetails.load();
    Look look;
    look.icon = QStringLiteral("iconMailInactive");
    look.caption = emailText();
    // An agent without an address shows an empty value.
    look.value = agent ? agent->email.value_or(QString()) : QString();
    look.keyboard = Qt::ImhEmailCharactersOnly;
    apply(look);
}

// Serves any row whose title and value are given by the caller. The value is not checked, so no
// message appears here.
void ProfileViewCell::configureListRow(bool editing, const QString &value, const QString &title)
{
    Look look;
    look.icon = QStringLiteral("teamIcon");
    look.caption = title;
    look.value = value;
    look.editable = editing;
    look.placeholder = title;
    look.placeholderColor = editableText;
    apply(look);
}

// The common start of the three password rows, with the caption doubling as placeholder. It
// returns the look instead of applying it, so the old password row can still alter it.
ProfileViewCell::Look ProfileViewCell::passwordLook(const QString &caption, const QString &value, bool editing,
                                                    Qt::EnterKeyType returnKey)
{
    Look look;
    look.icon = lockImage;
    look.caption = caption;
    look.value = value;
    look.secure = true;
    look.editable = editing;
    look.placeholder = caption;
    look.placeholderColor = editableText;
    look.keyboard = Qt::ImhNone;
    look.returnKey = returnKey;
    return look;
}

// Call it after apply, which would hide what is shown here. An empty password gets the placeholder
// and no error, a short one the message. True means the length is enough, and tells the caller
// that further checks make sense.
bool ProfileViewCell::markPasswordLength(const QString &password)
{
    const qsizetype length = ProfileTextView::characterCount(password);
    if (length == 0)
        setPlaceholderShown(true);
    else if (length < shortestPassword)
        showMessage(passwordTooShortText(), underlineInvalid);
    else
        return true;
    return false;
}

void ProfileViewCell::configureOldPasswordRow(bool editing, const QString &password)
{
    // View mode shows a fixed mask: nothing of the password, not even its length.
    Look look = passwordLook(oldPasswordText(), editing ? password : viewModePassword, editing, Qt::EnterKeyNext);
    look.caption = editing ? oldPasswordText() : passwordHintText();
    // The fixed mask is itself made of stars, so password mode is needed only for the real value
    // while editing.
    look.secure = editing;
    apply(look);
    if (editing)
        markPasswordLength(password);
}

void ProfileViewCell::configureNewPasswordRow(bool editing, const QString &newPassword, const QString &oldPassword)
{
    apply(passwordLook(newPasswordText(), newPassword, editing, Qt::EnterKeyNext));
    // The passwords are compared only once the length is enough, so a short new password that
    // equals the old one keeps the message about its length.
    if (editing && markPasswordLength(newPassword) && newPassword == oldPassword)
        showMessage(samePasswordText(), underlineInvalid);
}

void ProfileViewCell::configureRetypePasswordRow(bool editing, const QString &retypedPassword,
                                                 const QString &newPassword)
{
    apply(passwordLook(retypePasswordText(), retypedPassword, editing, Qt::EnterKeyDone));
    if (!editing)
        return;
    // The comparison comes first: an empty retyped password next to a filled new one is a mismatch
    // and gets the message. The placeholder appears only when both are empty.
    if (retypedPassword != newPassword)
        showMessage(diffPasswordText(), underlineInvalid);
    else if (retypedPassword.isEmpty())
        setPlaceholderShown(true);
}

void ProfileViewCell::configurePlanRow(SubscriptionPlanFields field)
{
    const auto agent = Singleton::shared().fleetDetails.load();
    // Without a session record the row shows the values of an empty one instead of reading through
    // a null pointer. Both agent and blank must live as long as the plan reference.
    const FleetInfoDetails blank{QJsonObject()};
    const FleetInfoDetails &plan = agent ? *agent : blank;
    Look look;
    switch (field) {
    case SubscriptionPlanFields::planName:
        look.icon = QStringLiteral("subscription");
        look.templateIcon = false;
        look.caption = planNameText();
        look.value = plan.subscriptionPlanName;
        break;
    case SubscriptionPlanFields::planDescription:
        look.icon = QStringLiteral("details");
        look.caption = descriptionText();
        look.value = plan.subscriptionPlanDescription;
        break;
    case SubscriptionPlanFields::numberOfTasks: {
        look.icon = QStringLiteral("numberOfTasks");
        look.templateIcon = false;
        const QString task = taskWordFrom(plan.callTaskAs);
        look.caption = maxNumberOfText() + QLatin1Char(' ') + task.toLower() + QStringLiteral("(s)");
        // A count of -1 means no limit and is shown as a word; other counts are shown as numbers.
        look.value = plan.numberOfTasksInSubscriptedPlan == -1 ? capitalizedWords(unlimitedText())
                                                               : QString::number(plan.numberOfTasksInSubscriptedPlan);
        break;
    }
    case SubscriptionPlanFields::validityOfPlan:
        look.icon = QStringLiteral("customCalendar");
        look.caption = planValidityText();
        look.value = planDatesText(plan.startDateOfSubscriptionPlan, plan.endDateOfSubscriptionPlan);
        break;
    }
    apply(look);
}

// Gives one date or a range. Equal texts are returned as they came, without conversion. After
// conversion the two are compared again, since different moments can look the same in the display
// format and would otherwise read as a range from a date to itself.
QString ProfileViewCell::planDatesText(const QString &start, const QString &end)
{
    if (start == end)
        return start;
    const QString format = displayDateFormat(true);
    const QString from = convertDateFromUTCtoLocal(start, planDateFormat, format, false);
    const QString to = convertDateFromUTCtoLocal(end, planDateFormat, format, false);
    if (from == to)
        return from;
    return from + QStringLiteral(" - ") + to;
}

// The underline takes the given colour, while the message keeps the one set in awakeFromNib.
// bottomConstraint makes heightForWidth report a taller row, but the row does not resize itself:
// the one who places it has to measure again.
void ProfileViewCell::showMessage(const QString &message, const QColor &underline)
{
    labelBelowTextField->setText(message);
    labelBelowTextField->show();
    setUnderline(underline);
    bottomConstraint = defaultBottomConstraintValue;
    layoutSubviews();
}

// Undoes showMessage, room included; the old text stays in the hidden label.
void ProfileViewCell::hideMessage()
{
    labelBelowTextField->hide();
    setUnderline(underlineAtRest);
    bottomConstraint = 0;
    layoutSubviews();
}

QColor ProfileViewCell::underlineColor() const
{
    return kit::View::backgroundColor(verticalLine).value_or(QColor());
}

QColor ProfileViewCell::valueColor() const
{
    return textView->textColor();
}

// isHidden tells what was set on the label itself, so the answer is right even while the row is
// not on screen; isVisible would then be false.
bool ProfileViewCell::isPlaceholderShown() const
{
    return !placeHolderLabel->isHidden();
}

bool ProfileViewCell::isLockShown() const
{
    return !rigthImage->isHidden();
}

void ProfileViewCell::setUnderline(const QColor &color)
{
    kit::View::setBackgroundColor(verticalLine, color);
}

void ProfileViewCell::setPlaceholderShown(bool shown)
{
    placeHolderLabel->setVisible(shown);
    // The editor's height includes a visible placeholder, so its size has to be asked for again.
    textView->updateGeometry();
}

// The editor asks this before it starts, and the answer is the screen's. The underline changes
// even when the answer is no.
bool ProfileViewCell::textViewShouldBeginEditing(ProfileTextView &view)
{
    // Without a screen the row does not edit: nothing would keep the value.
    const bool begins = delegate && delegate->profileCellShouldBeginEditing(view);
    // The team row never shows the editing colour; the tags row does even when it opens its picker.
    if (view.tag() != teamRow)
        setUnderline(underlineEditing);
    return begins;
}

// Judges an edit before the editor stores it. A lone line break, which is what the Return key
// sends, is refused in every row and reported to the screen as a tap on Return.
bool ProfileViewCell::shouldChangeText(ProfileTextView &view, const ProfileTextChange &change)
{
    if (change.replacement == QLatin1String("\n")) {
        if (delegate)
            delegate->profileCellReturnTapped(view);
        return false;
    }
    // Deleting is always allowed; a limit counts the text as it would be after the edit, so an
    // overtyped selection at the limit still goes through.
    if (change.replacement.isEmpty())
        return true;
    switch (view.tag()) {
    // Equal sizes mean that nothing of the old name remains: " Bob" typed over a selected "Ann"
    // gives 4 and 4 and is refused, while added after "Ann" it gives 7 and 4 and passes. front()
    // needs a replacement that is not empty, which the return above ensures.
    case nameRow:
        // No leading blank when the name is empty, or when the edit replaces all of it.
        if (change.result.size() == change.replacement.size() && change.replacement.front().isSpace())
            return false;
        return ProfileTextView::characterCount(change.result) <= maximumNameLength;
    case phoneRow:
        return ProfileTextView::characterCount(change.result) <= maximumPhoneLength;
    // Other rows have no limit while typing; the upper bound for passwords is in
    // ProfileModel::validatePasswords.
    default:
        return true;
    }
}

// Called after an accepted edit, not after setText. The placeholder follows the text, but a
// message already shown stays until the row is configured again or the message is hidden.
void ProfileViewCell::textViewDidChange(ProfileTextView &view)
{
    setPlaceholderShown(view.text().isEmpty());
    // The screen re-measures the row from the new size.
    updateGeometry();
    if (delegate)
        delegate->profileCellTextDidChange(view);
}

// Hands the final text to the screen and agrees in every case, so setEditable(false) does end the
// editing. The view still counts as editing during this call.
bool ProfileViewCell::textViewShouldEndEditing(ProfileTextView &view)
{
    if (delegate)
        delegate->checkEditedField(view.tag(), view.text());
    return true;
}

QSize ProfileViewCell::sizeHint() const
{
    // Until the row has a width of its own, it is measured for the full screen width.
    const int w = width() > 0 ? width() : int(constants::screenWidth());
    return {w, heightForWidth(w)};
}

int ProfileViewCell::heightForWidth(int width) const
{
    // What is left for the text after both margins, icon, two gaps and lock: a width of 320 leaves
    // 320 - 32 - 20 - 24 - 16 = 228.
    const int textWidth = std::max(1, width - 2 * margin - iconSize - 2 * gap - lockSize);
    // The same stack that layoutSubviews builds, plus the bottom margin: a caption of 15 and a
    // value of 17 without message give 10 + 15 + 4 + 17 + 6 + 1 + 0 + 6 = 59.
    return captionTop + cellLabel->sizeHint().height() + valueTop + textView->heightForWidth(textWidth)
           + underlineTop + 1 + int(std::lround(bottomConstraint)) + bottomMargin;
}

void ProfileViewCell::resizeEvent(QResizeEvent *)
{
    layoutSubviews();
}

// Places the children from top to bottom for the current width. The value's height depends on its
// wrapping, so it is worked out first, and the underline and message move down with it.
void ProfileViewCell::layoutSubviews()
{
    const int left = margin + iconSize + gap;
    const int textWidth = std::max(1, width() - left - gap - lockSize - margin);
    const int captionHeight = cellLabel->sizeHint().height();
    cellLabel->setGeometry(left, captionTop, textWidth, captionHeight);
    const int valueY = captionTop + captionHeight + valueTop;
    const int valueHeight = textView->heightForWidth(textWidth);
    textView->setGeometry(left, valueY, textWidth, valueHeight);
    // Icon and lock are centred on the value and not on the row, so a message below does not shift
    // them.
    leftImage->setGeometry(margin, valueY + (valueHeight - iconSize) / 2, iconSize, iconSize);
    rigthImage->setGeometry(width() - margin - lockSize, valueY + (valueHeight - lockSize) / 2, lockSize, lockSize);
    // The activity indicator takes the exact place of the lock.
    textViewActivityIndicator->setGeometry(rigthImage->geometry());
    const int lineY = valueY + valueHeight + underlineTop;
    // Despite its name this is the flat underline, one unit high. It runs on below the lock: at
    // width 320 it starts at 48 and is 228 + 12 + 16 = 256 long, ending at the right margin.
    verticalLine->setGeometry(left, lineY, textWidth + gap + lockSize, 1);
    // The message starts 3 below the line's top and is 3 shorter than the reserved room, so it
    // ends within the space showMessage adds.
    labelBelowTextField->setGeometry(left, lineY + 3, textWidth + gap + lockSize,
                                     int(std::lround(defaultBottomConstraintValue)) - 3);
}

} // namespace drovel
