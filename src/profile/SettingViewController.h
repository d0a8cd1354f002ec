#pragma once
#include "profile/SettingDropDownDelegate.h"
#include "util/CustomDictionaries.h"
#include "widgets/navigationBar.h"

#include "kit/ui/IndexPath.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace kit {
class AlertController;
}

namespace drovel {

class SettingViewCell;

// The sections of the settings table; a raw value of 3 or more is no section.
enum class SETTING_SECTION { vehicle = 0, notification = 1, advanced = 2 };

// The agent's device settings and preferences in one table of three sections: the vehicle; the
// ringtone and vibration; the language, navigation application, traffic layer, power saving, map
// style and the rights request. Switches write the user defaults at once; value rows open the
// drop-down sheet and apply the choice (SettingViewControllerChoices.cpp). Storyboard "Home",
// identifier "SettingViewController"; the side menu pushes it.
class SettingViewController : public kit::ViewController,
                              public kit::TableViewDataSource,
                              public kit::TableViewDelegate,
                              public SettingDropDownDelegate,
                              public NavigationDelegate {
    Q_OBJECT
public:
    static inline const QString storyboardName = QStringLiteral("Home");
    static inline const QString identifier = QStringLiteral("SettingViewController");
    // The vehicle chooser of a later screen folder, opened by identifier when someone registered
    // it. It gets this screen as the QObject property "delegate" and, once the agent's vehicle is
    // saved, invokes its vehicleSaved().
    static inline const QString vehicleChooserIdentifier = QStringLiteral("VehicleViewController");
    // The short and the long tone as the platform names them.
    static inline const QString shortTone = QStringLiteral("ping.caf");
    static inline const QString longTone = QStringLiteral("ring.aif");

    explicit SettingViewController(QObject *parent = nullptr);
    ~SettingViewController() override;

    QPointer<kit::TableView> tabelView;
    QPointer<QWidget> bgView;
    static constexpr double defaultLeadingAndTrailingForBgView = 5;
    static constexpr double defaultTopForBgView = 70;
    double bgViewTrailing = defaultLeadingAndTrailingForBgView;
    double bgViewLeading = defaultLeadingAndTrailingForBgView;
    double bgViewTop = defaultTopForBgView;
    QStringList sectionArray;
    QStringList vehicleRowArray;
    QStringList notificationRowArray;
    QStringList advancedRowArray;
    double sectionHeaderHeight = 35;
    std::optional<kit::IndexPath> selectedIndexPath;
    double heightOfFooter = 50;
    bool isCellUpdating = false;
    const QString accessToken;
    QStringList vehicleList;
    QList<QImage> vehicleIconArray;
    int selectedRingtone = 0;
    int selectedNavigation = 0;
    int selectedMapStyle = 0;
    QString errorMessageForLanguage;
    std::optional<SETTING_SECTION> sectionType;
    QList<AllSupportedLanguages> languagesArray;
    QPointer<navigationBar> navigation;
    // The footer's text, "Version" and the framework's version; none without a version string.
    std::optional<QString> versionFooterText;

    // Set-up.
    void adjustLayoutForDevice();
    void setUpNavigationBar();
    void addVersionFooter();
    void backAction() override;

    // Rows.
    QWidget *makeSectionHeader(int section);
    QWidget *configureCell(const kit::IndexPath &path);
    void selectRow(const kit::IndexPath &path);
    void setVibration(bool on);
    void selectTrafficAction(bool on);
    void selectPowerSavingMode(bool on);
    void onGetLanguagesResponse(bool success, const QJsonObject &reply);
    void applyLanguagesResponse(bool success, const QJsonObject &reply);
    // The vehicle chooser saved the agent's vehicle: the vehicle row shows it.
    Q_INVOKABLE void vehicleSaved();

    // Menus and choices.
    void presentDropDown(const std::optional<QStringList> &options,
                         const std::optional<QList<AllSupportedLanguages>> &languages, bool showIcon,
                         SELECTED_MENU_FOR_DROP_DOWN menu, const QString &title, std::optional<int> selectedRow);
    void showRingtoneDropDown();
    void showNavigationDropDown();
    void showMapStyleDropDown();
    void showLanguageDropDown();
    void didSelectDropDownOption(const QString &value, SELECTED_MENU_FOR_DROP_DOWN menu) override;
    void onSetNotificationToneResponse(bool success, const QJsonObject &reply, const QString &tone);
    void applyToneResponse(bool success, const QJsonObject &reply, const QString &tone);
    void showRightReasonAlert(qint64 rightType, const QString &placeholder);
    void submitRightReason(kit::AlertController *alert, qint64 rightType);
    void submitFleetRight(qint64 rightType, const QString &reason);
    void onSubmitFleetRightResponse(bool success, const QJsonObject &reply);
    void applyRightResponse(bool success, const QJsonObject &reply);
    void showAlert(const QString &message);
    void endExpiredSession();
    void updateLanguage();

    // kit::TableViewDataSource and kit::TableViewDelegate.
    int numberOfSections(kit::TableView &table) override;
    int numberOfRows(kit::TableView &table, int section) override;
    QWidget *cellForRow(kit::TableView &table, const kit::IndexPath &path) override;
    QWidget *viewForHeader(kit::TableView &table, int section) override;
    double heightForHeader(kit::TableView &table, int section) override;
    QWidget *viewForFooter(kit::TableView &table, int section) override;
    double heightForFooter(kit::TableView &table, int section) override;
    void didSelectRow(kit::TableView &table, const kit::IndexPath &path) override;

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;

private:
    void configureVehicleRow(SettingViewCell *cell);
    void configureNotificationRow(SettingViewCell *cell, int row);
    void configureAdvancedRow(SettingViewCell *cell, int row);
    // The row that opened the last menu, shown again with its new value.
    void reloadSelectedRow();
};

} // namespace drovel
