#include "fields/TaskTableController.h"

#include "fields/FieldTextView.h"
#include "fields/TaskTableCell.h"
#include "model/CustomFields.h"
#include "model/TaskTableData.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "state/TaskWord.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/CellButton.h"
#include "widgets/CopyableLabel.h"
#include "widgets/TemplateController.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/ActivityIndicatorView.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QIcon>
#include <QScrollBar>
#include <QPushButton>

namespace drovel {

const QColor TaskTableController::barColor(9, 41, 58);
const QColor TaskTableController::filledUnderline(21, 146, 206);

namespace {
constexpr char selectedProperty[] = "drovelSelected";
constexpr char normalImageProperty[] = "drovelNormalImage";
constexpr char selectedImageProperty[] = "drovelSelectedImage";

// The bar's buttons show one image when selected and another when not, as the platform's do.
void showSelection(QPushButton *button)
{
    const bool selected = button->property(selectedProperty).toBool();
    const QString name = button->property(selected ? selectedImageProperty : normalImageProperty).toString();
    if (!name.isEmpty())
        button->setIcon(QIcon(QPixmap::fromImage(kit::View::tinted(bundleImage(name), Qt::white))));
}

void setImages(QPushButton *button, const QString &normal, const QString &selected)
{
    if (!normal.isEmpty())
        button->setProperty(normalImageProperty, normal);
    button->setProperty(selectedImageProperty, selected);
    showSelection(button);
}

void setSelected(QPushButton *button, bool selected)
{
    if (!button)
        return;
    button->setProperty(selectedProperty, selected);
    showSelection(button);
}

bool isSelected(const QPushButton *button)
{
    return button && button->property(selectedProperty).toBool();
}

bool isEditableSide(const QString &side)
{
    return side == QLatin1String("1") || side == QLatin1String("3");
}

qint64 ruleValue(const AppOptionalFieldsPtr &rule)
{
    return rule && rule->value ? *rule->value : -1;
}
} // namespace

TaskTableController::TaskTableController(QObject *parent)
    : kit::ViewController(parent), currentTask(Singleton::shared().selectedTaskDetails)
{
}

TaskTableController::~TaskTableController()
{
    stopObservingKeyboard();
    if (taskTable) {
        taskTable->setDataSource(nullptr);
        taskTable->setDelegate(nullptr);
    }
}

CustomFields *TaskTableController::field() const
{
    if (!currentTask || !selectedIndex || !currentTask->customFieldArray)
        return nullptr;
    const auto &fields = *currentTask->customFieldArray;
    if (*selectedIndex < 0 || *selectedIndex >= fields.size())
        return nullptr;
    return fields.at(*selectedIndex).get();
}

TaskTableData *TaskTableController::table() const
{
    CustomFields *f = field();
    return f ? f->taskTableData.get() : nullptr;
}

int TaskTableController::columnForLine(int position) const
{
    const TaskTableData *t = table();
    return t ? t->columnForLine(position) : position;
}

bool TaskTableController::isEditMode() const
{
    return navigation && isSelected(navigation->editButton);
}

QWidget *TaskTableController::loadView()
{
    auto *root = new QWidget;
    root->resize(constants::screenBounds().size().toSize());
    kit::View::setBackgroundColor(root, QColor(242, 242, 242));
    taskTable = new kit::TableView(root);
    // A bar per row: a long table makes only the ones in view.
    taskTable->makesFootersInView = true;
    kit::View::setBackgroundColor(taskTable, QColor(242, 242, 242));
    activityIndicator = new kit::ActivityIndicatorView(root);
    return root;
}

void TaskTableController::viewDidLoad()
{
    activityIndicator->startAnimating();
    setUpNavigationBar();
    auto *tap = new kit::TapGestureRecognizer(view(), [this](kit::GestureRecognizer &) { backgroundTouch(); });
    tap->setCancelsTouchesInView(false);
    layoutContent();
}

void TaskTableController::layoutContent()
{
    kit::ViewController::layoutContent();
    QWidget *root = view();
    const int top = int(constants::navigationBarHeight());
    if (navigation)
        navigation->setGeometry(0, 0, root->width(), top);
    if (taskTable)
        taskTable->setGeometry(0, top, root->width(), std::max(0, root->height() - top - int(bottomConstraint)));
    if (activityIndicator)
        activityIndicator->move((root->width() - activityIndicator->width()) / 2, (root->height() - activityIndicator->height()) / 2);
}

void TaskTableController::setUpNavigationBar()
{
    auto *bar = kit::Nib::loadFirst<navigationBar>(QStringLiteral("navigationBar"));
    if (!bar)
        return;
    navigation = bar;
    bar->delegate = this;
    bar->setParent(view());
    kit::View::setBackgroundColor(bar, barColor);
    bar->setGeometry(0, 0, view()->width(), int(constants::navigationBarHeight()));
    const QString word = fleetTaskWord();
    bar->titleLabel->setText(word + QStringLiteral(": ") + (jobId ? QString::number(*jobId) : QString()));
    kit::View::setTextColor(bar->titleLabel, Qt::white);
    setImages(bar->backButton, QStringLiteral("back_btn"), QString());
    if (canEditTable()) {
        bar->editButton->setText(QString());
        setImages(bar->editButton, QStringLiteral("edit"), QStringLiteral("doneSmall"));
        bar->editButton->show();
        connect(bar->editButton, &QPushButton::clicked, this, &TaskTableController::editAction);
        setImages(bar->backButton, QString(), QStringLiteral("close"));
    } else {
        bar->editButton->hide();
    }
    bar->show();
    bar->raise();
}

bool TaskTableController::canEditTable() const
{
    if (taskStatus.value_or(true))
        return false;
    if (forEditTask)
        return true;
    const CustomFields *f = field();
    if (!f || !isEditableSide(f->appSide) || !currentTask)
        return false;
    return Singleton::isCustomFieldEditableAtStatus(jobStatus.value_or(-1), ruleValue(currentTask->arrivedOptionalField),
                                                    ruleValue(currentTask->acceptOptionalField), f->before_start);
}

bool TaskTableController::showsRowButtons(int section) const
{
    if (isEditMode())
        return false;
    const TaskTableData *t = table();
    if (!t || t->status.isEmpty())
        return false;
    if (!taskStatus.value_or(true)) {
        const CustomFields *f = field();
        if (!f || !isEditableSide(f->appSide))
            return false;
        const bool before = f->before_start;
        const qint64 status = jobStatus.value_or(-1);
        const qint64 accept = currentTask ? ruleValue(currentTask->acceptOptionalField) : -1;
        return (status == 1 && appOptionalField == 0 && !before) || (status == 4 && !before) ||
               (status == 0 && accept == 2 && before) || (status == 7 && before);
    }
    if (!taskStatus) // never told whether the task is read-only: nothing to show
        return false;
    if (section < 0 || section >= t->status.size())
        return false;
    const QString &text = t->status.at(section);
    return !text.isEmpty() && text.toInt() != 0;
}

void TaskTableController::backAction()
{
    if (!navigation)
        return;
    if (!isSelected(navigation->backButton)) {
        kit::Analytics::logEvent(QStringLiteral("custom_field_table_back"));
        dismissItself(true);
    }
    view()->setFocus();
    setSelected(navigation->backButton, false);
    setSelected(navigation->editButton, false);
    madeChanges = false;
    rebuildTableData();
    if (taskTable)
        taskTable->reloadData();
}

void TaskTableController::editAction()
{
    if (!navigation)
        return;
    if (!isSelected(navigation->editButton)) {
        setSelected(navigation->editButton, true);
        setSelected(navigation->backButton, true);
        taskTable->reloadData();
        return;
    }
    // The value being typed is stored first.
    if (QWidget *focused = QApplication::focusWidget())
        if (auto *text = qobject_cast<FieldTextView *>(focused))
            text->resignFirstResponder();
    if (!madeChanges) {
        setSelected(navigation->editButton, false);
        setSelected(navigation->backButton, false);
        taskTable->reloadData();
        return;
    }
    if (!validateRows())
        return;
    setSelected(navigation->editButton, false);
    madeChanges = false;
    setSelected(navigation->backButton, false);
    applyRowEdits();
    taskTable->reloadData();
    if (!forEditTask)
        editRow();
}

void TaskTableController::rebuildTableData()
{
    TaskTableData *t = table();
    if (!t)
        return;
    // Every line keeps its place, a missing value included, as when the table was first read.
    const int lines = int(t->typeArray.size()) - (t->indexOfStatusType.value_or(-1) >= 0 ? 1 : 0);
    t->detailArray.clear();
    for (const QJsonValue &rowValue : std::as_const(t->body)) {
        QJsonArray values;
        const QJsonArray row = rowValue.toArray();
        for (int position = 0; position < lines; ++position) {
            const int c = columnForLine(position);
            values.append(TaskTableData::lineValue(c < row.size() ? row.at(c).toObject() : QJsonObject()));
        }
        t->detailArray.append(values);
    }
}

void TaskTableController::showNoDataView()
{
    if (!taskTable)
        return;
    delete taskTable->findChild<QWidget *>(QStringLiteral("noDataView"), Qt::FindDirectChildrenOnly);
    auto *empty = new QWidget(taskTable);
    empty->setObjectName(QStringLiteral("noDataView"));
    kit::View::setBackgroundColor(empty, Qt::white);
    auto *image = new kit::ImageView(empty);
    image->setImage(bundleImage(QStringLiteral("no_data")));
    image->setContentMode(kit::ImageView::ContentMode::center);
    empty->setGeometry(taskTable->rect());
    image->setGeometry(empty->rect());
    empty->show();
    empty->raise();
}

void TaskTableController::showNoInternetView()
{
    NoInternetConnectionView::showIn(view(), internetToast, constants::navigationBarHeight(), true, this);
}

void TaskTableController::removeInternetToast()
{
    if (internetToast)
        internetToast->deleteLater();
    internetToast = nullptr;
}

void TaskTableController::backgroundTouch()
{
    if (QWidget *focused = QApplication::focusWidget())
        if (auto *text = qobject_cast<FieldTextView *>(focused))
            text->resignFirstResponder();
}

void TaskTableController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    observeKeyboard();
}

void TaskTableController::viewWillDisappear(bool animated)
{
    kit::ViewController::viewWillDisappear(animated);
    stopObservingKeyboard();
}

void TaskTableController::viewDidAppear(bool animated)
{
    kit::ViewController::viewDidAppear(animated);
    if (!firstTimeRun) {
        firstTimeRun = true;
        taskTable->setDataSource(this);
        taskTable->setDelegate(this);
        taskTable->registerCell(QStringLiteral("TaskTableCell"), [] {
            auto *cell = kit::Nib::loadFirst<TaskTableCell>(QStringLiteral("TaskTableCell"));
            return cell ? cell : new TaskTableCell;
        });
        activityIndicator->stopAnimating();
        activityIndicator->hide();
        taskTable->reloadData();
        taskTable->verticalScrollBar()->setValue(0);
        const TaskTableData *t = table();
        if (!t || t->body.isEmpty())
            showNoDataView();
    }
    kit::Dispatch::mainAfter(0.1, [self = QPointer<TaskTableController>(this)] {
        if (self && self->taskTable)
            self->taskTable->reloadData();
    });
}

// ---- Table view ----

int TaskTableController::numberOfSections(kit::TableView &)
{
    const TaskTableData *t = table();
    const int rows = t ? int(t->body.size()) : 0;
    if (rows > 0 && taskTable)
        delete taskTable->findChild<QWidget *>(QStringLiteral("noDataView"), Qt::FindDirectChildrenOnly);
    return rows;
}

int TaskTableController::numberOfRows(kit::TableView &, int)
{
    const TaskTableData *t = table();
    return t ? int(t->headerArray.size()) : 0;
}

double TaskTableController::heightForRow(kit::TableView &table, const kit::IndexPath &path)
{
    // Long values wrap: the line grows with them.
    const QString text = lineValue(path.section, path.row).toVariant().toString();
    if (text.size() < 30)
        return rowHeight;
    const QFont font = taskTable ? taskTable->font() : QFont();
    const double needed = QFontMetricsF(font).boundingRect(QRectF(0, 0, std::max(40, table.width() - 76), 1e6),
                                                           Qt::TextWordWrap, text).height();
    return std::max(rowHeight, needed + 42);
}

double TaskTableController::heightForHeader(kit::TableView &, int)
{
    return 5;
}

double TaskTableController::heightForFooter(kit::TableView &, int section)
{
    rowHeightForFooter = showsRowButtons(section) ? 48 : 5;
    return rowHeightForFooter;
}

QWidget *TaskTableController::viewForFooter(kit::TableView &list, int section)
{
    auto *bar = kit::Nib::loadFirst<TaskTableButton>(QStringLiteral("TaskTableButton"));
    if (!bar)
        bar = new TaskTableButton;
    bar->delegate = this;
    const bool shows = showsRowButtons(section);
    bar->resize(list.width(), shows ? 48 : 5);
    if (shows) {
        const TaskTableData *t = table();
        const QString text = t && section < t->status.size() ? t->status.at(section) : QString();
        bar->setButtonState(text.toInt(), section, taskStatus.value_or(false));
        bar->firstButton->show();
        bar->secondButton->show();
    } else {
        bar->firstButton->hide();
        bar->secondButton->hide();
    }
    return bar;
}

} // namespace drovel
