/*
 * Runs a filter sheet in one of three modes: task list, pool tasks or agent wallet. The mode
 * decides the sections, the rows, where edits are kept and what counts as a change. Row taps and
 * clears edit working state, redraw the section and then compare it with the applied choices to
 * slide the apply button in or out. Status, sorting and template edits sit in entries shared with
 * the session, while wallet and pool edits sit in the sheet's own copies. Applying, the close
 * button and a background tap all end in closeFilter, which animates out before dismissing.
 */
#include "lists/FilterViewController.h"

#include "lists/FilterForAvailableTask.h"
#include "lists/FilterSectionHeader.h"
#include "lists/FilterViewCell.h"
#include "lists/KeyWordSectionHeader.h"

#include "net/APIPaths.h"
#include "net/ActionAnswer.h"
#include "net/Completion.h"
#include "net/IJReachability.h"
#include "net/NetworkingHelper.h"
#include "model/TasksAssignedToDate.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/NotificationNames.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "widgets/ErrorView.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Analytics.h"
#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRectF>

namespace drovel {
namespace {
const QString cellIdentifier = QStringLiteral("FilterViewCell");
const char *const tagProperty = "tag";
// The tag a touch in the table counts as when no tagged view lies between it and the table.
// Section headers carry filter_section_tag plus their section number instead, and rows carry 0, so
// shouldReceiveTouch can tell the three apart.
constexpr int tableTag = 99;
constexpr double headerDesignHeight = 70;
constexpr double rowDesignHeight = 50;

// A position outside the list reads as false, so lists of different lengths can be compared and an
// empty list means nothing is chosen.
bool flagAt(const QList<bool> &flags, qsizetype position)
{
    return position >= 0 && position < flags.size() && flags[position];
}

// Grows the list with false up to the position before writing: setting position 1 in an empty list
// gives false, true. The position must not be negative; callers pass 0 or 1.
void setFlag(QList<bool> &flags, qsizetype position, bool value)
{
    while (flags.size() <= position)
        flags << false;
    flags[position] = value;
}

// A null entry and an unset flag both count as not chosen. This lets callers pass the result of an
// out-of-range lookup straight in.
bool locallySelected(const std::shared_ptr<FilterStatus> &entry)
{
    return entry && entry->isLocallySelected.value_or(false);
}

bool anyLocallySelected(const FilterStatus::List &list)
{
    return std::any_of(list.cbegin(), list.cend(), locallySelected);
}

// An unset flag equals only an unset flag.
bool anyEdited(const FilterStatus::List &list)
{
    return std::any_of(list.cbegin(), list.cend(), [](const auto &entry) {
        return entry && entry->isLocallySelected != entry->isSelected;
    });
}

// The template filter is the session's: the names a sound reply carries rebuild it whether or not
// the sheet is still there. Answers the names, or nothing for any other reply.
std::optional<QStringList> keepTemplates(bool success, const QJsonObject &reply)
{
    // The reply must be accepted and its data must be an array. An empty array passes and gives an
    // empty list of names, which is different from the empty optional returned for a bad reply.
    if (!ActionAnswer::read(success, reply).accepted() || !reply.value(replyKey::data).isArray())
        return std::nullopt;
    QStringList names;
    // One entry that is not a string rejects the whole reply. Saving waits until the loop is done,
    // so a half-read list never replaces the stored templates.
    for (const QJsonValue &name : reply.value(replyKey::data).toArray()) {
        if (!name.isString())
            return std::nullopt;
        names << name.toString();
    }
    FilterModel().saveTemplates(names);
    return names;
}

void logBoth(const QString &name, const QVariantMap &parameters = {})
{
    kit::Analytics::logEvent(name, parameters);
    kit::CrashReports::logCustomEvent(name, parameters);
}

// The row numbers are shared knowledge: 0 is time, 1 is distance and 2 is pool. selectSortingRow
// and the flags of selectPoolRow use the same positions, so a change of order here must be made
// there too.
QString sortingRowTitle(int row)
{
    switch (row) {
    case 0: return timeText();
    case 1: return distanceText();
    case 2: return poolTaskText();
    default: return {};
    }
}

void setTag(QWidget *view, int tag)
{
    view->setProperty(tagProperty, tag);
}
} // namespace

// The order of these titles fixes the section numbers used all through the class. In the task list
// 1 is status, 2 is sorting and 3 is template; in the wallet 1 is wallet type and 2 is transaction
// type. The two maps are copied so that taps leave the session alone until the edits are applied.
FilterViewController::FilterViewController(QObject *parent) : kit::ViewController(parent)
{
    Singleton &session = Singleton::shared();
    setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
    filterAgentWalletBy = {keywordText(), walletTypeText(), orderIdRunText()};
    filterTaskBy = {keywordText(), statusText(), sortingText(), templateText()};
    filterAvailableTaskBy = {sortingText()};
    previousSearchedText = session.searchedText;
    walletDict = session.walletDict;
    transactionDict = session.transactionDict;
}

FilterViewController::~FilterViewController()
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

// Worked out from the two flags on each call, with the wallet flag winning if both are set. The
// flags have to be in place before the view loads, because viewDidLoad prepares only the state of
// the current mode.
FilterViewController::Mode FilterViewController::mode() const
{
    if (fromAgentWallet)
        return Mode::wallet;
    return isFromAvailableTask ? Mode::pool : Mode::taskList;
}

// These strings are the keys of walletDict, both in the sheet and in the session, so changing one
// would cut the row off from its stored choice. A type outside the three gives an empty string.
QString FilterViewController::walletKey(WalletType type)
{
    switch (type) {
    case WalletType::credit: return QStringLiteral("credit");
    case WalletType::wallet: return QStringLiteral("wallet");
    case WalletType::hourly: return QStringLiteral("hourly");
    default: return {};
    }
}

QString FilterViewController::transactionKey(TransactionType type)
{
    switch (type) {
    case TransactionType::credit: return QStringLiteral("credit");
    case TransactionType::debit: return QStringLiteral("debit");
    default: return {};
    }
}

// Status and history titles form one run here. If there were five status titles, position 5 would
// give the first history title. A position past the end gives an empty string.
QString FilterViewController::statusTitle(int position)
{
    const QStringList titles = FilterModel::statusTitles() + FilterModel::historyTitles();
    return titles.value(position);
}

// ---- set-up ----

QWidget *FilterViewController::loadView()
{
    // The top bar, table and apply button are children of the returned view, which therefore owns
    // them. The view covers the screen with a partly transparent black, and the white parts are
    // drawn on top of it.
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(view, QColor(0, 0, 0, 90));
    topView = new QWidget(view);
    kit::View::setBackgroundColor(topView, Qt::white);
    filterLabel = new QLabel(topView);
    closeButton = new QPushButton(topView);
    closeButton->setFlat(true);
    lineBelowFilterTask = new QWidget(topView);
    filterTable = new kit::TableView(view);
    kit::View::setBackgroundColor(filterTable, Qt::white);
    applyButton = new QPushButton(view);
    connect(closeButton, &QPushButton::clicked, this, &FilterViewController::closeButtonAction);
    connect(applyButton, &QPushButton::clicked, this, &FilterViewController::applyAction);
    return view;
}

// Loads the working state for the current mode, then lays out and fills the table. The title, the
// apply button's scaled height and the table's registration come first because the later layout
// and reload use them.
void FilterViewController::viewDidLoad()
{
    Singleton &session = Singleton::shared();
    const auto fleet = session.fleetDetails.load();
    // Without hourly earnings the entry is removed from the working map and, just below, from the
    // session's map as well. A choice once stored under that key therefore cannot stay applied
    // with no row left to switch it off.
    if (fleet && fleet->agent_hourly_earnings == 0)
        walletDict.remove(QStringLiteral("hourly"));
    session.walletDict = walletDict;

    setApplyButtonHeight();
    setFilterTitle();
    setCloseButton();
    setupTable();
    setApplyButton();
    addBackgroundTap();

    // This list supplies the rows of pool mode, so the pool row appears there only when the
    // session allows it.
    if (session.isShowPoolTaskSortOption)
        sortingType << SortingType::pool;

    switch (mode()) {
    case Mode::wallet:
        // The constructor stored the task list's search text. The wallet has its own text, so the
        // value to return to on cancel is replaced here.
        previousSearchedText = session.searchedTextForWallet;
        walletType = {WalletType::credit, WalletType::wallet};
        if (fleet && fleet->agent_hourly_earnings == 1)
            walletType << WalletType::hourly;
        transactionType = {TransactionType::credit, TransactionType::debit};
        // Wallet mode leaves here, so the safe area inset added at the end of this method is not
        // part of its top bar height.
        layoutContent();
        filterTable->reloadData();
        return;
    case Mode::pool:
        // Pool mode edits a copy of the applied flags. Cancelling needs no repair in the session,
        // and updateApplyButton can compare the two lists.
        sortingTypeValuesBeforeApplied = session.sortingTypeValuesAfterApplied;
        break;
    case Mode::taskList:
        if (fromHistoryView)
            model.setDefaultHistoryFilters();
        else
            model.setDefaultStatusFilters();
        // The default filters are set first, so that the tasks are counted into the lists those
        // calls leave in the session.
        countDayTasks();
        model.setDefaultSortingOptions();
        for (const auto &entry : session.sortingDictionary)
            if (entry)
                entry->count = 0;
        // The list is copied but its entries are shared pointers. A flag flipped through
        // statusArray is therefore seen at once in the session's list, which is where
        // updateApplyButton looks for edits.
        statusArray = fromHistoryView ? session.filterStatusArrayOfHistory : session.filterStatusArray;
        // Sorting taps write these two flags straight to the session. This copy is what
        // sendBackAndDismiss puts back when the edits are dropped.
        m_appliedPoolFlags = {session.isSelectPoolTask, session.isclearFilter};
        break;
    }
    heightOfTopView += constants::safeAreaTopInset();
    layoutContent();
    filterTable->reloadData();
}

// Counts the day's tasks per status for the numbers shown beside the status rows. Both lists start
// from zero, so opening the sheet again does not add to the counts of the last time.
void FilterViewController::countDayTasks()
{
    Singleton &session = Singleton::shared();
    for (auto *list : {&session.filterStatusArray, &session.filterStatusArrayOfHistory})
        for (const auto &entry : *list)
            if (entry)
                entry->count = 0;
    // Splits the statuses between the two views. A task with status 2 is counted only in the
    // history view, and one with status 1 only in the normal list. Tasks without a status are
    // skipped.
    static const QList<qint64> finished{2, 3, 8, 9};
    for (const auto &group : NetworkingHelper::shared().dayTasksListArray) {
        for (const auto &task : group) {
            if (!task || !task->jobStatus)
                continue;
            if (finished.contains(*task->jobStatus) == fromHistoryView)
                model.increaseCount(*task->jobStatus);
        }
    }
}

// Scales the height from the design width to the screen. At 750 wide on a device that is not a
// pad, the height doubles. The result overwrites the input, so a second call would scale it again.
void FilterViewController::setApplyButtonHeight()
{
    const double design = kit::Device::isPad() ? 768 : 375;
    applyButtonHeight = applyButtonHeight / design * constants::screenWidth();
}

// Only the English task list and pool titles are put together from the fleet's own task word: the
// word "Task" would give "TASK(S)" between the filter and by texts. Other languages use one whole
// phrase, since the word order and the plural mark would not carry over.
void FilterViewController::setFilterTitle()
{
    QString title;
    if (mode() == Mode::wallet) {
        title = filterText() + QLatin1Char(' ') + transactionUpperText() + QLatin1Char(' ') + byText();
    } else if (Singleton::shared().getLanguageCode() != QLatin1String("en")) {
        title = filterTaskByText();
    } else {
        const QString word = fleetTaskWord();
        title = filterText() + QLatin1Char(' ') + word.toUpper() + QStringLiteral("(S)") + QLatin1Char(' ') + byText();
    }
    QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    filterLabel->setFont(font);
    filterLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    filterLabel->setText(title);
}

void FilterViewController::setCloseButton()
{
    kit::View::setTemplateImage(closeButton, Singleton::shared().imageFromBundle(QStringLiteral("close")), Qt::black);
    kit::View::setBackgroundColor(lineBelowFilterTask, QColor(0, 0, 0, int(255 * 0.05)));
}

void FilterViewController::setupTable()
{
    filterTable->registerCell(cellIdentifier, [] { return kit::Nib::loadFirst<FilterViewCell>(cellIdentifier); });
    filterTable->setDataSource(this);
    filterTable->setDelegate(this);
    // The entrance animation brings the table and the top bar back from half a screen up.
    kit::View::setTranslation(filterTable, {0, -constants::screenBounds().height() / 2});
    setTag(filterTable, tableTag);
}

// Parks the button a full screen height below its place. A vertical translation other than 0 is
// also how keyboardWillHide and isApplyButtonShown know that the button is away.
void FilterViewController::setApplyButton()
{
    applyButton->setText(applyText());
    applyButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    applyButton->setStyleSheet(QStringLiteral("QPushButton { background: rgb(70,149,246); color: white; border: none; }"));
    kit::View::setTranslation(applyButton, {0, constants::screenBounds().height()});
    kit::View::setTranslation(topView, {0, -constants::screenBounds().height() / 2});
}

// Closes the sheet on taps that shouldReceiveTouch accepts. A tap outside the table is accepted,
// including one on the top bar's label; within the table the tags decide.
void FilterViewController::addBackgroundTap()
{
    QWidget *root = view();
    setTag(root, tableTag);
    auto *tap = new kit::TapGestureRecognizer(root, [this](kit::GestureRecognizer &g) {
        if (g.state() != kit::GestureRecognizer::State::ended || !isViewLoaded())
            return;
        const QWidget *touched = view()->childAt(g.location().toPoint());
        // A header's own recogniser answers taps on it.
        if (touched && filterTable && filterTable->isAncestorOf(touched)) {
            // Climbs through all parents rather than stopping at the first tag. A clear button is
            // tagged with just its section number, so the walk has to go on to the header above it
            // to find a tag of filter_section_tag or more.
            for (const QWidget *w = touched; w && w != filterTable; w = w->parentWidget())
                if (w->property(tagProperty).isValid() && w->property(tagProperty).toInt() >= filter_section_tag)
                    return;
        }
        if (shouldReceiveTouch(touched))
            backgroundTapAction();
    });
    // Rows and the keyword field keep their touches.
    tap->setCancelsTouchesInView(false);
}

// Answers both the background tap and the headers' own taps. Touches outside the table pass. In
// pool mode only the single sort header passes, so a tap on the table's empty area leaves the
// sheet open. In the other modes that empty area and headers 1 to 3 pass, while rows and the
// keyword header, tagged 0, do not.
bool FilterViewController::shouldReceiveTouch(const QWidget *touched) const
{
    if (!touched || !filterTable || (touched != filterTable && !filterTable->isAncestorOf(touched)))
        return true;
    // The view the touch belongs to: the nearest one that carries a tag (rows and the keyword
    // header carry 0), else the table itself.
    int tag = tableTag;
    // Starts at the touched view, which may be a label deep in a row, and takes the first tag on
    // the way up. Without this climb a label in a row would count as empty table.
    for (const QWidget *w = touched; w && w != filterTable; w = w->parentWidget()) {
        if (w->property(tagProperty).isValid()) {
            tag = w->property(tagProperty).toInt();
            break;
        }
    }
    if (mode() == Mode::pool)
        return tag == filter_section_tag;
    return tag == tableTag || tag == 1001 || tag == 1002 || tag == 1003;
}

void FilterViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    if (mode() == Mode::taskList)
        requestTemplates();
    // Observing lasts only while the sheet is on screen; viewWillDisappear ends it. The keyboard
    // handlers change the layout, so they should not run for a sheet that has gone.
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n); },
                           [this](const kit::Notification &n) { keyboardWillHide(n); });
    QPointer<QWidget> table = filterTable.data();
    QPointer<QWidget> top = topView.data();
    // Brings the table and top bar down from the offset given at set-up. The widgets are held
    // weakly because the view may be destroyed while the animation runs.
    kit::animate(1.0, [table, top] {
        if (table)
            kit::View::setTranslation(table, {0, 0});
        if (top)
            kit::View::setTranslation(top, {0, 0});
    });
}

void FilterViewController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    kit::Keyboard::stopObserving(this);
}

// Places everything from three values: heightOfTopView, bottomConstraint and applyButtonHeight.
// Code that changes one of them has to call this for the change to show. The translations are left
// alone, so a parked button stays parked.
void FilterViewController::layoutContent()
{
    if (!isViewLoaded())
        return;
    QWidget *v = view();
    const int w = v->width();
    const int h = v->height();
    const int top = int(heightOfTopView);
    kit::View::setFrame(topView, QRect(0, 0, w, top));
    const int margin = int(constants::scaledToScreenWidth(20));
    const int close = int(constants::scaledToScreenWidth(24));
    // The title bar is the lowest 60 design units of the top view, which leaves the rest above it
    // for the inset. Unscaled, a top view 80 high has its bar from 20 to 80 and the 24 high close
    // button at 20 + 18 = 38.
    const int barTop = top - int(constants::scaledToScreenWidth(60));
    closeButton->setGeometry(w - margin - close, barTop + (top - barTop - close) / 2, close, close);
    // Three margins are taken off: left of the label, between label and button, and right of the
    // button. At 375 wide and unscaled this leaves 375 - 60 - 24 = 291, so the label ends at 311
    // and the button starts at 331. The lower limit of 0 keeps the width from going negative.
    filterLabel->setGeometry(margin, barTop, std::max(0, w - 3 * margin - close), top - barTop);
    lineBelowFilterTask->setGeometry(0, top - 1, w, 1);
    // The table gives up bottomConstraint at its lower end, so the last rows can be scrolled clear
    // of the apply button or the keyboard. The button itself stays at the bottom of the view.
    kit::View::setFrame(filterTable, QRect(0, top, w, std::max(0, h - top - int(bottomConstraint))));
    const int buttonHeight = int(applyButtonHeight);
    kit::View::setFrame(applyButton, QRect(0, h - buttonHeight, w, buttonHeight));
}

// ---- templates ----

void FilterViewController::requestTemplates()
{
    Singleton &session = Singleton::shared();
    isTemplateHitInProgress = true;
    const auto fleet = session.fleetDetails.load();
    if (!IJReachability::isConnectedToNetwork()) {
        isTemplateHitInProgress = false;
        session.showErrorMessage(serverUnreachableText(), ERROR_TYPE::error);
        return;
    }
    // Without a signed-in agent there is nobody to ask for.
    if (!fleet) {
        isTemplateHitInProgress = false;
        return;
    }
    const QJsonObject parameters{{QStringLiteral("access_token"), session.getAccessToken()},
                                 {QStringLiteral("fleet_id"), fleet->fleetId.value_or(0)},
                                 {QStringLiteral("layout_type"), kit::UserDefaults::standard().integer(keys::layoutType)}};
    // The work is in two parts. keepTemplates stores the names for the session, and the second
    // function passes them to the sheet so that it can redraw.
    NetworkingHelper::shared().sendRequest(
        api::getTemplates, parameters, http::post,
        settleThenDraw(
            this,
            keepTemplates,
            [](FilterViewController &sheet, const std::optional<QStringList> &names, bool, const QJsonObject &) {
                sheet.handleTemplatesResponse(names);
            }),
        Ask().forList(session.templateRequests.askAnew()));
}

void FilterViewController::handleTemplatesResponse(const std::optional<QStringList> &names)
{
    // Lowered for a failed reply as well, so the header reacts to taps again. With no names the
    // previous templateArray stays, and if that is empty a tap shows the message that no template
    // was found.
    isTemplateHitInProgress = false;
    if (!names)
        return;
    templateArray = *names;
    if (filterTable)
        filterTable->reloadData();
}

// ---- table ----

int FilterViewController::numberOfSections(kit::TableView &)
{
    switch (mode()) {
    case Mode::wallet: return int(filterAgentWalletBy.size());
    case Mode::pool: return int(filterAvailableTaskBy.size());
    case Mode::taskList: return int(filterTaskBy.size());
    }
    return 0;
}

// A folded section reports 0 rows, so folding is just a flipped flag and a reload. The keyword
// section has no rows in any case, since its field sits in the header. The call also records the
// section in filterTask or filterAgentWallet, which relies on those enums being numbered like the
// sections.
int FilterViewController::numberOfRows(kit::TableView &, int section)
{
    Singleton &session = Singleton::shared();
    switch (mode()) {
    case Mode::pool:
        return sortingSelected ? int(sortingType.size()) : 0;
    case Mode::wallet:
        if (section < 0 || section > 2)
            return 0;
        filterAgentWallet = FilterAgentWallet(section);
        if (section == 1)
            return walletTypeSelected ? int(walletType.size()) : 0;
        if (section == 2)
            return transactionTypeSelected ? int(transactionType.size()) : 0;
        return 0;
    case Mode::taskList:
        if (section < 0 || section > 3)
            return 0;
        filterTask = Filter_Task(section);
        if (section == 1)
            return statusSelected ? int(statusArray.size()) : 0;
        if (section == 2)
            return sortingSelected ? int(session.sortingDictionary.size()) : 0;
        // The count comes from templateArray, while cellForRow takes titles and flags from the
        // session's templateDictionary at the same index. The two have to keep the same order; a
        // row beyond the dictionary gets a blank title.
        if (section == 3)
            return templateSelected ? int(templateArray.size()) : 0;
        return 0;
    }
    return 0;
}

bool FilterViewController::isSectionExpanded(int section) const
{
    switch (mode()) {
    case Mode::pool: return sortingSelected;
    case Mode::wallet: return section == 1 ? walletTypeSelected : section == 2 && transactionTypeSelected;
    case Mode::taskList:
        return section == 1 ? statusSelected : section == 2 ? sortingSelected : section == 3 && templateSelected;
    }
    return false;
}

// Fills a cell that may have served another row, so the title and count are cleared before the
// mode decides what to show.
QWidget *FilterViewController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<FilterViewCell *>(table.dequeueReusableCell(cellIdentifier, path));
    if (!cell)
        return new QWidget;
    setTag(cell, 0);
    kit::View::setBackgroundColor(cell, QColor(247, 247, 247));
    cell->filterName->setText(QString());
    cell->filterNumber->hide();

    Singleton &session = Singleton::shared();
    const int row = path.row;
    // Stays empty when the section is folded or a wallet row lies outside its list. The font and
    // checkmark are then left as they are, which is different from false, where the checkmark is
    // hidden.
    std::optional<bool> chosen;
    bool walletRow = false;
    if (isSectionExpanded(path.section)) {
        switch (mode()) {
        case Mode::pool:
            cell->filterName->setText(sortingRowTitle(row));
            chosen = flagAt(sortingTypeValuesBeforeApplied, row);
            break;
        case Mode::wallet:
            filterAgentWallet = FilterAgentWallet(path.section);
            walletRow = true;
            if (path.section == 1 && row < walletType.size()) {
                const WalletType type = walletType[row];
                cell->filterName->setText(type == WalletType::credit   ? creditsText()
                                          : type == WalletType::wallet ? walletText()
                                          : type == WalletType::hourly ? hourlyEarningText()
                                                                       : QString());
                chosen = walletDict.value(walletKey(type), false);
            } else if (path.section == 2 && row < transactionType.size()) {
                const TransactionType type = transactionType[row];
                cell->filterName->setText(type == TransactionType::debit    ? debitText()
                                          : type == TransactionType::credit ? creditText()
                                                                            : QString());
                chosen = transactionDict.value(transactionKey(type), false);
            }
            break;
        case Mode::taskList:
            filterTask = Filter_Task(path.section);
            if (path.section == 1) {
                cell->filterName->setText(fromHistoryView ? FilterModel::historyTitles().value(row) : statusTitle(row));
                // An index past the end gives a null entry, which shows as count 0 and no
                // checkmark.
                const auto entry = statusArray.value(row);
                cell->filterNumber->show();
                cell->filterNumber->setText(QString::number(entry ? entry->count.value_or(0) : 0));
                chosen = locallySelected(entry);
            } else if (path.section == 2) {
                cell->filterName->setText(sortingRowTitle(row));
                chosen = locallySelected(session.sortingDictionary.value(row));
            } else if (path.section == 3) {
                const auto entry = session.templateDictionary.value(row);
                cell->filterName->setText(entry ? entry->title : QString());
                chosen = locallySelected(entry);
            }
            break;
        }
    }
    if (chosen) {
        // A chosen wallet row keeps the light font and is marked by the checkmark alone. In the
        // other modes a chosen row also turns semi-bold.
        const bool bold = *chosen && !walletRow;
        cell->filterName->setFont(kit::Fonts::font(bold ? QStringLiteral("Montserrat-SemiBold") : QStringLiteral("Montserrat-Light"),
                                                   constants::scaledToScreenWidth(16)));
        cell->filterCellIcon->setVisible(*chosen);
    }
    return cell;
}

double FilterViewController::heightForRow(kit::TableView &, const kit::IndexPath &)
{
    return constants::scaledToScreenWidth(rowDesignHeight);
}

// Decides whether a header shows its clear button. It reads the edits and not the applied choices,
// so the button follows each tap before anything is applied.
bool FilterViewController::sectionHoldsChoice(int section) const
{
    Singleton &session = Singleton::shared();
    switch (mode()) {
    case Mode::pool:
        return std::any_of(sortingTypeValuesBeforeApplied.cbegin(), sortingTypeValuesBeforeApplied.cend(),
                           [](bool f) { return f; });
    case Mode::wallet: {
        const auto &flags = section == 1 ? walletDict : transactionDict;
        // For section 0 the line above picks the transaction map, so the section test has to come
        // first to keep the keyword section from reporting that map's choice.
        return (section == 1 || section == 2) &&
               std::any_of(flags.cbegin(), flags.cend(), [](bool f) { return f; });
    }
    case Mode::taskList:
        if (section == 1)
            return anyLocallySelected(fromHistoryView ? session.filterStatusArrayOfHistory : session.filterStatusArray);
        if (section == 2)
            return anyLocallySelected(session.sortingDictionary);
        if (section == 3)
            return anyLocallySelected(session.templateDictionary);
        return false;
    }
    return false;
}

QString FilterViewController::sectionTitle(int section) const
{
    switch (mode()) {
    case Mode::wallet: return filterAgentWalletBy.value(section);
    case Mode::pool: return filterAvailableTaskBy.value(section);
    case Mode::taskList: return filterTaskBy.value(section);
    }
    return {};
}

// Builds a new header on each call. The first section gets the keyword field, except in pool mode,
// where section 0 is already the sort section.
QWidget *FilterViewController::viewForHeader(kit::TableView &, int section)
{
    Singleton &session = Singleton::shared();
    if (section == 0 && mode() != Mode::pool) {
        auto *header = kit::Nib::loadFirst<KeyWordSectionHeader>(QStringLiteral("KeyWordSectionHeader"));
        if (!header)
            return nullptr;
        // Tag 0 makes shouldReceiveTouch refuse touches on the keyword header, so tapping around
        // the field does not close the sheet.
        setTag(header, 0);
        header->delegate = this;
        header->fromAgentWallet = mode() == Mode::wallet;
        header->keywordTextField->setText(header->fromAgentWallet ? session.searchedTextForWallet : session.searchedText);
        return header;
    }
    auto *header = kit::Nib::loadFirst<FilterSectionHeader>(QStringLiteral("FilterSectionHeader"));
    if (!header)
        return nullptr;
    // A reload brings a fresh header, so the marker starts folded and is then animated to the
    // section's state.
    header->setMarkerTurned(false);
    const bool expanded = isSectionExpanded(section);
    QPointer<FilterSectionHeader> guard(header);
    kit::animate(0.5, [guard, expanded] {
        if (guard)
            guard->setMarkerTurned(expanded);
    });
    header->clearButton->setVisible(sectionHoldsChoice(section));
    if (mode() == Mode::taskList && section == int(Filter_Task::TEMPLATE)) {
        if (isTemplateHitInProgress)
            header->activityIndicator->startAnimating();
        else
            header->activityIndicator->stopAnimating();
    }
    header->filterHeaderLabel->setText(sectionTitle(section));
    // The tag carries the section number to the tap handler. Section 2 is tagged
    // filter_section_tag + 2, and the remainder on dividing by filter_section_tag gives 2 again.
    setTag(header, filter_section_tag + section);
    // Both actions reload the section, which rebuilds this header: they run once the touch is over.
    QPointer<FilterViewController> self(this);
    new kit::TapGestureRecognizer(header, [self, guard](kit::GestureRecognizer &g) {
        if (g.state() != kit::GestureRecognizer::State::ended || !self || !guard || !self->shouldReceiveTouch(guard))
            return;
        const int tapped = guard->property(tagProperty).toInt() % filter_section_tag;
        kit::Dispatch::main([self, tapped] {
            if (self)
                self->headerSelected(tapped);
        });
    });
    header->clearButton->setProperty(tagProperty, section);
    connect(header->clearButton, &QPushButton::clicked, this, [self, section] {
        kit::Dispatch::main([self, section] {
            if (self)
                self->clearSelection(section);
        });
    });
    return header;
}

// A height of 0 hides the sort header when no fleet details are loaded or the fleet sorts by
// default. The section itself remains, so the template section keeps its number 3.
double FilterViewController::heightForHeader(kit::TableView &, int section)
{
    if (mode() == Mode::taskList && section == int(Filter_Task::SORTING)) {
        const auto fleet = Singleton::shared().fleetDetails.load();
        if (!fleet || fleet->isDefaultSorted)
            return 0;
    }
    return constants::scaledToScreenWidth(headerDesignHeight);
}

// Null when the table is gone, the section has no header view or the header is the keyword one.
// refreshClearButton does nothing in those cases.
FilterSectionHeader *FilterViewController::headerOf(int section) const
{
    return filterTable ? qobject_cast<FilterSectionHeader *>(filterTable->headerView(section)) : nullptr;
}

void FilterViewController::refreshClearButton(int section)
{
    if (FilterSectionHeader *header = headerOf(section))
        header->clearButton->setVisible(sectionHoldsChoice(section));
}

// ---- selection ----

void FilterViewController::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    if (isViewLoaded())
        if (QWidget *focused = view()->focusWidget())
            focused->clearFocus();
    switch (mode()) {
    case Mode::taskList: selectTaskListRow(path); break;
    case Mode::wallet: selectWalletRow(path); break;
    case Mode::pool:
        if (path.section == 0)
            selectPoolRow(path.row);
        break;
    }
}

// Flips one entry, then refreshes the clear button, the apply button and the row. The refreshes
// read the flags, so they have to come after the flip. The tap is logged first, with an empty
// title if the row has no entry.
void FilterViewController::selectTaskListRow(const kit::IndexPath &path)
{
    Singleton &session = Singleton::shared();
    const int row = path.row;
    auto flip = [](const std::shared_ptr<FilterStatus> &entry) {
        entry->isLocallySelected = !entry->isLocallySelected.value_or(false);
    };
    auto titleOf = [](const std::shared_ptr<FilterStatus> &entry) { return entry ? entry->title : QString(); };
    switch (path.section) {
    case 1: {
        filterTask = Filter_Task::STATUS;
        const auto entry = statusArray.value(row);
        const QString event = QStringLiteral("filter_by_status_status_option");
        logBoth(event, {{event, titleOf(entry)}});
        if (entry)
            flip(entry);
        break;
    }
    case 2: {
        filterTask = Filter_Task::SORTING;
        const QString event = QStringLiteral("filter_by_status_sorting_option");
        logBoth(event, {{event, titleOf(session.sortingDictionary.value(row))}});
        selectSortingRow(row);
        refreshClearButton(2);
        // Choosing one sort option switches off the others, so the whole section is redrawn. That
        // is why the single-row reload at the end leaves section 2 out.
        if (filterTable)
            filterTable->reloadSections({2});
        break;
    }
    case 3: {
        filterTask = Filter_Task::TEMPLATE;
        const auto entry = session.templateDictionary.value(row);
        const QString event = QStringLiteral("filter_by_status_template_option");
        logBoth(event, {{event, titleOf(entry)}});
        if (entry)
            flip(entry);
        break;
    }
    default:
        return;
    }
    refreshClearButton(path.section);
    updateApplyButton();
    // The row is checked against the table's present count, because reloading a row it no longer
    // has would be out of range.
    if (filterTable && path.section != 2 && path.row < filterTable->numberOfRows(path.section))
        filterTable->reloadRows({path});
}

// At most one sort option is chosen; tapping the chosen one leaves none. Every change here is an
// edit: the applied Pool Task choice and the two pool flags come back when the sheet closes
// without applying.
void FilterViewController::selectSortingRow(int row)
{
    Singleton &session = Singleton::shared();
    const auto &list = session.sortingDictionary;
    const auto e0 = list.value(0), e1 = list.value(1), e2 = list.value(2);
    auto set = [](const std::shared_ptr<FilterStatus> &entry, bool value) {
        if (entry)
            entry->isLocallySelected = value;
    };
    // The third entry is touched only when the pool option is on offer and the list really has
    // three entries.
    auto dropPool = [&] {
        if (session.isShowPoolTaskSortOption && list.size() == 3)
            set(e2, false);
    };
    switch (row) {
    // With time chosen, a tap on row 1 sets distance and clears time; a second tap on row 1 clears
    // distance, and no sort is left.
    case 0:
        if (locallySelected(e0)) {
            set(e0, false);
        } else {
            set(e0, true);
            set(e1, false);
            dropPool();
        }
        break;
    case 1:
        if (locallySelected(e1)) {
            set(e1, false);
        } else {
            set(e1, true);
            set(e0, false);
            dropPool();
        }
        break;
    case 2:
        if (locallySelected(e2)) {
            set(e2, false);
            session.isSelectPoolTask = false;
        } else {
            session.isclearFilter = false;
            session.isSelectPoolTask = true;
            set(e2, true);
            set(e0, false);
            set(e1, false);
        }
        break;
    default:
        break;
    }
}

// At most one wallet type and one transaction type are chosen. With credit on, tapping wallet
// clears the map and sets wallet; tapping wallet again sets it to false. The old value has to be
// read before the reset, or a second tap could not switch the choice off.
void FilterViewController::selectWalletRow(const kit::IndexPath &path)
{
    const int row = path.row;
    if (path.section == 1 && row < walletType.size()) {
        filterAgentWallet = FilterAgentWallet::walletType;
        const QString key = walletKey(walletType[row]);
        if (walletDict.value(key, false)) {
            walletDict[key] = false;
        } else {
            resetWalletDict();
            walletDict[key] = true;
        }
    } else if (path.section == 2 && row < transactionType.size()) {
        filterAgentWallet = FilterAgentWallet::transactionType;
        const QString key = transactionKey(transactionType[row]);
        if (transactionDict.value(key, false)) {
            transactionDict[key] = false;
        } else {
            resetTransactionDict();
            transactionDict[key] = true;
        }
    } else {
        return;
    }
    refreshClearButton(path.section);
    if (filterTable)
        filterTable->reloadSections({path.section});
    updateApplyButton();
}

// The pool row has no rule of its own: it is only redrawn.
void FilterViewController::selectPoolRow(int row)
{
    const SortingType type = sortingType.value(row, SortingType::pool);
    if (type == SortingType::time) {
        const bool was = flagAt(sortingTypeValuesBeforeApplied, 0);
        setFlag(sortingTypeValuesBeforeApplied, 0, !was);
        if (!was)
            setFlag(sortingTypeValuesBeforeApplied, 1, false);
    } else if (type == SortingType::distance) {
        const bool was = flagAt(sortingTypeValuesBeforeApplied, 1);
        setFlag(sortingTypeValuesBeforeApplied, 1, !was);
        if (!was)
            setFlag(sortingTypeValuesBeforeApplied, 0, false);
    }
    updateApplyButton();
    refreshClearButton(0);
    if (filterTable)
        filterTable->reloadSections({0});
}

// Folds or unfolds one section. The flag is flipped before the reload, because numberOfRows and
// the new header both read it.
void FilterViewController::headerSelected(int section)
{
    if (isViewLoaded())
        if (QWidget *focused = view()->focusWidget())
            focused->clearFocus();
    switch (mode()) {
    case Mode::pool:
        sortingSelected = !sortingSelected;
        break;
    case Mode::wallet:
        if (section == 1)
            walletTypeSelected = !walletTypeSelected;
        else if (section == 2)
            transactionTypeSelected = !transactionTypeSelected;
        break;
    case Mode::taskList:
        if (section == 1) {
            statusSelected = !statusSelected;
        } else if (section == 2) {
            sortingSelected = !sortingSelected;
        } else {
            // A tap on the template header is ignored while the names are being fetched. With no
            // names a message takes the place of an empty unfolded section.
            if (isTemplateHitInProgress)
                return;
            if (templateArray.isEmpty()) {
                Singleton::shared().showErrorMessage(noTemplateFoundText(), ERROR_TYPE::error);
                return;
            }
            templateSelected = !templateSelected;
        }
        break;
    }
    if (filterTable)
        filterTable->reloadSections({section});
}

// Clears the working choices of one section and leaves the applied ones. The apply button is
// therefore offered afterwards if a choice had been applied there.
void FilterViewController::clearSelection(int section)
{
    logBoth(QStringLiteral("task_list_filter_by_clear_button"));
    Singleton &session = Singleton::shared();
    auto unchoose = [](const FilterStatus::List &list) {
        for (const auto &entry : list)
            if (entry)
                entry->isLocallySelected = false;
    };
    switch (mode()) {
    case Mode::pool:
        if (section == 0)
            for (bool &flag : sortingTypeValuesBeforeApplied)
                flag = false;
        break;
    case Mode::wallet:
        if (section == 1)
            resetWalletDict();
        else if (section == 2)
            resetTransactionDict();
        break;
    case Mode::taskList:
        if (section == 1) {
            unchoose(statusArray);
        } else if (section == 2) {
            unchoose(session.sortingDictionary);
            // Written to the session at once, like the other pool flag. The copy in
            // m_appliedPoolFlags brings it back if the sheet closes without applying.
            session.isclearFilter = true;
        } else if (section == 3) {
            unchoose(session.templateDictionary);
        }
        break;
    }
    if (filterTable && section >= 0 && section < filterTable->numberOfSections())
        filterTable->reloadSections({section});
    updateApplyButton();
}

// Sets the values to false but keeps the keys. walletFilterChanged goes through the keys of this
// map, so removing them would hide a cleared choice from it.
void FilterViewController::resetWalletDict()
{
    for (bool &flag : walletDict)
        flag = false;
}

void FilterViewController::resetTransactionDict()
{
    for (bool &flag : transactionDict)
        flag = false;
}

// ---- the apply button ----

bool FilterViewController::walletFilterChanged() const
{
    const auto &applied = Singleton::shared().walletDict;
    for (auto it = walletDict.cbegin(); it != walletDict.cend(); ++it)
        if (!applied.contains(it.key()) || applied.value(it.key()) != it.value())
            return true;
    return false;
}

bool FilterViewController::transactionFilterChanged() const
{
    const auto &applied = Singleton::shared().transactionDict;
    for (auto it = transactionDict.cbegin(); it != transactionDict.cend(); ++it)
        if (!applied.contains(it.key()) || applied.value(it.key()) != it.value())
            return true;
    return false;
}

// Compares edits with applied choices instead of noting that something was tapped, so undoing an
// edit by hand hides the button again. It has to run after each change of the working state.
void FilterViewController::updateApplyButton()
{
    Singleton &session = Singleton::shared();
    bool changed = false;
    switch (mode()) {
    case Mode::pool: {
        // Goes up to the longer list, with missing flags read as false. Thus true, false against
        // an empty list is a change, while false, false against an empty list is not.
        const qsizetype n = std::max(session.sortingTypeValuesAfterApplied.size(), sortingTypeValuesBeforeApplied.size());
        for (qsizetype i = 0; i < n && !changed; ++i)
            changed = flagAt(sortingTypeValuesBeforeApplied, i) != flagAt(session.sortingTypeValuesAfterApplied, i);
        break;
    }
    case Mode::wallet:
        changed = transactionFilterChanged() || walletFilterChanged() ||
                  session.searchedTextForWallet != previousSearchedText;
        break;
    case Mode::taskList:
        changed = anyEdited(fromHistoryView ? session.filterStatusArrayOfHistory : session.filterStatusArray) ||
                  anyEdited(session.templateDictionary) || anyEdited(session.sortingDictionary) ||
                  session.searchedText != previousSearchedText;
        break;
    }
    if (changed)
        showApplyButton();
    else
        hideApplyButton(true);
}

// Room for the button is made first by shortening the table; then the button slides up from its
// translated place.
void FilterViewController::showApplyButton()
{
    bottomConstraint = applyButtonHeight;
    layoutContent();
    applyButton->show();
    QPointer<QPushButton> button = applyButton.data();
    kit::animate(0.5, [button] {
        if (button)
            kit::View::setTranslation(button, {0, 0});
    });
}

// Gives the space back to the table and moves the button down by its own height plus the bottom
// safe area, so that no strip of it stays in view. The button is moved and not hidden, so its
// translation is what tells the two states apart.
void FilterViewController::hideApplyButton(bool animated)
{
    bottomConstraint = 0;
    layoutContent();
    QPointer<QPushButton> button = applyButton.data();
    const double away = applyButton->height() + (view()->window() && kit::Window::keyWindow()
                                                      ? kit::Window::keyWindow()->safeAreaInsets().bottom()
                                                      : 0);
    auto move = [button, away] {
        if (button)
            kit::View::setTranslation(button, {0, away});
    };
    if (animated)
        kit::animate(0.5, move);
    else
        move();
}

// Being visible is not enough, because hideApplyButton leaves the widget visible and merely moves
// it. The button counts as shown only when its vertical translation is back at 0.
bool FilterViewController::isApplyButtonShown() const
{
    return applyButton && applyButton->isVisible() && kit::View::translation(applyButton).y() == 0;
}

// ---- applying and closing ----

void FilterViewController::applyAction()
{
    applyFilter();
}

// Makes the edits the applied choices, each mode in its own way. In all modes the session is
// updated before the screen is told, so the screen reads the new values.
void FilterViewController::applyFilter()
{
    Singleton &session = Singleton::shared();
    switch (mode()) {
    case Mode::pool: {
        session.sortingTypeValuesAfterApplied = sortingTypeValuesBeforeApplied;
        closeFilter();
        // The cast gives null if the screen has gone or does not implement FilterForAvailableTask;
        // the flags are then stored without a refresh.
        if (auto *screen = dynamic_cast<FilterForAvailableTask *>(filterForAvailableTask.data())) {
            screen->updateFilterIcon();
            screen->applySorting();
        }
        return;
    }
    case Mode::wallet: {
        // Has to be worked out before the two maps are stored. Afterwards the working and applied
        // maps are equal, and the result would be true whatever had been changed.
        session.onlySearchFromWalletId = !transactionFilterChanged() && !walletFilterChanged();
        session.walletDict = walletDict;
        session.transactionDict = transactionDict;
        // Turns the map into a single type: the first one set to true in the order of the rows, or
        // none.
        session.walletType = WalletType::none;
        for (WalletType type : walletType) {
            if (walletDict.value(walletKey(type), false)) {
                session.walletType = type;
                break;
            }
        }
        session.transactionType = TransactionType::none;
        for (TransactionType type : transactionType) {
            if (transactionDict.value(transactionKey(type), false)) {
                session.transactionType = type;
                break;
            }
        }
        // Makes the new text the one to return to. A close or background tap during the closing
        // animation still writes previousSearchedText to the session, and would otherwise bring
        // the old text back.
        previousSearchedText = session.searchedTextForWallet;
        session.isFilterOfAgentWalletApplied = session.transactionType != TransactionType::none ||
                                               session.walletType != WalletType::none ||
                                               !session.searchedTextForWallet.isEmpty();
        kit::NotificationCenter::defaultCenter().post(notificationName::filterForAgentWallet);
        closeFilter();
        return;
    }
    case Mode::taskList:
        break;
    }
    previousSearchedText = session.searchedText;
    logBoth(QStringLiteral("task_list_filter_by_apply_filter"));
    // Copies the local flags to the applied ones, with the loop below doing the same for templates
    // and sorting. Without this, sendBackAndDismiss would overwrite the new edits with the old
    // choices.
    model.applyLocalSelection(fromHistoryView);
    for (const auto *list : {&session.templateDictionary, &session.sortingDictionary})
        for (const auto &entry : *list)
            if (entry)
                entry->isSelected = entry->isLocallySelected;
    // Moved without animation, since the whole sheet is about to slide away.
    hideApplyButton(false);
    if (fromHistoryView)
        model.saveHistoryFilters();
    else
        model.saveStatusFilters();
    model.saveSortingFilters();
    model.saveTemplates(templateArray);
    kit::UserDefaults::standard().setString(keys::searchTextForFilter, session.searchedText);
    // Replaces the copy taken when the view loaded. sendBackAndDismiss writes this pair to the
    // session after applying too, so an old copy would undo the pool choice just applied.
    m_appliedPoolFlags = {session.isSelectPoolTask, session.isclearFilter};
    kit::NotificationCenter::defaultCenter().post(notificationName::filterData);
    closeFilter();
}

void FilterViewController::closeButtonAction()
{
    restorePreviousSelection();
}

// Undoes what is not covered by sendBackAndDismiss: the pool flags and the search text. Wallet
// edits need nothing, since they exist only in the sheet's own maps.
void FilterViewController::restorePreviousSelection()
{
    Singleton &session = Singleton::shared();
    if (mode() == Mode::pool)
        sortingTypeValuesBeforeApplied = session.sortingTypeValuesAfterApplied;
    else if (mode() == Mode::wallet)
        session.searchedTextForWallet = previousSearchedText;
    else
        session.searchedText = previousSearchedText;
    closeFilter();
}

void FilterViewController::backgroundTapAction()
{
    Singleton &session = Singleton::shared();
    if (mode() == Mode::wallet)
        session.searchedTextForWallet = previousSearchedText;
    else
        session.searchedText = previousSearchedText;
    closeFilter();
}

// Slides the table and top bar up and dismisses the sheet when that is done. The m_closing flag
// lets this happen once, so a second tap during the 0.35 seconds starts no second animation or
// dismissal.
void FilterViewController::closeFilter()
{
    if (m_closing)
        return;
    m_closing = true;
    Singleton &session = Singleton::shared();
    // Puts the list the sheet worked on back into the session, so that the flags restored after
    // the animation belong to the entries shown here.
    if (mode() == Mode::taskList)
        (fromHistoryView ? session.filterStatusArrayOfHistory : session.filterStatusArray) = statusArray;
    const double away = -constants::screenBounds().height();
    QPointer<QWidget> table = filterTable.data();
    QPointer<QWidget> top = topView.data();
    QPointer<FilterViewController> self(this);
    kit::animate(
        0.35,
        [table, top, away] {
            if (table)
                kit::View::setTranslation(table, {0, away});
            if (top)
                kit::View::setTranslation(top, {0, away});
        },
        [self](bool) {
            if (self)
                self->sendBackAndDismiss();
        });
}

// After applying, these find the edits already equal to the applied choices.
void FilterViewController::sendBackAndDismiss()
{
    Singleton &session = Singleton::shared();
    // Resets the status edits to the applied choices; the loop does the same for templates and
    // sorting. As these entries belong to the session, dropped edits would otherwise show up the
    // next time the sheet opens.
    model.restoreLocalSelection(fromHistoryView);
    for (const auto *list : {&session.templateDictionary, &session.sortingDictionary})
        for (const auto &entry : *list)
            if (entry)
                entry->isLocallySelected = entry->isSelected;
    // Filled in task list mode only. In the other modes it is empty and the session's pool flags
    // stay as they are.
    if (m_appliedPoolFlags) {
        session.isSelectPoolTask = m_appliedPoolFlags->first;
        session.isclearFilter = m_appliedPoolFlags->second;
    }
    dismissItself(false);
}

// ---- keyboard ----

void FilterViewController::keyboardWillShow(const kit::Notification &notification)
{
    const QVariant frame = notification.userInfo.value(kit::Keyboard::frameEndKey);
    const QVariant duration = notification.userInfo.value(kit::Keyboard::durationKey);
    if (!frame.isValid() || !duration.isValid())
        return;
    bottomConstraint = frame.toRectF().height();
    QPointer<FilterViewController> self(this);
    kit::animate(duration.toDouble(), [self] {
        if (self)
            self->layoutContent();
    });
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(false);
}

void FilterViewController::keyboardWillHide(const kit::Notification &notification)
{
    const QVariant duration = notification.userInfo.value(kit::Keyboard::durationKey);
    if (!duration.isValid())
        return;
    // The keyboard's height took the place of the button's, so the right value has to be found
    // again: 0 if the button is parked away, its height if it is up. The button may have changed
    // state while the keyboard was open, so the translation is read now.
    bottomConstraint = kit::View::translation(applyButton).y() != 0 ? 0 : applyButtonHeight;
    QPointer<FilterViewController> self(this);
    kit::animate(duration.toDouble(), [self] {
        if (self)
            self->layoutContent();
    });
    // The error message is moved only if one is on screen, and with the opposite argument to the
    // one used when the keyboard appears.
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(true);
}

} // namespace drovel
