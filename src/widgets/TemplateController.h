#pragma once
#include "widgets/TableRows.h"
#include "widgets/TemplateControllerDelegate.h"

#include "kit/ui/TableView.h"
#include "kit/ui/ViewController.h"

#include <QPointer>
#include <QStringList>
#include <optional>

class QLineEdit;
class QPushButton;

namespace kit {
struct Notification;
}

namespace drovel {

// The searchable single-choice list picker: a sheet with a search field, a close button and a list
// of texts. It knows nothing of what the texts mean; the opener learns the outcome, with the tag and
// list type it set, through TemplateControllerDelegate. An opener with an empty list shows "No data
// found" itself and opens nothing. Use:
//
//     auto *picker = new TemplateController;
//     picker->itemArray = names;
//     picker->placeholderValue = teamText();
//     picker->tag = row;
//     picker->setDelegate(this);
//     present(picker, false); // over the current context; the picker animates its own sheet
//
// Each close reports exactly once, except that with the keyboard up a close only hides the keyboard.
class TemplateController : public kit::ViewController, public kit::TableViewDataSource, public kit::TableViewDelegate {
    Q_OBJECT
public:
    static inline const QString nibName = QStringLiteral("TemplateController");
    static inline const QString cellIdentifier = QStringLiteral("TemplateTableViewCell");
    static constexpr double defaultValueOfBottomConstraint = 50;
    static constexpr double sheetCornerRadius = 14;

    explicit TemplateController(QObject *parent = nullptr);
    ~TemplateController() override;

    QPointer<QWidget> backgroundView;
    QPointer<QLineEdit> templateSearchBar;
    QPointer<kit::TableView> templateTableView;
    // Between the table's bottom and the sheet's: 50, or the keyboard's height + 50 while it shows.
    double tableBottomConstraint = defaultValueOfBottomConstraint;
    QPointer<QWidget> bottomLine;
    QPointer<QPushButton> crossButtonOutlet;

    QStringList itemArray;
    QStringList filteredData;
    bool isSearching = false;
    bool isKeyboardOn = false;
    // The word after "Search" in the search field; "Dropdown" when absent.
    std::optional<QString> placeholderValue;
    // The close button hands back an empty value (the opener clears its field) rather than a cancel.
    bool ableToEmptyTheField = true;
    qint64 typeForCountryOrCurreny = 0;
    // The opener's tag, handed back unchanged.
    qint64 tag = 0;

    // Not owned. When the delegate is a QObject its end is noticed, and nothing is called on it after.
    TemplateControllerDelegate *delegate() const;
    void setDelegate(TemplateControllerDelegate *delegate);

    // The close button and a tap outside the sheet.
    void crossButtonAction();
    void backgroundTouch();
    virtual void keyboardWillShow(const kit::Notification &notification);
    void keyboardWillHide(const kit::Notification &notification);
    // The search field's text changed.
    void searchBarTextDidChange(const QString &text);
    void filterItems(const QString &text);
    // Slides the sheet away and tells the delegate; with the keyboard up it only hides the keyboard.
    void closePicker(const QString &value, bool isCancelled, int index);
    // Whether the background tap takes a touch on this view: never inside the sheet; with the keyboard
    // up the touch only hides it.
    bool shouldReceiveTouch(const QWidget *touched);
    // The search field's placeholder: "Search" and the placeholder value.
    QString searchPlaceholder() const;
    // The row's text as reported: the filtered entry while searching, else the list's entry.
    QString rowValue(int row) const;
    // The row's text as shown: the list's entries without surrounding white space.
    QString displayedText(int row) const;

    DROVEL_TABLE_ROWS

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void layoutContent() override;

    virtual void setUpTableView();
    virtual void setUpSearchBar();
    virtual void addBackgroundTap();

private:
    void endEditing();
    // The sheet's resting top, from the screen's top.
    static double sheetTop();

    TemplateControllerDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    bool m_closing = false;
};

} // namespace drovel
