#include "fields/TaskTableController.h"

#include "fields/FieldTextView.h"
#include "fields/TaskTableCell.h"
#include "location/AddressController.h"
#include "model/TaskTableData.h"
#include "state/AgentPosition.h"
#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/DefaultsKeys.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/WebDirectionsAlert.h"
#include "widgets/CellButton.h"
#include "widgets/ErrorView.h"
#include "widgets/TemplateController.h"

#include "kit/core/Analytics.h"
#include "kit/core/Dispatch.h"
#include "kit/core/NotificationCenter.h"
#include "kit/core/UserDefaults.h"
#include "kit/ui/AlertController.h"
#include "kit/ui/Application.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Keyboard.h"

#include <QLabel>
#include <QLineEdit>
#include <QUrl>

namespace drovel {
namespace {
const QColor placeholderGrey = Qt::lightGray;

QString selectAValueText()
{
    return localized(QStringLiteral("Select a value"));
}

int linePosition(int tag) { return tag % 1000; }
int lineSection(int tag) { return tag / 1000; }
} // namespace

QString TaskTableController::lineText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return json::numberText(value.toDouble());
    return QString();
}

QJsonObject TaskTableController::columnAt(int column) const
{
    const TaskTableData *t = table();
    return t && column >= 0 && column < t->head.size() ? t->head.at(column).toObject() : QJsonObject();
}

QJsonValue TaskTableController::lineValue(int section, int position) const
{
    const TaskTableData *t = table();
    if (!t || section < 0 || section >= t->detailArray.size())
        return QJsonValue();
    const QJsonArray &row = t->detailArray.at(section);
    return position >= 0 && position < row.size() ? row.at(position) : QJsonValue();
}

void TaskTableController::setLineValue(int section, int position, const QJsonValue &value)
{
    TaskTableData *t = table();
    if (!t || section < 0 || section >= t->detailArray.size())
        return;
    QJsonArray &row = t->detailArray[section];
    if (position < 0 || position >= row.size())
        return;
    row[position] = value;
}

TaskTableCell *TaskTableController::visibleLine(int tag) const
{
    return taskTable ? qobject_cast<TaskTableCell *>(taskTable->cellForRow({lineSection(tag), linePosition(tag)})) : nullptr;
}

QWidget *TaskTableController::cellForRow(kit::TableView &list, const kit::IndexPath &path)
{
    auto *cell = qobject_cast<TaskTableCell *>(list.dequeueReusableCell(QStringLiteral("TaskTableCell"), path));
    if (!cell)
        return new QWidget;
    cell->subTitleField->hide();
    cell->actionButton->hide();
    cell->actionButton->removeActions();
    cell->tableCollectionView->hide();
    FieldTextView *text = cell->subTitleTextView;
    text->clear();
    text->tag = path.section * 1000 + path.row;
    text->setTextColor(Qt::black);
    text->setInputMethodHints(Qt::ImhNone);
    if (!text->property("drovelHooked").toBool()) {
        text->setProperty("drovelHooked", true);
        text->shouldBeginEditing = [this, text] { return textViewShouldBeginEditing(*text); };
        connect(text, &FieldTextView::textEdited, this, [this, text] { textViewDidChange(*text); });
        connect(text, &FieldTextView::didEndEditing, this, [this, text] { textViewDidEndEditing(*text); });
    }
    QPalette tint = text->palette();
    tint.setColor(QPalette::Highlight, colors::themeColor());
    text->setPalette(tint);

    const QJsonObject column = columnAt(columnForLine(path.row));
    const QString side = json::stringFromAny(column.value(QStringLiteral("app_side")));
    const bool editable = isEditMode() && (side == QLatin1String("1") || forEditTask);
    cell->underline->setHidden(!editable);
    text->setReadOnly(!editable);

    const QString required = json::stringFromAny(column.value(QStringLiteral("required")));
    const TaskTableData *t = table();
    const QString title = t && path.row < t->headerArray.size() ? t->headerArray.at(path.row) : QString();
    cell->titleLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Medium"), 12));
    cell->titleLabel->setText(title.toHtmlEscaped() +
                              (required == QLatin1String("1") ? QStringLiteral("<span style=\"color:red\"> *</span>") : QString()));

    const QString type = column.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("text"))
        configureTextCell(*cell, path, false);
    else if (type == QLatin1String("dropdown"))
        configureTextCell(*cell, path, true);
    else if (type == QLatin1String("number"))
        configureNumberCell(*cell, path);
    else if (type == QLatin1String("phone"))
        configurePhoneCell(*cell, path);
    else if (type == QLatin1String("location"))
        configureLocationCell(*cell, path);
    else
        text->setPlainText(unsupportedText());

    if (editable)
        colourUnderline(*cell, text->toPlainText());
    cell->layoutContent();
    return cell;
}

void TaskTableController::colourUnderline(TaskTableCell &cell, const QString &text)
{
    const bool empty = text.isEmpty() || text == selectAValueText();
    cell.setUnderlineColor(empty ? QColor(Qt::red) : filledUnderline);
}

void TaskTableController::configureTextCell(TaskTableCell &cell, const kit::IndexPath &path, bool dropDown)
{
    QString value = lineText(lineValue(path.section, path.row));
    // An unchosen drop-down holds its list of choices.
    if (dropDown && value.split(QLatin1Char(',')).size() >= 2)
        value.clear();
    cell.subTitleTextView->setPlainText(value);
    if (!dropDown) {
        cell.actionButton->hide();
        return;
    }
    CellButton *button = cell.actionButton;
    button->tag = cell.subTitleTextView->tag;
    connect(button, &QPushButton::clicked, this, [this, button] { openDropDown(button); });
    button->setNormalImage(QStringLiteral("dropdownDown"));
    button->show();
    if (value.isEmpty()) {
        cell.subTitleTextView->setPlainText(selectAValueText());
        cell.subTitleTextView->setTextColor(placeholderGrey);
    } else {
        cell.subTitleTextView->setTextColor(Qt::black);
    }
}

void TaskTableController::configureNumberCell(TaskTableCell &cell, const kit::IndexPath &path)
{
    cell.subTitleTextView->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    cell.subTitleTextView->setPlainText(lineText(lineValue(path.section, path.row)));
}

void TaskTableController::configurePhoneCell(TaskTableCell &cell, const kit::IndexPath &path)
{
    cell.subTitleTextView->setInputMethodHints(Qt::ImhDigitsOnly);
    const QJsonValue value = lineValue(path.section, path.row);
    cell.subTitleTextView->setPlainText(value.isString() ? value.toString() : QString());
    CellButton *button = cell.actionButton;
    button->tag = cell.subTitleTextView->tag;
    connect(button, &QPushButton::clicked, this, [this, button] { openPhone(button); });
    button->setNormalImage(QStringLiteral("call"));
    button->show();
}

void TaskTableController::configureLocationCell(TaskTableCell &cell, const kit::IndexPath &path)
{
    const QJsonValue address = lineValue(path.section, path.row).toObject().value(QStringLiteral("add"));
    cell.subTitleTextView->setPlainText(address.isString() ? address.toString() : QString());
    CellButton *button = cell.actionButton;
    button->tag = cell.subTitleTextView->tag;
    connect(button, &QPushButton::clicked, this, [this, button] { navigationButtonAction(button); });
    button->setNormalImage(QStringLiteral("directions"));
    button->show();
}

// ---- Typing ----

bool TaskTableController::textViewShouldBeginEditing(FieldTextView &textView)
{
    const QString type = columnAt(columnForLine(linePosition(textView.tag))).value(QStringLiteral("type")).toString();
    if (type == QLatin1String("location")) {
        auto *picker = new AddressController;
        picker->setDelegate(this);
        picker->createTaskAddressView = &textView;
        picker->textViewTag = textView.tag;
        picker->setModalPresentationStyle(kit::ModalPresentationStyle::overFullScreen);
        present(picker, true);
        return false;
    }
    if (type == QLatin1String("dropdown")) {
        kit::Dispatch::mainAfter(pickerDelay, [self = QPointer<TaskTableController>(this), tag = textView.tag] {
            if (self)
                self->presentDropDownPicker(tag);
        });
        return false;
    }
    textView.setInputMethodHints(type == QLatin1String("number")  ? Qt::ImhFormattedNumbersOnly
                                 : type == QLatin1String("phone") ? Qt::ImhDigitsOnly
                                                                  : Qt::ImhNone);
    return true;
}

void TaskTableController::textViewDidChange(FieldTextView &textView)
{
    madeChanges = true;
    if (TaskTableCell *cell = visibleLine(textView.tag))
        cell->setUnderlineColor(textView.toPlainText().isEmpty() ? QColor(Qt::red) : filledUnderline);
}

void TaskTableController::textViewDidEndEditing(FieldTextView &textView)
{
    const QString trimmed = textView.toPlainText().trimmed();
    if (trimmed.isEmpty())
        if (TaskTableCell *cell = visibleLine(textView.tag))
            cell->setUnderlineColor(Qt::red);
    setLineValue(lineSection(textView.tag), linePosition(textView.tag), trimmed);
}

// ---- Drop-downs ----

void TaskTableController::openDropDown(CellButton *sender)
{
    if (!sender || !isEditMode())
        return;
    // Only lines the agent may change: edit mode alone would open columns the platform locked.
    const QJsonObject column = columnAt(columnForLine(linePosition(sender->tag)));
    if (!forEditTask && json::stringFromAny(column.value(QStringLiteral("app_side"))) != QLatin1String("1"))
        return;
    kit::Analytics::logEvent(QStringLiteral("custom_field_table_call"));
    kit::CrashReports::logCustomEvent(QStringLiteral("Task Table Open Dropdown"));
    kit::Dispatch::mainAfter(pickerDelay, [self = QPointer<TaskTableController>(this), tag = sender->tag] {
        if (self)
            self->presentDropDownPicker(tag);
    });
}

void TaskTableController::presentDropDownPicker(int tag)
{
    backgroundTouch();
    if (TaskTableCell *cell = visibleLine(tag)) {
        cell->subTitleTextView->setInputMethodHints(Qt::ImhNone);
        if (cell->subTitleTextView->textColor() == placeholderGrey) {
            cell->subTitleTextView->clear();
            cell->subTitleTextView->setTextColor(Qt::black);
        }
    }
    const TaskTableData *t = table();
    const int position = linePosition(tag);
    const QString title = t && position < t->headerArray.size() ? t->headerArray.at(position) : QString();
    auto *picker = new TemplateController;
    drowDownWithSearch = picker;
    if (t) {
        // The first entry when it names the column, else the last one that does.
        std::optional<QJsonObject> entry;
        for (qsizetype i = 0; i < t->arrDropDown.size(); ++i) {
            if (t->arrDropDown.at(i).value(QStringLiteral("head")).toString() != title)
                continue;
            entry = t->arrDropDown.at(i);
            if (i == 0)
                break;
        }
        if (entry) {
            const QJsonArray choices = entry->value(QStringLiteral("dropdown")).toArray();
            QStringList texts;
            QStringList values;
            for (const QJsonValue &choice : choices) {
                if (choice.isString())
                    texts << choice.toString();
                else if (choice.isObject() && choice.toObject().value(QStringLiteral("value")).isString())
                    values << choice.toObject().value(QStringLiteral("value")).toString();
            }
            picker->itemArray = values.isEmpty() ? texts : values;
        }
    }
    picker->placeholderValue = title;
    picker->setDelegate(this);
    picker->tag = tag;
    picker->setModalPresentationStyle(kit::ModalPresentationStyle::overCurrentContext);
    stopObservingKeyboard();
    present(picker, false);
}

void TaskTableController::didSelectItem(const QString &value, qint64 tag, bool isCancelled, qint64, int)
{
    if (isCancelled)
        return;
    madeChanges = true;
    setLineValue(lineSection(int(tag)), linePosition(int(tag)), value);
    if (taskTable)
        taskTable->reloadData();
}

void TaskTableController::didPickAddress(const QGeoCoordinate &location, const QString &address, int tag)
{
    madeChanges = true;
    setLineValue(lineSection(tag), linePosition(tag),
                 QJsonObject{{QStringLiteral("add"), address},
                             {QStringLiteral("lat"), location.latitude()},
                             {QStringLiteral("lng"), location.longitude()}});
    if (TaskTableCell *cell = visibleLine(tag)) {
        cell->subTitleTextView->setPlainText(address);
        cell->setUnderlineColor(address.isEmpty() ? QColor(Qt::red) : filledUnderline);
    }
}

// ---- Phone and navigation ----

void TaskTableController::openPhone(CellButton *sender)
{
    if (!sender)
        return;
    kit::Analytics::logEvent(QStringLiteral("custom_field_table_call"));
    kit::CrashReports::logCustomEvent(QStringLiteral("Task Table Open Phone"));
    const QJsonValue value = lineValue(lineSection(sender->tag), linePosition(sender->tag));
    if (!value.isString()) {
        Singleton::shared().showErrorMessage(callingNotAvailableText(), ERROR_TYPE::error);
        return;
    }
    // Only dialable characters reach the link; a value without any does nothing.
    if (const auto link = Singleton::telURL(value.toString()))
        kit::Application::openURL(*link);
}

void TaskTableController::navigationButtonAction(CellButton *sender)
{
    if (!sender)
        return;
    const QJsonObject place = lineValue(lineSection(sender->tag), linePosition(sender->tag)).toObject();
    const double latitude = place.value(QStringLiteral("lat")).toDouble(0);
    const double longitude = place.value(QStringLiteral("lng")).toDouble(0);
    const QString mode = Singleton::shared().directionsMode();
    kit::Analytics::logEvent(QStringLiteral("task_detail_map_navigation_start"));
    kit::CrashReports::logCustomEvent(QStringLiteral("Map Start Navigation"));
    const QGeoCoordinate start = AgentPosition::currentFix().value_or(QGeoCoordinate(0, 0));
    kit::UserDefaults &defaults = kit::UserDefaults::standard();
    const bool waze = defaults.kind(keys::navigationMap) == kit::UserDefaults::Kind::Integer &&
                      defaults.integer(keys::navigationMap) != 0;
    const QString appName = waze ? wazeText() : googleMapText();
    const QUrl link(Singleton::navigationURLString(mode, latitude, longitude));
    if (kit::Application::canOpenURL(link)) {
        kit::Application::openURL(link);
        return;
    }
    const QUrl web(Singleton::webDirectionsURLString(start.latitude(), start.longitude(), latitude, longitude, mode));
    present(makeWebDirectionsAlert(appName, web), true);
}

// ---- Keyboard ----

void TaskTableController::observeKeyboard()
{
    kit::Keyboard::observe(this, [this](const kit::Notification &n) { keyboardWillShow(n); },
                           [this](const kit::Notification &n) { keyboardWillHide(n); });
}

void TaskTableController::stopObservingKeyboard()
{
    kit::Keyboard::stopObserving(this);
}

void TaskTableController::keyboardWillShow(const kit::Notification &notification)
{
    const QRectF keyboard = notification.userInfo.value(kit::Keyboard::frameEndKey).toRectF();
    Singleton::shared().keyboardSize = keyboard.size();
    bottomConstraint = keyboard.height() + 20;
    layoutContent();
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(false);
}

void TaskTableController::keyboardWillHide(const kit::Notification &)
{
    Singleton::shared().keyboardSize = QSizeF(0, 0);
    bottomConstraint = 0;
    layoutContent();
    if (Singleton::shared().errorMessageView)
        Singleton::shared().moveErrorMessageWithKeyboard(true);
}

} // namespace drovel
