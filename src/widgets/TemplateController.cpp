/*
 * Slides up a sheet with a search field over a list of strings and reports the picked one to a
 * delegate. viewDidLoad parks the sheet below the screen and viewDidAppear animates it into place.
 * Typing goes through filterItems, which switches the table between itemArray and filteredData by
 * isSearching. A chosen row, the close button and a tap outside all end in closePicker, which
 * reports to the delegate and dismisses. isKeyboardOn is shared by the closing paths: while it is
 * set, they put the keyboard away instead of closing.
 */
#include "widgets/TemplateController.h"

#include "widgets/TemplateTableViewCell.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/Animation.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Keyboard.h"
#include "kit/ui/Nib.h"
#include "kit/core/NotificationCenter.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRectF>
#include <cmath>

namespace drovel {
namespace {
constexpr double springDuration = 1.0;
constexpr double slideOutDuration = 0.3;
constexpr double sheetTopBelowSafeArea = 70;

// The screen's height as first read: the sheet waits that far down, less its own top.
double screenHeight()
{
    return constants::screenBounds().height();
}

double searchBarHeight()
{
    return constants::scaledToScreenWidth(56);
}
} // namespace

TemplateController::TemplateController(QObject *parent) : kit::ViewController(parent)
{
    setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
}

TemplateController::~TemplateController()
{
    kit::NotificationCenter::defaultCenter().removeObserver(this);
}

TemplateControllerDelegate *TemplateController::delegate() const
{
    // A delegate that was a QObject and has since been destroyed reads as null here, though
    // m_delegate still holds its old address. Use this getter, not the field.
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void TemplateController::setDelegate(TemplateControllerDelegate *delegate)
{
    m_delegate = delegate;
    // The cast finds the QObject side of a delegate, if it has one, so its destruction can be
    // noticed. A delegate that is no QObject can't be tracked and must outlive the picker or be
    // replaced through this setter.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

double TemplateController::sheetTop()
{
    return constants::safeAreaTopInset() + sheetTopBelowSafeArea;
}

// ---- set-up ----

QWidget *TemplateController::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(view, QColor(0, 0, 0, 90));
    backgroundView = new QWidget(view);
    kit::View::setBackgroundColor(backgroundView, Qt::white);
    templateSearchBar = new QLineEdit(backgroundView);
    templateSearchBar->setFrame(false);
    crossButtonOutlet = new QPushButton(backgroundView);
    crossButtonOutlet->setFlat(true);
    bottomLine = new QWidget(backgroundView);
    templateTableView = new kit::TableView(backgroundView);
    kit::View::setBackgroundColor(templateTableView, Qt::white);
    connect(crossButtonOutlet, &QPushButton::clicked, this, &TemplateController::crossButtonAction);
    kit::View::setCornerRadius(backgroundView, sheetCornerRadius);
    return view;
}

void TemplateController::viewDidLoad()
{
    setUpTableView();
    setUpSearchBar();
    kit::View::setBackgroundColor(bottomLine, QColor(0, 0, 0, int(std::lround(255 * 0.05))));
    // The shift equals the sheet's height on a full-height view: with a screen of 844 and a sheet
    // top of 117 it is 727, which puts the sheet's top edge on the screen's bottom.
    kit::View::setTranslation(backgroundView, {0, screenHeight() - sheetTop()});
    kit::View::setTemplateImage(crossButtonOutlet, Singleton::shared().imageFromBundle(QStringLiteral("close_profile")),
                                Qt::black);
    addBackgroundTap();
    layoutContent();
    templateTableView->reloadData();
}

void TemplateController::setUpTableView()
{
    templateTableView->setDelegate(this);
    templateTableView->setDataSource(this);
    templateTableView->registerCell(cellIdentifier,
                                    [] { return kit::Nib::loadFirst<TemplateTableViewCell>(cellIdentifier); });
}

void TemplateController::setUpSearchBar()
{
    templateSearchBar->setPlaceholderText(searchPlaceholder());
    templateSearchBar->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    templateSearchBar->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: black; }"));
    // No clear button: the search is cleared by deleting.
    templateSearchBar->setClearButtonEnabled(false);
    // textChanged also fires when the text is set from code, so such a change filters the list
    // too.
    connect(templateSearchBar, &QLineEdit::textChanged, this, &TemplateController::searchBarTextDidChange);
}

void TemplateController::addBackgroundTap()
{
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &g) {
        // On the bare backdrop childAt returns null, which shouldReceiveTouch lets through unless
        // the keyboard is up.
        if (g.state() == kit::GestureRecognizer::State::ended && shouldReceiveTouch(view()->childAt(g.location().toPoint())))
            backgroundTouch();
    });
    // Rows, the search field and the close button keep their touches.
    tap->setCancelsTouchesInView(false);
}

QString TemplateController::searchPlaceholder() const
{
    return searchText() + QLatin1Char(' ') + placeholderValue.value_or(dropdownPlaceholderText());
}

void TemplateController::layoutContent()
{
    if (!isViewLoaded())
        return;
    QWidget *root = view();
    const int w = root->width();
    const int top = int(std::lround(sheetTop()));
    // The sheet runs from its top to the bottom of the view, and the clamp to 0 keeps a very short
    // view from giving a negative height.
    const int sheetHeight = std::max(0, root->height() - top);
    kit::View::setFrame(backgroundView, QRect(0, top, w, sheetHeight));
    const int margin = int(std::lround(constants::scaledToScreenWidth(16)));
    const int close = int(std::lround(constants::scaledToScreenWidth(26)));
    const int bar = int(std::lround(searchBarHeight()));
    crossButtonOutlet->setGeometry(w - margin - close, (bar - close) / 2, close, close);
    // Three margins are taken off: left of the field, between field and button, and right of the
    // button. With width 390, margin 16 and button 26 the field spans 16 to 332 and the button
    // starts at 348.
    templateSearchBar->setGeometry(margin, 0, std::max(0, w - 3 * margin - close), bar);
    bottomLine->setGeometry(0, bar, w, 1);
    const int tableTop = bar + 1;
    // tableBottomConstraint lifts the table's lower edge above the keyboard; the sheet itself
    // keeps its size.
    templateTableView->setGeometry(0, tableTop, w,
                                   std::max(0, sheetHeight - tableTop - int(std::lround(tableBottomConstraint))));
}

// ---- appearing ----

void TemplateController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    // Paired with stopObserving in viewWillDisappear, so the keyboard moves the table only while
    // the picker is on screen.
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n); },
                           [this](const kit::Notification &n) { keyboardWillHide(n); });
}

void TemplateController::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    // The animation holds the sheet weakly, as the view may be destroyed before the block runs.
    QPointer<QWidget> sheet = backgroundView.data();
    kit::animate(springDuration, [sheet] {
        if (sheet)
            kit::View::setTranslation(sheet, {0, 0});
    });
}

void TemplateController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    kit::Keyboard::stopObserving(this);
}

// ---- keyboard ----

void TemplateController::keyboardWillShow(const kit::Notification &notification)
{
    // The flag is set before the frame is looked at, so closing still waits for the keyboard when
    // the notification carries no frame; only the layout is then left alone.
    isKeyboardOn = true;
    const QVariant frame = notification.userInfo.value(kit::Keyboard::frameEndKey);
    if (!frame.isValid())
        return;
    // The usual gap is added to the keyboard's height, so a keyboard of 300 gives 300 plus
    // defaultValueOfBottomConstraint.
    tableBottomConstraint = frame.toRectF().height() + defaultValueOfBottomConstraint;
    layoutContent();
}

void TemplateController::keyboardWillHide(const kit::Notification &)
{
    isKeyboardOn = false;
    tableBottomConstraint = defaultValueOfBottomConstraint;
    layoutContent();
}

void TemplateController::endEditing()
{
    if (templateSearchBar && templateSearchBar->hasFocus())
        templateSearchBar->clearFocus();
    kit::Keyboard::hide();
}

// ---- search ----

void TemplateController::searchBarTextDidChange(const QString &text)
{
    filterItems(text);
}

void TemplateController::filterItems(const QString &text)
{
    const QString searched = templateSearchBar ? templateSearchBar->text() : text;
    // An empty field returns to the full list. filteredData keeps its old matches but goes unread
    // until the next search refills it.
    if (searched.isEmpty()) {
        isSearching = false;
    } else {
        isSearching = true;
        filteredData.clear();
        // Matches ignore case and may lie anywhere in the item; they keep the order of itemArray,
        // duplicates included.
        for (const QString &item : std::as_const(itemArray))
            if (item.contains(text, Qt::CaseInsensitive))
                filteredData << item;
    }
    if (templateTableView)
        templateTableView->reloadData();
}

// ---- rows ----

QString TemplateController::rowValue(int row) const
{
    // This is the string the delegate gets, with any spaces around it intact. A row out of range
    // gives an empty string.
    return isSearching ? filteredData.value(row) : itemArray.value(row);
}

QString TemplateController::displayedText(int row) const
{
    // Only the full list is trimmed for display; search results appear as stored.
    return isSearching ? filteredData.value(row) : itemArray.value(row).trimmed();
}

int TemplateController::numberOfRows(kit::TableView &, int)
{
    return int(isSearching ? filteredData.size() : itemArray.size());
}

QWidget *TemplateController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<TemplateTableViewCell *>(table.dequeueReusableCell(cellIdentifier, path));
    if (!cell)
        return new QWidget;
    cell->templateLabel->setText(displayedText(path.row));
    return cell;
}

double TemplateController::heightForRow(kit::TableView &table, const kit::IndexPath &path)
{
    // Measured from the same text that cellForRow shows, so the height fits the label; a change to
    // one must be made in both.
    return TemplateTableViewCell::heightFor(displayedText(path.row), table.viewport()->width());
}

void TemplateController::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    // The value is read first, while the row still refers to the list that was tapped.
    const QString value = rowValue(path.row);
    endEditing();
    // The index counts within the list on show: during a search, 0 is the first match and not the
    // first of itemArray. closePicker goes through only if ending the edit has already led
    // keyboardWillHide to clear isKeyboardOn.
    closePicker(value, false, path.row);
}

// ---- closing ----

void TemplateController::crossButtonAction()
{
    // When the field may be emptied, the close button reports an empty string as a real choice,
    // not a cancellation. Index 0 refers to no row here.
    closePicker(QString(), !ableToEmptyTheField, 0);
}

void TemplateController::backgroundTouch()
{
    closePicker(QString(), true, 0);
}

bool TemplateController::shouldReceiveTouch(const QWidget *touched)
{
    // Touches on the sheet or anything in it never count as outside ones.
    if (touched && backgroundView && (touched == backgroundView || backgroundView->isAncestorOf(touched)))
        return false;
    // With the keyboard up, the first tap outside only puts it away; it takes another to close the
    // picker.
    if (isKeyboardOn) {
        endEditing();
        return false;
    }
    return true;
}

void TemplateController::closePicker(const QString &value, bool isCancelled, int index)
{
    if (isKeyboardOn) {
        endEditing();
        return;
    }
    // Set once and not cleared here, this stops a second tap during the slide from reporting to
    // the delegate again.
    if (m_closing)
        return;
    m_closing = true;
    QPointer<TemplateController> self(this);
    kit::animate(
        slideOutDuration,
        [self, value, isCancelled, index] {
            if (!self)
                return;
            // Moving the sheet down by its own height takes it just out of view.
            if (self->backgroundView)
                kit::View::setTranslation(self->backgroundView, {0, double(kit::View::frame(self->backgroundView).height())});
            // The delegate is looked up when the block runs, so one destroyed since the tap is
            // skipped. It hears the result from the changes block; dismissal waits for the
            // completion block.
            if (TemplateControllerDelegate *target = self->delegate())
                target->didSelectItem(value, self->tag, isCancelled, self->typeForCountryOrCurreny, index);
        },
        [self](bool) {
            if (self)
                self->dismissItself(false);
        });
}

} // namespace drovel
