/*
 * Shows a short list of task actions over the current screen and reports the one chosen. setMenu
 * fills the two parallel lists, viewDidLoad works out the list's height, top, width and trailing
 * space, and layoutContent turns those four numbers into geometry. The table asks this class for
 * its rows; choosing one runs dropdownActionCallback and then closes the menu, while a tap on the
 * view behind the list just closes it.
 */
#include "widgets/TaskEditDropDownViewController.h"

#include "state/Constants.h"

#include "kit/core/Device.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QResizeEvent>

namespace drovel {

std::optional<EditType> editTypeFromRaw(qint64 raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<EditType>(raw);
}

// ---- The row ----

EditOptionTableViewCell::EditOptionTableViewCell(QWidget *parent) : QWidget(parent)
{
    setOptionLabel(new QLabel(this));
    bottomLineView = new QWidget(this);
    kit::View::setBackgroundColor(bottomLineView, QColor(0, 0, 0, int(0.05 * 255)));
    kit::View::setBackgroundColor(this, Qt::white);
}

void EditOptionTableViewCell::setOptionLabel(QLabel *label)
{
    optionLabel = label;
    // A null label is accepted: the row then has no text, and resizeEvent and cellForRow both
    // check for it.
    if (!label)
        return;
    QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14));
    // Qt accepts only pixel sizes above zero, so a scaled size that truncates to 0 is raised to 1.
    font.setPixelSize(std::max(1, int(constants::scaledToScreenWidth(14))));
    label->setFont(font);
    kit::View::setTextColor(label, Qt::black);
}

void EditOptionTableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // The label leaves 15 on each side and stops one pixel above the bottom, where the hairline
    // goes. A row narrower than 30 gives it width 0 instead of a negative one.
    if (optionLabel)
        optionLabel->setGeometry(15, 0, std::max(0, size.width() - 30), size.height() - 1);
    if (bottomLineView)
        bottomLineView->setGeometry(0, size.height() - 1, size.width(), 1);
}

// ---- The menu ----

TaskEditDropDownViewController::TaskEditDropDownViewController(QObject *parent) : kit::ViewController(parent)
{
    setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
}

void TaskEditDropDownViewController::setMenu(const QList<EditType> &items, const QStringList &texts)
{
    menuItems = items;
    menuCellText = texts;
    // The lists stay parallel: a missing text reads empty, an extra one is dropped.
    while (menuCellText.size() < menuItems.size())
        menuCellText.append(QString());
    menuCellText.resize(menuItems.size());
}

QWidget *TaskEditDropDownViewController::loadView()
{
    // Without a nib a plain widget serves as the root; the three views below are added in code
    // either way.
    QWidget *root = kit::Nib::exists(identifier) ? kit::Nib::loadFirst<QWidget>(identifier) : nullptr;
    if (!root)
        root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    // Made first, the tap catcher lies beneath the arrow and the list, so it gets only the taps
    // that those do not cover.
    recognizerView = new QWidget(root);
    topRightArrow = new QLabel(root);
    editDropdownTableView = new kit::TableView(root);
    return root;
}

void TaskEditDropDownViewController::viewDidLoad()
{
    kit::ViewController::viewDidLoad();
    kit::View::setBackgroundColor(view(), Qt::transparent);
    // The device's width and the safe area's top are set before applyLayoutOverrides, so that a
    // caller's tableWidth and tableTop can replace them.
    setTableWidthForDevice();
    dropDownHeightConstraint = kRowHeight * double(menuItems.size());
    // With a top inset of 47 the list starts at 50; without a window or an inset topConstraint
    // keeps the value it had.
    if (const kit::Window *window = kit::Window::keyWindow(); window && window->safeAreaInsets().top() > 0)
        topConstraint = window->safeAreaInsets().top() + 3;
    editDropdownTableView->setDataSource(this);
    editDropdownTableView->setDelegate(this);
    editDropdownTableView->registerCell(EditOptionTableViewCell::identifier,
                                        [] { return new EditOptionTableViewCell; });
    kit::View::setCornerRadius(editDropdownTableView, 6);
    // The weak pointer makes a tap that arrives after the controller is gone do nothing.
    QPointer<TaskEditDropDownViewController> self(this);
    new kit::TapGestureRecognizer(recognizerView, [self](kit::GestureRecognizer &) {
        if (self)
            self->dismissDropdown();
    });
    applyLayoutOverrides();
    // Coming after the overrides, dropdownTrailing wins over tableTrailing when the flag is set.
    if (isIpadAllTaskEnable)
        editDropdownTrailing = dropdownTrailing;
    topRightArrow->setVisible(!isTopArrowHidden);
    layoutContent();
    editDropdownTableView->reloadData();
}

void TaskEditDropDownViewController::setTableWidthForDevice()
{
    editDropDownTableViewWidth = kit::Device::isPad() ? 220 : 200;
}

void TaskEditDropDownViewController::applyLayoutOverrides()
{
    // Zero means "not given" for all three values, so an override can't ask for a trailing space,
    // top or width of exactly 0.
    if (tableTrailing != 0)
        editDropdownTrailing = tableTrailing;
    if (tableTop != 0)
        topConstraint = tableTop;
    if (tableWidth != 0)
        editDropDownTableViewWidth = tableWidth;
}

void TaskEditDropDownViewController::layoutContent()
{
    kit::ViewController::layoutContent();
    if (!isViewLoaded() || !editDropdownTableView)
        return;
    const QRect bounds = view()->rect();
    recognizerView->setGeometry(bounds);
    const int width = int(editDropDownTableViewWidth);
    // The list is placed from the right edge: in a view 390 wide, trailing 10 and width 200 give x
    // = 180. The arrow then starts at 356 and ends at 372, 8 short of the list's right edge, with
    // its bottom on the list's top.
    const int x = bounds.width() - int(editDropdownTrailing) - width;
    topRightArrow->setGeometry(x + width - 24, int(topConstraint) - 8, 16, 8);
    editDropdownTableView->setGeometry(x, int(topConstraint), width, int(dropDownHeightConstraint));
    editDropdownTableView->raise();
}

void TaskEditDropDownViewController::refreshHeight()
{
    // Call this after changing the items of an open menu, as the height is stored and not read
    // from the list: three items give 120. Before the view is loaded only the number changes.
    dropDownHeightConstraint = kRowHeight * double(menuItems.size());
    if (!isViewLoaded() || !editDropdownTableView)
        return;
    layoutContent();
    editDropdownTableView->reloadData();
}

void TaskEditDropDownViewController::dismissDropdown()
{
    dismissItself(false);
}

int TaskEditDropDownViewController::numberOfRows(kit::TableView &, int)
{
    return int(menuItems.size());
}

double TaskEditDropDownViewController::heightForRow(kit::TableView &, const kit::IndexPath &)
{
    return kRowHeight;
}

QWidget *TaskEditDropDownViewController::cellForRow(kit::TableView &table, const kit::IndexPath &path)
{
    // Both lists are public and can be set without setMenu, so a row beyond the texts reads empty.
    const QString text = path.row < menuCellText.size() ? menuCellText.at(path.row) : QString();
    auto *cell = qobject_cast<EditOptionTableViewCell *>(table.dequeueReusableCell(EditOptionTableViewCell::identifier, path));
    if (!cell) {
        auto *plain = new QLabel(text);
        return plain;
    }
    if (cell->optionLabel)
        cell->optionLabel->setText(text);
    return cell;
}

void TaskEditDropDownViewController::didSelectRow(kit::TableView &, const kit::IndexPath &path)
{
    if (path.row < 0 || path.row >= menuItems.size())
        return;
    const EditType chosen = menuItems.at(path.row);
    // The item was copied first, so the callback may change menuItems. It runs before the menu
    // closes and must leave this controller alive, since dismissDropdown is still to be called on
    // it.
    if (dropdownActionCallback)
        dropdownActionCallback(chosen);
    dismissDropdown();
}

} // namespace drovel
