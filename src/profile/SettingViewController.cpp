/*
 * Fills the settings table with its vehicle, notification and advanced sections, and turns taps
 * and switch flips into stored settings, log events or a sheet to choose from. viewDidLoad sets
 * the margins, adds the bar, asks the platform for the languages and then connects the table. The
 * table gets its rows through configureCell, which reads the current values afresh, while taps go
 * through selectRow. Switches write straight to the user defaults. A good language reply replaces
 * languagesArray and reloads the table, so the language row can change after the screen appears.
 */
#include "profile/SettingViewController.h"

#include "location/ScreenNavigationBar.h"

#include "net/ActionAnswer.h"
#include "profile/SettingLanguages.h"
#include "profile/SettingViewCell.h"
#include "util/VehicleTypes.h"

#include "net/APIPaths.h"
#include "net/NetworkingHelper.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/MapStyle.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/HttpMethods.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/ReplyKeys.h"
#include "util/Texts.h"
#include "util/ViewExtensions.h"
#include "widgets/CopyableLabel.h"

#include "kit/ui/ActivityIndicatorView.h"
#include "kit/core/Analytics.h"
#include "kit/core/Bundle.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/Storyboard.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/View.h"

#include <QJsonArray>
#include <QLabel>
#include <QLoggingCategory>
#include <QSignalBlocker>

namespace drovel {

Q_LOGGING_CATEGORY(lcSettings, "drovel.profile.settings")

namespace {

// Both services hear the same event; the crash reporter first, as the screen logs it.
void logBoth(const QString &name, const QVariantMap &parameters)
{
    kit::CrashReports::logCustomEvent(name, parameters);
    kit::Analytics::logEvent(name, parameters);
}

// A Boolean setting as a switch shows it: off, and stored off, when absent or of another kind.
bool storedSwitchState(const QString &key)
{
    auto &defaults = kit::UserDefaults::standard();
    if (defaults.kind(key) == kit::UserDefaults::Kind::Boolean)
        return defaults.boolValue(key);
    defaults.setBool(key, false);
    return false;
}

// Keeps "nothing stored" apart from a stored 0, and counts a value of another kind as nothing
// stored, so the caller can write its default.
std::optional<qint64> storedInteger(const QString &key)
{
    auto &defaults = kit::UserDefaults::standard();
    if (defaults.kind(key) != kit::UserDefaults::Kind::Integer)
        return std::nullopt;
    return defaults.integer(key);
}

} // namespace

SettingViewController::SettingViewController(QObject *parent)
    : kit::ViewController(parent), accessToken(Singleton::shared().getAccessToken())
{
    // A title's position is the section number that is later cast to SETTING_SECTION, so this
    // order must match the enum's values.
    sectionArray = {vehicleCapsText(), notificationText(), advancedText()};
    vehicleRowArray = {footText()};
    notificationRowArray = {notificationsToneText(), vibrationsText()};
    // configureAdvancedRow and selectRow address these rows by number: 0 language, 1 navigation, 2
    // traffic, 3 power saving, 4 map style, 5 rights. Moving an entry means changing both switch
    // statements.
    advancedRowArray = {languageText(),        navigationText(), showTrafficText(),
                        powerSavingModeText(), mapStyleText(),   exerciseYourRightsText()};
    sectionHeaderHeight = constants::scaledToScreenWidth(35);
    vehicleList = VehicleTypes::vehicleList();
    vehicleIconArray = VehicleTypes::vehicleIconArray();
    // Holds until the language reply arrives; applyLanguagesResponse then replaces it.
    errorMessageForLanguage = gettingLanguagesText();
}

SettingViewController::~SettingViewController()
{
    // Ends this object's registrations, so that no notification is delivered to a destroyed
    // controller.
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

QWidget *SettingViewController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(view, QColor(0, 0, 0));
    bgView = new QWidget(view);
    kit::View::setBackgroundColor(bgView, Qt::white);
    // The table is a child of the white panel, so layoutContent can give it the panel's own rect
    // and it moves along with the panel.
    tabelView = new kit::TableView(bgView);
    kit::View::setBackgroundColor(tabelView, Qt::white);
    kit::View::setBackgroundColor(tabelView->contentView(), Qt::white);
    return view;
}

void SettingViewController::viewDidLoad()
{
    // Comes first because layoutContent, at the end, works from the margins chosen here.
    adjustLayoutForDevice();
    setUpNavigationBar();
    NetworkingHelper::shared().sendRequest(
        api::getLanguages, QJsonObject{{QStringLiteral("offering"), 1}}, http::get,
        [this](bool success, const QJsonObject &reply) { onGetLanguagesResponse(success, reply); }, this);
    // The data source, the delegate and the cell type must all be in place before
    // addVersionFooter, which reloads the table.
    tabelView->setDataSource(this);
    tabelView->setDelegate(this);
    tabelView->registerCell(SettingViewCell::nibName,
                            [] { return kit::Nib::loadFirst<SettingViewCell>(SettingViewCell::nibName); });
    addVersionFooter();
    layoutContent();
}

void SettingViewController::viewWillAppear(bool)
{
    // The desktop has no status bar to restyle.
    kit::View::setCornerRadius(bgView, 15);
}

void SettingViewController::adjustLayoutForDevice()
{
    const bool pad = kit::Device::isPad();
    bgViewTrailing = pad ? 72 : defaultLeadingAndTrailingForBgView;
    bgViewLeading = pad ? 72 : defaultLeadingAndTrailingForBgView;
    bgViewTop = pad ? 80 : defaultTopForBgView;
}

void SettingViewController::layoutContent()
{
    QWidget *v = view();
    const double barHeight = constants::navigationBarHeight();
    if (navigation)
        navigation->setGeometry(0, 0, v->width(), int(barHeight));
    // The top inset counts below the status area, as the bar's own height does.
    const int top = int(barHeight + bgViewTop - defaultTopForBgView + 10);
    // On a phone bgViewTop is the default, so the panel starts 10 below the bar; on a pad the
    // larger top pushes it further down. The max calls keep a view smaller than its margins from
    // producing a negative size.
    bgView->setGeometry(int(bgViewLeading), top, std::max(0, int(v->width() - bgViewLeading - bgViewTrailing)),
                        std::max(0, v->height() - top));
    tabelView->setGeometry(bgView->rect());
}

void SettingViewController::setUpNavigationBar()
{
    navigation = addScreenNavigationBar(this, this, settingsCapsText(), constants::navigationBarHeight());
    styleMapScreenBar(navigation, Qt::white, 14, QStringLiteral("back_btn"));
}

void SettingViewController::backAction()
{
    kit::Analytics::logEvent(QStringLiteral("action_settings_back"));
    if (auto *stack = navigationController())
        stack->popViewController(true);
}

void SettingViewController::addVersionFooter()
{
    // The framework's own version, not the host's.
    versionFooterText.reset();
    const auto bundle = frameworkBundle();
    const QString version = bundle ? bundle->infoValue(QStringLiteral("CFBundleShortVersionString")).toString() : QString();
    // Without a bundle or a version the text stays unset, and the footer methods then answer with
    // an empty view and a height of 0.
    if (!version.isEmpty())
        versionFooterText = versionText() + QLatin1Char(' ') + version;
    // The footer's height depends on whether there is a text, so the table has to ask for it
    // again.
    if (tabelView)
        tabelView->reloadData();
}

QWidget *SettingViewController::viewForFooter(kit::TableView &, int section)
{
    // The version belongs under the last section alone. heightForFooter makes the same test, and
    // the two must stay in step.
    if (section != int(sectionArray.size()) - 1)
        return nullptr;
    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("versionFooter"));
    if (!versionFooterText) {
        footer->resize(0, 0);
        return footer;
    }
    const double width = constants::screenBounds().width() - (kit::Device::isPad() ? 100 : 10);
    footer->resize(int(width), int(heightOfFooter));
    auto *label = new QLabel(*versionFooterText, footer);
    label->setGeometry(int(width - constants::scaledToScreenWidth(140) - 20), 0, 100, int(heightOfFooter));
    label->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.5);"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    return footer;
}

double SettingViewController::heightForFooter(kit::TableView &, int section)
{
    if (section != int(sectionArray.size()) - 1)
        return 0;
    return versionFooterText ? heightOfFooter : 0;
}

int SettingViewController::numberOfSections(kit::TableView &)
{
    return int(sectionArray.size());
}

int SettingViewController::numberOfRows(kit::TableView &, int section)
{
    // Rejects numbers outside the enum before the cast below, taking advanced as the highest
    // value.
    if (section < 0 || section > int(SETTING_SECTION::advanced))
        return 0;
    // sectionType is overwritten here, in configureCell and in selectRow, so it holds whichever
    // section was asked about last. Rely on it only right after setting it.
    sectionType = SETTING_SECTION(section);
    switch (*sectionType) {
    case SETTING_SECTION::vehicle:
        return int(vehicleRowArray.size());
    case SETTING_SECTION::notification:
        return int(notificationRowArray.size());
    case SETTING_SECTION::advanced:
        return int(advancedRowArray.size());
    }
    return 0;
}

QWidget *SettingViewController::viewForHeader(kit::TableView &, int section)
{
    return makeSectionHeader(section);
}

double SettingViewController::heightForHeader(kit::TableView &, int)
{
    return sectionHeaderHeight;
}

QWidget *SettingViewController::makeSectionHeader(int section)
{
    const int width = tabelView ? tabelView->width() : int(constants::screenBounds().width());
    const int height = int(sectionHeaderHeight);
    auto *header = new QWidget;
    header->resize(width, height);
    kit::View::setBackgroundColor(header, QColor(250, 250, 250));
    auto *label = new QLabel(sectionArray.value(section), header);
    label->setGeometry(20, 0, width, height);
    label->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(12)));
    label->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 0.5);"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addCharacterSpacing(label, 1.8);
    // Hairlines along the top and bottom edges: with a height of 35 they lie at y 0 and y 34.
    for (const int y : {0, height - 1}) {
        auto *line = new QWidget(header);
        line->setGeometry(0, y, width, 1);
        kit::View::setBackgroundColor(line, QColor(0, 0, 0, 13));
    }
    return header;
}

QWidget *SettingViewController::cellForRow(kit::TableView &, const kit::IndexPath &path)
{
    return configureCell(path);
}

QWidget *SettingViewController::configureCell(const kit::IndexPath &path)
{
    auto *cell = qobject_cast<SettingViewCell *>(tabelView->dequeueReusableCell(SettingViewCell::nibName, path));
    // A failed dequeue returns null, and a section outside the enum returns the cell without
    // filling it.
    if (!cell || path.section < 0 || path.section > int(SETTING_SECTION::advanced))
        return cell;
    sectionType = SETTING_SECTION(path.section);
    // A reused cell may have served any other row. The spinner, the vehicle row's arrow and the
    // disabled switch of the map style and rights rows would carry over if they were not reset
    // before the row is filled.
    cell->activityIndicator->stopAnimating();
    cell->activityIndicator->hide();
    cell->settingButton->setIcon(QIcon());
    cell->settingSwitch->setEnabled(true);
    switch (*sectionType) {
    case SETTING_SECTION::vehicle:
        configureVehicleRow(cell);
        break;
    case SETTING_SECTION::notification:
    case SETTING_SECTION::advanced:
        cell->cellLabelLeading.isActive = true;
        cell->iconLabelLeading.isActive = false;
        cell->settingLabel->setText((*sectionType == SETTING_SECTION::notification ? notificationRowArray
                                                                                    : advancedRowArray)
                                        .value(path.row));
        // The caption starts at the inset without an icon; a cell reused from the vehicle row
        // could still hold the wider one.
        cell->labelLeadingConstrint.constant = cell->labelLeadingValue;
        cell->icon->hide();
        if (*sectionType == SETTING_SECTION::notification)
            configureNotificationRow(cell, path.row);
        else
            configureAdvancedRow(cell, path.row);
        break;
    }
    // Comes last, because the layout reads the caption's distance and the button's text and icon,
    // which the row methods have just set.
    cell->updateLayout();
    return cell;
}

void SettingViewController::configureVehicleRow(SettingViewCell *cell)
{
    const auto &agent = Singleton::shared().fleetDetails;
    // Missing fleet details and a missing transport type both become an empty code. Whatever the
    // code, an index outside vehicleList leads to the prompt to choose a vehicle.
    const QString code = agent && agent->transportType ? *agent->transportType : QString();
    const int index = VehicleTypes::indexForTransportType(code);
    if (index < 0 || index >= vehicleList.size()) {
        cell->settingLabel->setText(chooseVehicleTypeText());
        cell->icon->hide();
        cell->iconLabelLeading = {0, false};
        cell->cellLabelLeading.isActive = true;
        cell->labelLeadingConstrint.constant = cell->labelLeadingValue;
    } else {
        cell->settingLabel->setText(vehicleList.at(index));
        // value() gives an empty image if the icon list is shorter than vehicleList, where at()
        // would fail.
        cell->icon->setImage(vehicleIconArray.value(index));
        cell->icon->show();
        cell->iconLabelLeading = {15, true};
        cell->cellLabelLeading.isActive = false;
        cell->labelLeadingConstrint.constant = cell->defaultLabelLeadingValue;
    }
    cell->settingButton->show();
    // Empty text together with an icon is what makes updateLayout narrow the button to the arrow.
    cell->settingButton->setText(QString());
    cell->settingButton->setIcon(QIcon(QPixmap::fromImage(bundleImage(QStringLiteral("down_arrow")))));
    cell->settingSwitch->hide();
}

void SettingViewController::configureNotificationRow(SettingViewCell *cell, int row)
{
    if (row == 1) {
        cell->settingButton->hide();
        cell->settingSwitch->show();
        // A reused switch may still be connected to another row's action, and setChecked would
        // then write that row's setting. The blocker lasts until the return, by which time the new
        // action has replaced the old one.
        const QSignalBlocker quiet(cell->settingSwitch);
        cell->settingSwitch->setChecked(storedSwitchState(keys::vibration));
        cell->setSwitchAction([this](bool on) { setVibration(on); });
        return;
    }
    if (row != 0)
        return;
    cell->settingSwitch->hide();
    const auto &agent = Singleton::shared().fleetDetails;
    // Anything but the short tone counts as long, including missing fleet details.
    // selectedRingtone follows the same choice: 0 for short, 1 for long.
    const bool isShort = agent && agent->notiTone == shortTone;
    cell->settingButton->setText(isShort ? shortToneText() : longText());
    selectedRingtone = isShort ? 0 : 1;
    // While a change is under way the spinner takes the button's place; the other branch brings
    // the button back on the next reload.
    if (isCellUpdating) {
        cell->activityIndicator->show();
        cell->activityIndicator->startAnimating();
        cell->settingButton->hide();
    } else {
        cell->activityIndicator->stopAnimating();
        cell->activityIndicator->hide();
        cell->settingButton->show();
    }
}

void SettingViewController::configureAdvancedRow(SettingViewCell *cell, int row)
{
    // A first setting of the visibility: a button for rows 0 and 1, a switch for the rest. Rows 4
    // and 5 override it in their own cases.
    const bool valueRow = row == 0 || row == 1;
    cell->settingButton->setVisible(valueRow);
    cell->settingSwitch->setVisible(!valueRow);
    auto &defaults = kit::UserDefaults::standard();
    switch (row) {
    case 0: {
        // This may insert English into languagesArray, so the index is valid even before the
        // platform's list has arrived. Drawing the row can therefore change the list.
        const int index = SettingLanguages::shownLanguageIndex(languagesArray, currentLanguageCode());
        cell->settingButton->setText(SettingLanguages::shownName(languagesArray.at(index)));
        break;
    }
    case 1: {
        const auto stored = storedInteger(keys::navigationMap);
        QString title = googleMapText();
        QString logged = QStringLiteral("Google");
        selectedNavigation = 0;
        // A missing or non-integer value is stored as 0 at once. After that 0 means Google, 1 Waze
        // and any other number Apple, so a stored 2 and a stored 7 both give selectedNavigation 2.
        if (!stored) {
            defaults.setInteger(keys::navigationMap, 0);
        } else if (*stored == 1) {
            title = wazeText();
            logged = QStringLiteral("Waze");
            selectedNavigation = 1;
        } else if (*stored != 0) {
            title = appleMapText();
            logged = QStringLiteral("Apple Map");
            selectedNavigation = 2;
        }
        const QString event = QStringLiteral("setting_navigation_selected");
        // Sent whenever the row is configured, so each reload that draws this row logs the current
        // choice again.
        kit::Analytics::logEvent(event, {{event, logged}});
        kit::CrashReports::logCustomEvent(event, {{event, logged}});
        cell->settingButton->setText(title);
        break;
    }
    case 2:
    case 3: {
        // Covers both switch rows: the stored state is shown silently, and later flips by the user
        // reach the action connected below.
        const QSignalBlocker quiet(cell->settingSwitch);
        if (row == 2) {
            cell->settingSwitch->setChecked(storedSwitchState(keys::trafficlayer));
            cell->setSwitchAction([this](bool on) { selectTrafficAction(on); });
        } else {
            cell->settingSwitch->setChecked(storedSwitchState(keys::batterysaver));
            cell->setSwitchAction([this](bool on) { selectPowerSavingMode(on); });
        }
        break;
    }
    case 4: {
        const std::optional<qint64> stored = mapStyleSetting();
        if (!stored)
            defaults.setInteger(keys::mapStyle, 0);
        // A missing style and a stored 0 both show the night view with selectedMapStyle 0; any
        // other number shows the day view with 1. The default is written above only when nothing
        // was stored.
        const bool light = stored && *stored != 0;
        selectedMapStyle = light ? 1 : 0;
        const QString title = light ? dayViewText() : nightViewText();
        const QString event = QStringLiteral("Hamburger_Settings_MapStyle_light/dark");
        kit::Analytics::logEvent(event, {{event, title}});
        kit::CrashReports::logCustomEvent(event, {{event, title}});
        cell->settingButton->setText(title);
        // This row shows its value in the button, so the visibility set at the top is reversed.
        // configureCell enables the switch again when the cell is reused.
        cell->settingButton->show();
        cell->settingSwitch->setEnabled(false);
        cell->settingSwitch->hide();
        break;
    }
    case 5:
        cell->settingButton->hide();
        cell->settingSwitch->setEnabled(false);
        cell->settingSwitch->hide();
        break;
    default:
        break;
    }
}

void SettingViewController::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    selectRow(path);
}

void SettingViewController::selectRow(const kit::IndexPath &path)
{
    selectedIndexPath = path;
    if (path.section < 0 || path.section > int(SETTING_SECTION::advanced))
        return;
    sectionType = SETTING_SECTION(path.section);
    switch (*sectionType) {
    case SETTING_SECTION::vehicle: {
        kit::ViewController *chooser =
            kit::Storyboard(storyboardName).instantiateViewController(vehicleChooserIdentifier);
        if (!chooser) {
            qCInfo(lcSettings) << "the vehicle chooser is not available; the vehicle row opens nothing";
            return;
        }
        // The delegate travels as a property holding a plain QObject pointer, so this code needs
        // no knowledge of the chooser's type. It is set before present so that the chooser has it
        // when it appears.
        chooser->setProperty("delegate", QVariant::fromValue<QObject *>(this));
        chooser->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
        present(chooser, false);
        return;
    }
    case SETTING_SECTION::notification:
        // The vibration row is worked by its switch, so a tap elsewhere on that row does nothing.
        if (path.row == 0)
            showRingtoneDropDown();
        return;
    case SETTING_SECTION::advanced:
        break;
    }
    const QVariantMap enabled{{QStringLiteral("Status"), QStringLiteral("Enable")}};
    // Only the advanced section gets this far. Rows 2 and 3 end in the default case because their
    // switches do the work.
    switch (path.row) {
    case 0:
        if (!languagesArray.isEmpty())
            showLanguageDropDown();
        else
            Singleton::shared().showErrorMessage(errorMessageForLanguage, ERROR_TYPE::error);
        return;
    case 1:
        logBoth(QStringLiteral("notification_vibration_selected"), enabled);
        showNavigationDropDown();
        return;
    case 4:
        logBoth(QStringLiteral("notification_vibration_selected"), enabled);
        showMapStyleDropDown();
        return;
    case 5: {
        logBoth(QStringLiteral("rights_selected"), {{QStringLiteral("Status"), QStringLiteral("Tapped")}});
        // Without fleet details the sheet is requested with an empty list of rights.
        const auto &agent = Singleton::shared().fleetDetails;
        presentDropDown(agent ? agent->rightsArray : QStringList(), std::nullopt, false,
                        SELECTED_MENU_FOR_DROP_DOWN::Rights, exerciseYourRightsText(), std::nullopt);
        return;
    }
    default:
        return;
    }
}

void SettingViewController::setVibration(bool on)
{
    // Runs from the switch's toggled signal, so on is already the new state. storedSwitchState
    // reads this key back when the row is next configured.
    kit::UserDefaults::standard().setBool(keys::vibration, on);
    logBoth(QStringLiteral("notification_vibration_selected"),
            {{QStringLiteral("Status"), on ? QStringLiteral("Enable") : QStringLiteral("Disable")}});
}

void SettingViewController::selectTrafficAction(bool on)
{
    // The two services name the states differently.
    const QString event = QStringLiteral("setting_map_show_traffic");
    const QString status = QStringLiteral("Status");
    auto &defaults = kit::UserDefaults::standard();
    if (on) {
        kit::Analytics::logEvent(event, {{status, QStringLiteral("ON")}});
        kit::CrashReports::logCustomEvent(event, {{status, QStringLiteral("check")}});
        defaults.setBool(keys::trafficlayer, true);
    } else {
        defaults.setBool(keys::trafficlayer, false);
        kit::CrashReports::logCustomEvent(event, {{status, QStringLiteral("Uncheck")}});
        kit::Analytics::logEvent(event, {{status, QStringLiteral("OFF")}});
    }
}

void SettingViewController::selectPowerSavingMode(bool on)
{
    // Stored under the key that row 3 reads, so a redrawn row shows the same state.
    kit::UserDefaults::standard().setBool(keys::batterysaver, on);
    logBoth(QStringLiteral("setting_battery_power_saving"),
            {{QStringLiteral("Status"), on ? QStringLiteral("ON") : QStringLiteral("Off")}});
}

void SettingViewController::onGetLanguagesResponse(bool success, const QJsonObject &reply)
{
    // answerOnMain has already brought the reply to the main thread.
    applyLanguagesResponse(success, reply);
}

void SettingViewController::applyLanguagesResponse(bool success, const QJsonObject &reply)
{
    // Set before any check, so each early return below leaves this message in place of the
    // "getting languages" one.
    errorMessageForLanguage = noLanguagesFoundText();
    if (!ActionAnswer::read(success, reply).accepted())
        return;
    const auto data = json::object(reply, replyKey::data);
    const auto languages = data ? json::array(*data, QStringLiteral("languages")) : std::nullopt;
    if (!languages)
        return;
    // The whole array is checked before the old list is touched. If the second of three entries is
    // a string, the method returns here and languagesArray keeps what it had.
    for (const QJsonValue &entry : *languages)
        if (!entry.isObject())
            return;
    languagesArray.clear();
    for (const QJsonValue &entry : *languages)
        languagesArray.append(AllSupportedLanguages(entry.toObject()));
    // Draws the language row again from the new list. Should the platform send an empty array,
    // shownLanguageIndex puts English into it at that point.
    tabelView->reloadData();
}

void SettingViewController::vehicleSaved()
{
    // The row is rebuilt from the shared fleetDetails, so the new transport type must already be
    // there when this is called.
    tabelView->reloadRows({{int(SETTING_SECTION::vehicle), 0}});
}

} // namespace drovel
