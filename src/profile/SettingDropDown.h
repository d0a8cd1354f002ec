#pragma once
#include "profile/SettingDropDownDelegate.h"
#include "widgets/TableRows.h"

#include "util/CustomDictionaries.h"

#include "kit/ui/Gestures.h"
#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <optional>

class QLineEdit;
class QPushButton;

namespace drovel {

// The settings screen's bottom sheet: a title, a list of options with the current one marked, and a
// choice handed back to the delegate. It stores nothing and sends nothing. The opener presents it over
// the current context without animation and configures it in the presentation's completion:
//
//     auto *sheet = new SettingDropDown;
//     sheet->setDelegate(this);
//     present(sheet, false, [sheet = QPointer(sheet), ...] { if (sheet) sheet->configure(...); });
//
// Tapping outside the list, the close button, or dragging the sheet down more than 50 points
// slides it away without a choice.
class SettingDropDown : public kit::ViewController, public kit::TableViewDataSource, public kit::TableViewDelegate {
    Q_OBJECT
public:
    static inline const QString nibName = QStringLiteral("SettingDropDown");
    static inline const QString cellIdentifier = QStringLiteral("DropDownCell");
    // How far the sheet may be dragged down and still spring back.
    static constexpr double dismissDragDistance = 50;
    static constexpr double rowHeight = 50;

    explicit SettingDropDown(QObject *parent = nullptr);
    ~SettingDropDown() override;
    // The row cell's nib.
    static void registerNibs();

    // The sheet's top, in points from the top of the screen.
    double topConstraint = 0;
    QPointer<QLineEdit> settingText;
    QPointer<kit::TableView> tableView;
    QPointer<QWidget> lineBelowSearch;
    QPointer<QWidget> topRoundView;
    QPointer<kit::PanGestureRecognizer> panExit;
    QPointer<QPushButton> closeButton;

    double viewCornerRadius = 15;
    // Top offsets: a short list on a phone, on a pad, and a long list; from the screen's width.
    double viewLeadingConstraintMaxValue = 0;
    double viewLeadingConstraintMaxValueForIpad = 0;
    double viewLeadingConstraintMinValue = 0;

    QStringList tableData;
    QList<AllSupportedLanguages> tableDataForLanguage;
    std::optional<SELECTED_MENU_FOR_DROP_DOWN> setSelectedOption;
    std::optional<bool> isCellIconVisiable;
    std::optional<int> selectedItem;

    // Not owned. When the delegate is a QObject its end is noticed, and nothing is called on it after.
    SettingDropDownDelegate *delegate() const;
    void setDelegate(SettingDropDownDelegate *delegate);

    // The text list wins when both are given. For a Language list the value handed back is the
    // language's code; otherwise the option's text.
    void configure(const std::optional<QStringList> &options, const std::optional<QList<AllSupportedLanguages>> &languages,
                   SELECTED_MENU_FOR_DROP_DOWN menu, bool showIcon, const QString &title, std::optional<int> selected);
    void setUpTableView();
    // Springs the sheet's top to the place for n rows.
    void animateSheetIn(int rows);
    // Slides the sheet down and dismisses it; once, however many ways ask.
    void updateConstraintBeforeDismiss();
    void setSheetTitle(const QString &title);
    void closeAction();
    // The drag, as the pan recogniser reports it: y is the vertical translation in points. The
    // sheet follows downward drags; released beyond 50 points it goes, else it springs back.
    void endViewOnPan(kit::GestureRecognizer::State state, double y);
    // The background tap and the drag take touches anywhere but on the options.
    bool shouldReceiveTouch(const QWidget *touched) const;

    // Language entries for a Language list, else option texts.
    int rowCount() const;
    // The text a row shows: a language's local name (its name when that is empty), else the option.
    QString rowText(int row) const;
    // What choosing the row hands back.
    QString rowValue(int row) const;
    // The top offset for n rows.
    double topOffsetForRows(int rows) const;

    DROVEL_TABLE_ROWS

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void layoutContent() override;

private:
    void followDrag(double y);
    bool isLanguageList() const;

    SettingDropDownDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    bool m_dismissing = false;
    bool m_panTracking = false;
    double m_dragOffset = 0;
};

} // namespace drovel
