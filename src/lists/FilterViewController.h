#pragma once
#include "lists/FilterModel.h"
#include "lists/KeyWordSectionHeaderDelegate.h"
#include "widgets/TableRows.h"

#include "state/Constants.h"
#include "state/FilterStatus.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <optional>

class QLabel;
class QPushButton;

namespace kit {
struct Notification;
}

namespace drovel {

class FilterSectionHeader;

// The filter sheet: slides down over the screen that opened it, lets the agent narrow and order a
// list, then applies the choices or closes without them. Three modes, chosen by the opener before
// the sheet loads: the task lists (fromHistoryView for the history list), the agent wallet
// (fromAgentWallet) and the pool-task list (isFromAvailableTask, with filterForAvailableTask).
// Edits live in the isLocallySelected flags of the Singleton lists, in
// sortingTypeValuesBeforeApplied and in the wallet maps; the keyword is edited in place on
// Singleton. Applying makes them the applied choices; closing otherwise drops them.
class FilterViewController : public kit::ViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate,
                             public KeyWordSectionHeaderDelegate {
    Q_OBJECT
public:
    static inline const QString identifier = QStringLiteral("FilterViewController");

    enum class Filter_Task { KEYWORD = 0, STATUS = 1, SORTING = 2, TEMPLATE = 3 };
    enum class FilterAgentWallet { keyword = 0, walletType = 1, transactionType = 2 };

    explicit FilterViewController(QObject *parent = nullptr);
    ~FilterViewController() override;

    // Bottom spacing of the table: 0, the apply button's height or the keyboard's height.
    double bottomConstraint = 0;
    QPointer<QWidget> lineBelowFilterTask;
    QPointer<QLabel> filterLabel;
    QPointer<kit::TableView> filterTable;
    QPointer<QPushButton> closeButton;
    QPointer<QWidget> topView;
    QPointer<QPushButton> applyButton;
    double applyButtonHeight = 50;
    double heightOfTopView = 60;

    QStringList filterAgentWalletBy;
    bool walletTypeSelected = false;
    bool transactionTypeSelected = false;
    QStringList filterTaskBy;
    QStringList templateArray;
    bool statusSelected = false;
    bool templateSelected = false;
    bool sortingSelected = false;
    FilterModel model;
    bool isTemplateHitInProgress = true;
    bool fromHistoryView = false;
    bool fromAgentWallet = false;
    QString previousSearchedText;
    FilterStatus::List statusArray;
    static constexpr int filter_section_tag = 1000;
    QStringList filterAvailableTaskBy;
    QList<SortingType> sortingType{SortingType::time, SortingType::distance};
    QList<bool> sortingTypeValuesBeforeApplied{false, false, false};
    QMap<QString, bool> walletDict;
    QMap<QString, bool> transactionDict;
    QList<WalletType> walletType;
    QList<TransactionType> transactionType;
    std::optional<FilterAgentWallet> filterAgentWallet;
    std::optional<Filter_Task> filterTask;
    bool isFromAvailableTask = false;
    // The pool-task screen (a FilterForAvailableTask), held weakly.
    QPointer<QObject> filterForAvailableTask;

    // Keys of the wallet maps.
    static QString walletKey(WalletType type);
    static QString transactionKey(TransactionType type);

    bool walletFilterChanged() const;
    bool transactionFilterChanged() const;
    void resetWalletDict();
    void resetTransactionDict();
    void restorePreviousSelection();
    void applyFilter();
    void headerSelected(int section);
    void clearSelection(int section);
    void updateApplyButton();
    void showApplyButton();
    void closeFilter();
    void backgroundTapAction();
    void keyboardWillShow(const kit::Notification &notification);
    void keyboardWillHide(const kit::Notification &notification);
    // The close and apply buttons.
    void closeButtonAction();
    void applyAction();

    // Whether the sheet's tap recognisers take a touch on this view: outside the table always;
    // inside it, only on the table itself or on the section headers the mode lets be tapped.
    bool shouldReceiveTouch(const QWidget *touched) const;
    static QString statusTitle(int position);
    // The apply button in place (it slides below the screen while nothing changed).
    bool isApplyButtonShown() const;

    // Table.
    DROVEL_TABLE_SECTIONS
    DROVEL_TABLE_ROWS

    void keywordEditingDidBegin() override { updateApplyButton(); }
    void keywordEditingDidEnd() override { updateApplyButton(); }

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

private:
    enum class Mode { taskList, wallet, pool };
    Mode mode() const;
    void setApplyButtonHeight();
    void setFilterTitle();
    void setCloseButton();
    void setupTable();
    void setApplyButton();
    void addBackgroundTap();
    void countDayTasks();
    void requestTemplates();
    // The sheet's side of the templates' reply: the names the session kept from it, if any.
    void handleTemplatesResponse(const std::optional<QStringList> &names);
    bool isSectionExpanded(int section) const;
    bool sectionHoldsChoice(int section) const;
    QString sectionTitle(int section) const;
    FilterSectionHeader *headerOf(int section) const;
    void refreshClearButton(int section);
    void selectTaskListRow(const kit::IndexPath &path);
    void selectSortingRow(int row);
    void selectWalletRow(const kit::IndexPath &path);
    void selectPoolRow(int row);
    void hideApplyButton(bool animated);
    void sendBackAndDismiss();
    bool m_closing = false;
    // isSelectPoolTask and isclearFilter as last applied: sorting taps change them at once, so a
    // close without applying puts them back.
    std::optional<std::pair<bool, bool>> m_appliedPoolFlags;
};

} // namespace drovel
