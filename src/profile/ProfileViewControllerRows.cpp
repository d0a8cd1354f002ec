/*
 * Supplies the profile table with its rows, headers and footers, and handles editing inside its
 * cells. registerCells connects the table to a TableSource, which forwards its questions to the
 * screen. Typed text goes into updatedUserDetails, and configureCell fills the rows from that same
 * copy, so a reload keeps unsaved edits. Field checks open or close a message under a row, after
 * which the rows are measured again. Team and tags take no typing: they open a list picker, and
 * keyboard observation pauses until didSelectItem.
 */
#include "profile/ProfileViewController.h"

#include "profile/ProfileHeaderView.h"
#include "profile/ProfileTextView.h"
#include "profile/ProfileViewCell.h"
#include "net/IJReachability.h"
#include "state/AssignedTeamDetails.h"
#include "state/Constants.h"
#include "state/FleetActions.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/TemplateController.h"

#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/TableView.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>

namespace drovel {
namespace {
using enum ProfileViewCell::Row;
// The seven rows named in configureCell plus the email row. Team and tags are counted even when
// they are not shown.
constexpr int editModeRows = 8;
constexpr qint64 profileActions = 2;
// A team or tags row without data keeps its place and shrinks to this height, so the rows after it
// keep their numbers.
constexpr double hiddenRowHeight = 0.01;
constexpr double letterSpacing = 1.8;
const QColor errorRed(255, 0, 0);
const QColor separatorGrey(0, 0, 0, 13);
const QColor secondaryText(0, 0, 0, 128);
const QColor footerBorder(0, 0, 0, 77);

const FleetInfoDetails *session()
{
    // Null when there is no agent record; callers check before reading from it.
    return Singleton::shared().fleetDetails.get();
}

bool listShown(const std::optional<qint64> &flag, const std::optional<QStringList> &list)
{
    // An unset flag does not equal 1, so a missing flag hides the row just as a missing or empty
    // list does.
    return flag == 1 && list && !list->isEmpty();
}

// The rights the profile is governed by; none means everything is allowed.
std::shared_ptr<const FleetActions> profileRights()
{
    const FleetInfoDetails *agent = session();
    return agent ? agent->fleetActions.value(profileActions) : nullptr;
}

void logFieldEvent(const QString &value)
{
    // The event's name also serves as the parameter's key, with the edited field as its value.
    const QString name = QStringLiteral("Hamburger_Profile_editfields");
    kit::Analytics::logEvent(name, {{name, value}});
    kit::CrashReports::logCustomEvent(name, {{name, value}});
}

// The table deletes its header views on every reload while the profile header lives as long as the
// screen: the table gets this holder, which hands the header back to the screen when it goes.
class HeaderHolder : public QWidget {
public:
    HeaderHolder(QWidget *header, QWidget *home) : m_header(header), m_home(home)
    {
        // Qt hides a widget when its parent changes, so the header has to be shown again after the
        // move.
        header->setParent(this);
        header->move(0, 0);
        header->show();
    }
    ~HeaderHolder() override
    {
        // This has to happen in the destructor's body: afterwards QWidget's own destructor deletes
        // the remaining children, and the header would go with them. Either pointer is null if its
        // widget was destroyed first, and then nothing is moved.
        if (m_header && m_home) {
            m_header->hide();
            m_header->setParent(m_home);
        }
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // No layout manages the header inside the holder, so it follows the holder's size by hand.
        if (m_header)
            m_header->resize(size());
    }

private:
    QPointer<QWidget> m_header;
    QPointer<QWidget> m_home;
};
} // namespace

// The table's data source and delegate: the screen's own table operations.
class ProfileViewController::TableSource : public kit::TableViewDataSource, public kit::TableViewDelegate {
public:
    explicit TableSource(ProfileViewController &screen) : m_screen(screen) {}

    int numberOfSections(kit::TableView &) override { return m_screen.numberOfSectionsInTableView(); }
    int numberOfRows(kit::TableView &, int section) override { return m_screen.numberOfRowsInSection(section); }
    QWidget *cellForRow(kit::TableView &, const kit::IndexPath &path) override { return m_screen.cellForRowAt(path); }
    double heightForRow(kit::TableView &, const kit::IndexPath &path) override { return m_screen.heightForRowAt(path); }
    QWidget *viewForHeader(kit::TableView &, int section) override { return m_screen.viewForHeaderInSection(section); }
    double heightForHeader(kit::TableView &, int section) override { return m_screen.heightForHeaderInSection(section); }
    QWidget *viewForFooter(kit::TableView &, int section) override { return m_screen.viewForFooterInSection(section); }
    double heightForFooter(kit::TableView &, int section) override { return m_screen.heightForFooterInSection(section); }

private:
    // A plain reference: the screen must outlive this object, which it holds in m_tableSource.
    ProfileViewController &m_screen;
};

void ProfileViewController::registerCells()
{
    // The table is handed bare pointers, so m_tableSource has to hold the object for as long as
    // the table may ask it anything.
    m_tableSource = std::make_shared<TableSource>(*this);
    tableView->setDataSource(m_tableSource.get());
    tableView->setDelegate(m_tableSource.get());
    tableView->registerCell(ProfileViewCell::reuseIdentifier,
                            [] { return kit::Nib::loadFirst<ProfileViewCell>(ProfileViewCell::nibName); });
    tableView->setAllowsSelection(false);
}

bool ProfileViewController::showsTeamRow() const
{
    const FleetInfoDetails *agent = session();
    return agent && listShown(agent->showTeams, agent->teamsArray);
}

bool ProfileViewController::showsTagsRow() const
{
    const FleetInfoDetails *agent = session();
    return agent && listShown(agent->showTags, agent->tagsArray);
}

int ProfileViewController::numberOfSectionsInTableView() const
{
    return int(profileDetails.size());
}

int ProfileViewController::numberOfRowsInSection(int section) const
{
    if (profileDetails.value(section) == ProfileDetails::subscriptionDetails)
        return int(subscriptionPlanFields.size());
    // In view mode the count depends on the lists: with both team and tags shown it is 5, with one
    // or neither it is 6. A hidden list row is still part of the 6.
    if (isEditEnabled)
        return editModeRows;
    // In view mode the password row gives way when both lists show.
    return showsTeamRow() && showsTagsRow() ? 5 : 6;
}

bool ProfileViewController::nameAccepted() const
{
    // An empty name and the agent's present name pass without a check; for other names
    // isusernameValidate decides. If the stored name is "abc", typing " abc " is trimmed to a
    // match and passes even while isusernameValidate is false. An empty name passes only here:
    // checkEditedField reports it as missing.
    const QString name = updatedUserDetails.name.value_or(QString()).trimmed();
    const FleetInfoDetails *agent = session();
    return name.isEmpty() || (agent && name == agent->name.value_or(QString())) || isusernameValidate;
}

void ProfileViewController::configureCell(ProfileViewCell &cell, const kit::IndexPath &path)
{
    // Cells are reused, so these are set afresh for each row before anything specific to it. The
    // tag carries the row number: the text, return key and begin-editing callbacks use it to tell
    // which field they are about.
    cell.delegate = this;
    cell.textView->setTag(path.row);
    cell.setEnabled(true);
    if (profileDetails.value(path.section) == ProfileDetails::subscriptionDetails) {
        cell.configurePlanRow(subscriptionPlanFields.value(path.row));
        return;
    }
    const bool editing = isEditEnabled;
    const FleetInfoDetails &copy = updatedUserDetails;
    switch (path.row) {
    case nameRow:
        cell.configureNameRow(editing, copy.name.value_or(QString()), nameAccepted());
        break;
    case phoneRow:
        cell.configurePhoneRow(editing, copy.phone.value_or(QString()));
        break;
    case teamRow:
        cell.configureListRow(editing, copy.teams ? copy.teams->teamName.value_or(QString()) : QString(), teamText());
        break;
    case tagsRow:
        cell.configureListRow(editing, copy.tags.value_or(QString()), tagsText());
        break;
    case oldPasswordRow:
        cell.configureOldPasswordRow(editing, copy.oldPassword);
        break;
    case newPasswordRow:
        // The new password row also receives the old password, and the retype row the new one: the
        // same pairs that checkEditedField compares.
        cell.configureNewPasswordRow(editing, copy.newPassword, copy.oldPassword);
        break;
    case retypePasswordRow:
        cell.configureRetypePasswordRow(editing, copy.retypePassword, copy.newPassword);
        break;
    default:
        cell.configureEmailRow();
        break;
    }
}

QWidget *ProfileViewController::cellForRowAt(const kit::IndexPath &path)
{
    // This condition must stay the same as the one in heightForRowAt. If they differed, an empty
    // widget would get a full row or a real cell would be squeezed to almost nothing.
    const bool profileSection = profileDetails.value(path.section) == ProfileDetails::profileFields;
    if (profileSection && ((path.row == teamRow && !showsTeamRow()) || (path.row == tagsRow && !showsTagsRow())))
        return new QWidget;
    auto *cell = qobject_cast<ProfileViewCell *>(tableView->dequeueReusableCell(ProfileViewCell::reuseIdentifier, path));
    if (!cell)
        return new QWidget;
    configureCell(*cell, path);
    return cell;
}

double ProfileViewController::heightForRowAt(const kit::IndexPath &path)
{
    const bool profileSection = profileDetails.value(path.section) == ProfileDetails::profileFields;
    if (profileSection && ((path.row == teamRow && !showsTeamRow()) || (path.row == tagsRow && !showsTagsRow())))
        return hiddenRowHeight;
    const int width = tableView->width();
    // A row on screen is measured as it is now: a field check may have opened its message.
    if (QWidget *live = tableView->anyCellAt(path); qobject_cast<ProfileViewCell *>(live))
        return live->heightForWidth(width);
    // A row without a live cell is measured with one hidden cell, loaded on first need and then
    // used again. It is a child of the screen's view, which deletes it in the end. If it cannot be
    // loaded, the answer is -1 instead of a height.
    if (!m_sizingCell) {
        m_sizingCell = kit::Nib::loadFirst<ProfileViewCell>(ProfileViewCell::nibName);
        if (!m_sizingCell)
            return -1;
        m_sizingCell->setParent(view());
        m_sizingCell->hide();
    }
    configureCell(*m_sizingCell, path);
    // configureCell has just made the screen the delegate. It is cleared afterwards so that the
    // measuring cell cannot report to the screen as if the agent were editing it.
    m_sizingCell->delegate = nullptr;
    return m_sizingCell->heightForWidth(width);
}

void ProfileViewController::remeasureRows()
{
    // Inserting nothing lays the rows out again and keeps every cell.
    // The rows re-measure without animating.
    kit::Animation::performWithoutAnimation([this] { tableView->insertRows({}); });
}

ProfileViewCell *ProfileViewController::profileCell(int row) const
{
    const int section = int(profileDetails.indexOf(ProfileDetails::profileFields));
    // Null when the table has no profile cell at that row; callers must check, since a row can be
    // out of view.
    return qobject_cast<ProfileViewCell *>(tableView->cellForRow({section, row}));
}

// ---- Header and footer ----

ProfileHeaderView *ProfileViewController::profileHeaderView()
{
    // The header is built once and then reused. Building it again would lose its state, such as an
    // upload in progress, and the button and tap are connected during this one setup.
    if (headerView)
        return headerView;
    auto *header = kit::Nib::loadFirst<ProfileHeaderView>(ProfileHeaderView::nibName);
    if (!header)
        return nullptr;
    header->setParent(view());
    header->hide();
    header->setGeometry(0, 0, int(constants::screenWidth()), int(headerHeight));
    header->configure();
    // Needs the geometry set above. A header at y 0 gives a frame starting at
    // topConstraintOfMainView.
    frameForCameraImageButton = QRectF(header->geometry()).translated(0, topConstraintOfMainView);
    const auto rights = profileRights();
    // The two rights work separately: update governs the edit button, updateProfilePic the camera
    // image. When no rights are recorded, both stay available.
    if (rights && !rights->update) {
        header->editButton->hide();
    } else {
        header->editButton->show();
        connect(header->editButton, &QPushButton::clicked, this, &ProfileViewController::editButtonAction);
    }
    new kit::TapGestureRecognizer(header->cameraImage, [this](kit::GestureRecognizer &) { openPicker(); });
    if (rights && !rights->updateProfilePic)
        header->cameraImage->hide();
    headerView = header;
    return header;
}

QWidget *ProfileViewController::viewForHeaderInSection(int section)
{
    if (profileDetails.value(section) == ProfileDetails::subscriptionDetails)
        return subscriptionHeader();
    ProfileHeaderView *header = profileHeaderView();
    // Each request gets a new holder around the same header, because the table deletes what it is
    // given.
    return header ? new HeaderHolder(header, view()) : nullptr;
}

double ProfileViewController::heightForHeaderInSection(int section) const
{
    return profileDetails.value(section) == ProfileDetails::subscriptionDetails ? subscriptionPlanHeaderHeight
                                                                                 : headerHeight;
}

QWidget *ProfileViewController::subscriptionHeader() const
{
    const int width = int(constants::screenWidth());
    auto *header = new QWidget;
    header->resize(width, int(subscriptionPlanHeaderHeight));
    kit::View::setBackgroundColor(header, separatorGrey);
    auto *label = new QLabel(subscriptionDetailsText().toUpper(), header);
    label->setGeometry(22, 0, width, int(subscriptionPlanHeaderHeight));
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    kit::View::setTextColor(label, secondaryText);
    addCharacterSpacing(label, letterSpacing);
    return header;
}

QWidget *ProfileViewController::viewForFooterInSection(int)
{
    // Without a footer height the table gets an empty widget, and the sign-up details cannot be
    // opened from here.
    if (footerHeight == 0)
        return new QWidget;
    return signupFooter();
}

double ProfileViewController::heightForFooterInSection(int) const
{
    return footerHeight;
}

QWidget *ProfileViewController::signupFooter()
{
    const double width = constants::screenWidth();
    auto *footer = new QWidget;
    footer->resize(int(width), int(footerHeight));
    kit::View::setBackgroundColor(footer, separatorGrey);
    kit::View::setBorder(footer, 0.5, footerBorder);
    auto *label = new QLabel(additionalInfoText(), footer);
    label->setGeometry(20, 0, 200, int(footerHeight));
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    kit::View::setTextColor(label, secondaryText);
    addCharacterSpacing(label, letterSpacing);
    auto *arrow = new kit::ImageView(footer);
    arrow->setImage(kit::View::tinted(bundleImage(QStringLiteral("right_arrow")), colors::themeColor()));
    // The arrow is a square of at most 16 that also fits a lower footer. A footer of 40 gives side
    // 16 and top (40 - 16) / 2 = 12; a footer of 10 gives side 10 and top 0. On a phone 375 wide
    // the right edge is 355, so the arrow starts at 339.
    const double side = std::min(footerHeight, 16.0);
    const double rightEdge = width - (kit::Device::isPad() ? 100 : 20);
    arrow->setGeometry(int(rightEdge - side), int((footerHeight - side) / 2), int(side), int(side));
    // Attached to the footer itself, so each newly built footer brings its own tap.
    new kit::TapGestureRecognizer(footer, [this](kit::GestureRecognizer &) { sendServerRequestToGetUserTemplateData(); });
    return footer;
}

// ---- Field checks, typing, return key, list pickers ----

void ProfileViewController::markFieldInvalid(int row, const QString &message)
{
    // Set before the cell is looked up, so the result counts even when the row is out of view. All
    // fields share this flag, and it holds the outcome of the latest check.
    isTextFieldValidate = false;
    ProfileViewCell *cell = profileCell(row);
    if (!cell)
        return;
    // A bottomConstraint of 0 means that no message is open. It is read before showMessage, so the
    // rows are measured again only when the message opens, not when its text is merely replaced.
    const bool closed = cell->bottomConstraint == 0;
    cell->showMessage(message, errorRed);
    if (closed)
        remeasureRows();
}

void ProfileViewController::markFieldValid(int row)
{
    isTextFieldValidate = true;
    ProfileViewCell *cell = profileCell(row);
    if (!cell)
        return;
    // Read before the message is hidden, for the same reason as in markFieldInvalid: a row that
    // had no message keeps its height and needs no new measuring.
    const bool open = cell->bottomConstraint != 0;
    cell->hideMessage();
    if (open)
        remeasureRows();
}

void ProfileViewController::markNameMissing()
{
    isTextFieldValidate = false;
    ProfileViewCell *cell = profileCell(nameRow);
    if (!cell)
        return;
    // The row comes into view with its message and takes the keyboard back once the edit has ended.
    const int section = int(profileDetails.indexOf(ProfileDetails::profileFields));
    tableView->scrollToRow({section, nameRow}, kit::TableView::ScrollPosition::bottom);
    cell->showMessage(enterNameText(), errorRed);
    QPointer<ProfileTextView> field = cell->textView;
    // Runs in a later turn of the main loop, when a reload may have deleted the field or the agent
    // may already be typing in it again; both cases are checked.
    kit::Dispatch::main([field] {
        if (field && !field->isEditing())
            field->becomeFirstResponder();
    });
}

bool ProfileViewController::checkEditedField(int row, const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype length = ProfileTextView::characterCount(text);
    // Marks the row and passes the verdict on, so that each case below can show its message and
    // return in one step.
    const auto judge = [this, row](bool valid, const QString &message) {
        if (valid)
            markFieldValid(row);
        else
            markFieldInvalid(row, message);
        return valid;
    };
    switch (row) {
    case nameRow:
        logFieldEvent(QStringLiteral("name"));
        if (trimmed.isEmpty()) {
            markNameMissing();
            return false;
        }
        return judge(true, QString());
    case phoneRow:
        logFieldEvent(QStringLiteral("phone"));
        // The comparison is strict: a trimmed number of exactly shortestInvalidPhone characters is
        // refused, and one character more passes.
        return judge(ProfileTextView::characterCount(trimmed) > ProfileViewCell::shortestInvalidPhone,
                     enterAValidText() + u' ' + phoneNumberText());
    case oldPasswordRow:
        // A password counts every character typed, blanks included.
        return judge(length == 0 || length >= ProfileViewCell::shortestPassword, passwordTooShortText());
    case newPasswordRow:
        // Length comes first, so a short password is reported as short even when it also equals
        // the old one. An empty new password passes.
        if (length >= 1 && length < ProfileViewCell::shortestPassword)
            return judge(false, passwordTooShortText());
        // The comparison uses the stored copies, not the text passed in, so
        // profileCellTextDidChange must have saved the latest typing before this check runs.
        return judge(text.isEmpty() || updatedUserDetails.oldPassword.isEmpty() ||
                         updatedUserDetails.newPassword != updatedUserDetails.oldPassword,
                     samePasswordText());
    case retypePasswordRow:
        logFieldEvent(QStringLiteral("password"));
        // Two empty fields match, so an agent who leaves the password alone passes.
        return judge(updatedUserDetails.newPassword == updatedUserDetails.retypePassword, diffPasswordText());
    default:
        return true;
    }
}

void ProfileViewController::profileCellTextDidChange(ProfileTextView &textView)
{
    // Every edit goes straight into the copy, which is what the field checks and a redrawn row
    // read. Name and phone are stored without surrounding blanks.
    FleetInfoDetails &copy = updatedUserDetails;
    switch (textView.tag()) {
    case nameRow:
        copy.name = textView.text().trimmed();
        if (ProfileViewCell *cell = profileCell(nameRow))
            cell->labelBelowTextField->hide();
        break;
    case phoneRow:
        copy.phone = textView.text().trimmed();
        break;
    // The password field keeps exactly what was typed, whatever the edit.
    case oldPasswordRow:
        copy.oldPassword = textView.text();
        break;
    case newPasswordRow:
        copy.newPassword = textView.text();
        break;
    case retypePasswordRow:
        copy.retypePassword = textView.text();
        break;
    default:
        break;
    }
    // A reload here would replace the cell being typed in; this only updates the heights.
    remeasureRows();
}

void ProfileViewController::profileCellReturnTapped(ProfileTextView &textView)
{
    // Phone leads to the old password because team and tags open a picker instead of taking the
    // keyboard. The retype row has no successor, so return ends the editing there, as it does when
    // the next row has no cell or its field refuses the focus.
    static const QHash<int, int> nextRow{
        {nameRow, phoneRow}, {phoneRow, oldPasswordRow}, {oldPasswordRow, newPasswordRow}, {newPasswordRow, retypePasswordRow}};
    const auto next = nextRow.find(textView.tag());
    ProfileViewCell *cell = next == nextRow.end() ? nullptr : profileCell(*next);
    if (cell && cell->textView && cell->textView->becomeFirstResponder())
        return;
    backgroundTouch();
}

bool ProfileViewController::profileCellShouldBeginEditing(ProfileTextView &textView)
{
    const int row = textView.tag();
    const int section = int(profileDetails.indexOf(ProfileDetails::profileFields));
    // Recorded before the keyboard appears, because keyboardWillShowWithNotification scrolls to
    // this rectangle.
    currentRect = QRectF(tableView->rectFor({section, row}));
    if (row != teamRow && row != tagsRow)
        return true;
    // Team and tags end any running edit, open their picker and refuse the focus, so the keyboard
    // never rises for them.
    backgroundTouch();
    showListPicker(row);
    return false;
}

void ProfileViewController::showListPicker(int row)
{
    const FleetInfoDetails *agent = session();
    const std::optional<QStringList> list = agent ? (row == teamRow ? agent->teamsArray : agent->tagsArray) : std::nullopt;
    // Returns before the keyboard observation stops: without a picker, didSelectItem would not
    // come to start it again.
    if (!list || list->isEmpty()) {
        Singleton::shared().showErrorMessage(noDataFoundRunText(), ERROR_TYPE::error);
        return;
    }
    stopObservingKeyboard();
    auto *picker = new TemplateController;
    picker->itemArray = *list;
    picker->placeholderValue = row == teamRow ? teamText() : tagsText();
    // The row number travels with the picker and comes back as the tag in didSelectItem, which
    // uses it to choose the field.
    picker->tag = row;
    picker->setDelegate(this);
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    drowDownWithSearch = picker;
    present(picker, false);
}

void ProfileViewController::didSelectItem(const QString &value, qint64 tag, bool, qint64, int)
{
    // An empty value changes no field, but the observation stopped in showListPicker still has to
    // resume and the picker still has to be let go.
    if (!value.isEmpty())
        applyPickedValue(int(tag), value);
    observeKeyboard();
    drowDownWithSearch = nullptr;
}

void ProfileViewController::applyPickedValue(int row, const QString &value)
{
    // Without a connection a choice is taken only when the appCaching setting is 1; otherwise the
    // message shows and the copy stays unchanged.
    if (!IJReachability::isConnectedToNetwork() && kit::UserDefaults::standard().integer(keys::appCaching) != 1) {
        Singleton::shared().showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    if (row == teamRow) {
        // The name is written into an existing team record only; without one the row is redrawn as
        // it was.
        if (updatedUserDetails.teams)
            updatedUserDetails.teams->teamName = value;
    } else if (row == tagsRow) {
        updatedUserDetails.tags = value;
    } else {
        return;
    }
    const int section = int(profileDetails.indexOf(ProfileDetails::profileFields));
    // The copy is changed first, because the reloaded row draws its text from it. Only this row is
    // rebuilt.
    kit::Animation::performWithoutAnimation([this, section, row] { tableView->reloadRows({{section, row}}); });
}

} // namespace drovel
