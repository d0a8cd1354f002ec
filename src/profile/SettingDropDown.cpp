/*
 * Shows a list of options in a sheet that slides up over a dimmed screen and reports the chosen
 * row to a delegate. configure() supplies the rows, title and kind of menu, and the row count
 * decides how high the sheet rises. One number, topConstraint, holds the sheet's top edge:
 * animations change it and layoutContent() turns it into frames. The close button, a tap outside
 * the rows, a long enough drag and a choice all end in updateConstraintBeforeDismiss(), where
 * m_dismissing lets only the first one through.
 */
#include "profile/SettingDropDown.h"

#include "profile/DropDownCell.h"

#include "state/Constants.h"
#include "state/Singleton.h"

#include "kit/ui/Animation.h"
#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace drovel {
namespace {
constexpr double springDuration = 1.0;
constexpr double slideOutDuration = 0.3;
constexpr double springBackDuration = 0.2;
constexpr double sideInset = 5;

double screenWidth()
{
    return constants::screenBounds().width();
}

double screenHeight()
{
    return constants::screenBounds().height();
}

double titleBarHeight()
{
    // As tall as the offsets leave above the rows.
    return constants::scaledToScreenWidth(50);
}
} // namespace

SettingDropDown::SettingDropDown(QObject *parent) : kit::ViewController(parent)
{
    // Laid over the current screen, which shows through the half-clear background set in
    // loadView().
    setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    const double w = screenWidth();
    // The resting positions scale with the screen's width: 475 and 175 on a width of 375, or 950
    // and 350 on 750. The pad's value is 850 on a width of 768.
    viewLeadingConstraintMaxValue = w * 475 / 375;
    viewLeadingConstraintMaxValueForIpad = w * 850 / 768;
    viewLeadingConstraintMinValue = w * 175 / 375;
    // Starts with the top edge at the bottom of the screen, so the first animation slides the
    // sheet up from there.
    topConstraint = screenHeight();
}

SettingDropDown::~SettingDropDown() = default;

void SettingDropDown::registerNibs()
{
    kit::Nib::registerNib<DropDownCell>(cellIdentifier);
}

// Returns null once a delegate that is a QObject has been destroyed. Other delegates can't be
// watched, so they must outlive the sheet or be replaced through setDelegate().
SettingDropDownDelegate *SettingDropDown::delegate() const
{
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void SettingDropDown::setDelegate(SettingDropDownDelegate *delegate)
{
    m_delegate = delegate;
    // The cast gives null both for a null delegate and for one that isn't a QObject. The flag
    // below records which delegates were watched, so a later null can be told apart as a destroyed
    // one.
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
}

// ---- set-up ----

QWidget *SettingDropDown::loadView()
{
    auto *view = new QWidget;
    view->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(view, QColor(0, 0, 0, 90));
    topRoundView = new QWidget(view);
    kit::View::setBackgroundColor(topRoundView, Qt::white);
    settingText = new QLineEdit(topRoundView);
    settingText->setFrame(false);
    settingText->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    closeButton = new QPushButton(topRoundView);
    closeButton->setFlat(true);
    lineBelowSearch = new QWidget(topRoundView);
    // A sibling of the sheet's body, so the two move together when dragged.
    tableView = new kit::TableView(view);
    kit::View::setBackgroundColor(tableView, Qt::white);
    connect(closeButton, &QPushButton::clicked, this, &SettingDropDown::closeAction);
    return view;
}

void SettingDropDown::viewDidLoad()
{
    // 255 * 0.05 is 12.75, rounded to an alpha of 13: a faint grey line.
    kit::View::setBackgroundColor(lineBelowSearch, QColor(0, 0, 0, int(std::lround(255 * 0.05))));
    setUpTableView();
    setSheetTitle(QStringLiteral("Title"));
    kit::View::setCornerRadius(topRoundView, viewCornerRadius);
    settingText->setClearButtonEnabled(true);
    // The field only displays the title, so it takes no input.
    settingText->setEnabled(false);
    kit::View::setTemplateImage(closeButton, Singleton::shared().imageFromBundle(QStringLiteral("close")), Qt::black);

    QWidget *root = view();
    panExit = new kit::PanGestureRecognizer(root, [this](kit::GestureRecognizer &g) {
        auto &pan = static_cast<kit::PanGestureRecognizer &>(g);
        // Location minus translation is where the drag began: at y 300 after moving 12, that is
        // 288. The decision is made once and holds for the whole gesture, so a drag that began on
        // the rows never moves the sheet, even if it leaves them.
        if (pan.state() == kit::GestureRecognizer::State::began)
            m_panTracking = shouldReceiveTouch(view()->childAt((pan.location() - pan.translation()).toPoint()));
        if (m_panTracking)
            endViewOnPan(pan.state(), pan.translation().y());
    });
    panExit->setCancelsTouchesInView(false);
    auto *tap = new kit::TapGestureRecognizer(root, [this](kit::GestureRecognizer &g) {
        if (g.state() == kit::GestureRecognizer::State::ended && shouldReceiveTouch(view()->childAt(g.location().toPoint())))
            updateConstraintBeforeDismiss();
    });
    // The close button still gets its click, although the tap may also start the dismissal;
    // m_dismissing absorbs the second call.
    tap->setCancelsTouchesInView(false);
    layoutContent();
    tableView->reloadData();
}

void SettingDropDown::setUpTableView()
{
    tableView->registerCell(cellIdentifier, [] { return kit::Nib::loadFirst<DropDownCell>(cellIdentifier); });
    tableView->setDelegate(this);
    tableView->setDataSource(this);
}

// The title is drawn as the placeholder of an empty field, which is why the placeholder colour is
// set to black.
void SettingDropDown::setSheetTitle(const QString &title)
{
    settingText->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16)));
    QPalette palette = settingText->palette();
    palette.setColor(QPalette::PlaceholderText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, Qt::black);
    settingText->setPalette(palette);
    settingText->setPlaceholderText(title);
}

void SettingDropDown::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    animateSheetIn(rowCount());
}

// Places everything from topConstraint and the root's size, so it can be called again for each new
// position. It does nothing before the view is loaded.
void SettingDropDown::layoutContent()
{
    if (!isViewLoaded())
        return;
    QWidget *root = view();
    const int w = root->width();
    const int h = root->height();
    const int top = int(std::lround(topConstraint));
    const int bar = int(std::lround(titleBarHeight()));
    const int inset = int(sideInset);
    // The body runs below the screen's bottom, so only its top corners show rounded.
    kit::View::setFrame(topRoundView, QRect(inset, top, std::max(0, w - 2 * inset),
                                            std::max(0, h - top) + int(viewCornerRadius)));
    const int margin = int(std::lround(constants::scaledToScreenWidth(20)));
    const int close = int(std::lround(constants::scaledToScreenWidth(24)));
    // With a root 375 wide and scaled sizes of 50, 20 and 24, the body is 365 wide. The button
    // then sits at x 321, y 13, and the title runs from 20 to 301, leaving a margin of 20 between
    // them.
    closeButton->setGeometry(topRoundView->width() - margin - close, (bar - close) / 2, close, close);
    settingText->setGeometry(margin, 0, std::max(0, topRoundView->width() - 3 * margin - close), bar);
    lineBelowSearch->setGeometry(0, bar - 1, topRoundView->width(), 1);
    kit::View::setFrame(tableView, QRect(inset, top + bar, std::max(0, w - 2 * inset), std::max(0, h - top - bar)));
    tableView->raise();
}

// ---- contents ----

bool SettingDropDown::isLanguageList() const
{
    // False while no kind has been set, so the plain list is the default.
    return setSelectedOption == SELECTED_MENU_FOR_DROP_DOWN::Language;
}

int SettingDropDown::rowCount() const
{
    return int(isLanguageList() ? tableDataForLanguage.size() : tableData.size());
}

QString SettingDropDown::rowText(int row) const
{
    if (isLanguageList()) {
        if (row < 0 || row >= tableDataForLanguage.size())
            return {};
        const AllSupportedLanguages &language = tableDataForLanguage[row];
        // Falls back to the general name when a language has no local one.
        return language.localName.isEmpty() ? language.name : language.localName;
    }
    return tableData.value(row);
}

// What the delegate receives for a row: the code for a language, otherwise the same text that is
// shown. A row out of range gives an empty string.
QString SettingDropDown::rowValue(int row) const
{
    if (isLanguageList())
        return row >= 0 && row < tableDataForLanguage.size() ? tableDataForLanguage[row].code : QString();
    return tableData.value(row);
}

void SettingDropDown::configure(const std::optional<QStringList> &options,
                                const std::optional<QList<AllSupportedLanguages>> &languages,
                                SELECTED_MENU_FOR_DROP_DOWN menu, bool showIcon, const QString &title,
                                std::optional<int> selected)
{
    // Loaded first, so the title and rows given here are not replaced by the set-up's.
    view();
    // Options win if both lists are given, and with neither the old rows stay. The kind, not the
    // list passed, decides which rows are shown, so languages must come with the Language kind.
    if (options)
        tableData = *options;
    else if (languages)
        tableDataForLanguage = *languages;
    setSelectedOption = menu;
    isCellIconVisiable = showIcon;
    selectedItem = selected;
    setSheetTitle(title);
    tableView->reloadData();
    animateSheetIn(rowCount());
}

// ---- movement ----

double SettingDropDown::topOffsetForRows(int rows) const
{
    // Eight rows or more share one fixed height, and the table scrolls. From three to seven, the
    // sheet just fits its rows and the title bar: on a 375 by 812 screen with a rowHeight of 50,
    // five rows give 812 - 250 - 50 = 512. Fewer than three use a fixed position.
    if (rows >= 8)
        return viewLeadingConstraintMinValue;
    if (rows >= 3)
        return screenHeight() - rowHeight * rows - screenWidth() * 50 / 375;
    return kit::Device::isPad() ? viewLeadingConstraintMaxValueForIpad : viewLeadingConstraintMaxValue;
}

void SettingDropDown::animateSheetIn(int rows)
{
    // A late configure() must not pull a leaving sheet back up.
    if (m_dismissing)
        return;
    // The animation may outlive the sheet, so its step holds a guarded pointer.
    QPointer<SettingDropDown> self(this);
    const double top = topOffsetForRows(rows);
    kit::animate(springDuration, [self, top] {
        if (!self)
            return;
        self->topConstraint = top;
        self->layoutContent();
    });
}

void SettingDropDown::updateConstraintBeforeDismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    QPointer<SettingDropDown> self(this);
    kit::animate(
        slideOutDuration,
        [self] {
            if (!self)
                return;
            // Slides down until one row's height is left, then the completion step removes the
            // sheet without a further animation.
            self->topConstraint = screenHeight() - rowHeight;
            self->layoutContent();
        },
        [self](bool) {
            if (self)
                self->dismissItself(false);
        });
}

void SettingDropDown::closeAction()
{
    updateConstraintBeforeDismiss();
}

void SettingDropDown::followDrag(double y)
{
    m_dragOffset = y;
    // Moves the drawn position only; the frames and topConstraint stay, so an offset of 0 puts the
    // sheet back exactly.
    for (QWidget *moved : {topRoundView.data(), static_cast<QWidget *>(tableView.data())})
        if (moved)
            kit::View::setTranslation(moved, {kit::View::translation(moved).x(), y});
}

void SettingDropDown::endViewOnPan(kit::GestureRecognizer::State state, double y)
{
    using State = kit::GestureRecognizer::State;
    if (state == State::began || state == State::changed) {
        // Upward movement is ignored, so the sheet can't be pulled above its resting place.
        if (y > 0)
            followDrag(y);
        return;
    }
    if (state != State::ended)
        return;
    // The distance must be exceeded; a drag of exactly dismissDragDistance springs back.
    if (y > dismissDragDistance) {
        updateConstraintBeforeDismiss();
        return;
    }
    QPointer<SettingDropDown> self(this);
    kit::animate(springBackDuration, [self] {
        if (self)
            self->followDrag(0);
    });
}

// True for touches that may drag or dismiss the sheet: the dimmed area, where no child is found,
// and the title bar. Touches on the table or inside it are left to scrolling and choosing rows.
bool SettingDropDown::shouldReceiveTouch(const QWidget *touched) const
{
    if (!touched || !tableView)
        return true;
    return touched != tableView && !tableView->isAncestorOf(touched);
}

// ---- table ----

int SettingDropDown::numberOfRows(kit::TableView &, int)
{
    return rowCount();
}

QWidget *SettingDropDown::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<DropDownCell *>(table.dequeueReusableCell(cellIdentifier, path));
    if (!cell)
        return new QWidget;
    QColor colour = Qt::black;
    // Cells are reused, so both branches set the image; otherwise a recycled cell could keep an
    // old one. The selected row is coloured only when icons are shown.
    if (isCellIconVisiable.value_or(false)) {
        if (selectedItem && *selectedItem == path.row)
            colour = colors::themeColor();
        cell->imageView->setImage(Singleton::shared().imageFromBundle(QStringLiteral("rightArrowOption")));
        cell->imageView->setTemplateTint(colour);
        cell->imageView->show();
    } else {
        cell->imageView->setImage({});
    }
    kit::View::setTextColor(cell->textLabel, colour);
    cell->textLabel->setText(rowText(path.row));
    return cell;
}

double SettingDropDown::heightForRow(kit::TableView &, const kit::IndexPath &)
{
    return rowHeight;
}

void SettingDropDown::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    // A second tap during the slide-out must not report another choice.
    if (m_dismissing)
        return;
    const QString value = rowValue(path.row);
    // The delegate may destroy the sheet while handling the choice, so the value is read before
    // the call and the sheet is checked after it.
    QPointer<SettingDropDown> self(this);
    // Presented by the settings screen, which always names the kind.
    if (SettingDropDownDelegate *target = delegate(); target && setSelectedOption)
        target->didSelectDropDownOption(value, *setSelectedOption);
    if (self)
        updateConstraintBeforeDismiss();
}

} // namespace drovel
