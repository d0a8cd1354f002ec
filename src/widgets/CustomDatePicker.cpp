/*
 * Builds a bottom sheet whose panel, bar and wheels are moved by one shared vertical translation:
 * the sheet's height while hidden, zero while shown. present() places the sheet over its owner and
 * brings the parts in, and fitToDataType() sets the wheels' mode and limits. Done and Cancel both
 * go through closeBottomPicker, which is handed one step that reports to the delegate and one that
 * moves the parts out. The picked moment leaves as text in a fixed locale, whatever locale the
 * wheels use.
 */
#include "widgets/CustomDatePicker.h"

#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/CustomFieldTypes.h"
#include "util/Texts.h"
#include "widgets/BottomPickerClosing.h"

#include "kit/core/Clock.h"
#include "kit/core/DateFormatter.h"
#include "kit/ui/Animation.h"
#include "kit/ui/DatePicker.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QAction>
#include <QJsonObject>

namespace drovel {

CustomDatePicker::CustomDatePicker(QWidget *parent) : QWidget(parent)
{
    // The nib's views, bottom up: the panel, the bar and the wheels, each moved on its own.
    bgView = new QWidget(this);
    kit::View::setBackgroundColor(bgView, Qt::white);
    toolbar = new QToolBar(this);
    kit::View::setBackgroundColor(toolbar, QColor(247, 247, 247));
    cancelButton = toolbar->addAction(QString(), this, &CustomDatePicker::cancelAction);
    // This blank expanding widget takes the bar's spare width and so pushes Done to the end
    // opposite Cancel.
    auto *space = new QWidget(toolbar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);
    doneButton = toolbar->addAction(QString(), this, &CustomDatePicker::doneAction);
    datePicker = new kit::DatePicker(this);
    // awakeFromNib takes the hidden offset from height() and touches each part, so the size and
    // the parts must be in place before it runs; here the offset is 667.
    resize(375, 667);
    awakeFromNib();
}

QString CustomDatePicker::displayLocale()
{
    const QString language = Singleton::shared().getLanguageCode();
    if (language != QLatin1String("en"))
        return language;
    // Before the agent's settings are loaded, the profile's default clock ("hh:mm a") applies.
    const auto agent = Singleton::shared().fleetDetails.load();
    // Details built from an empty object supply the default format. A format such as "HH:mm" has
    // no "a" and gives "en_GB"; "hh:mm a" gives "en".
    const QString clock = agent ? agent->timeFormat : FleetInfoDetails(QJsonObject{}).timeFormat;
    return clock.contains(QLatin1Char('a')) ? QStringLiteral("en") : QStringLiteral("en_GB");
}

void CustomDatePicker::awakeFromNib()
{
    kit::View::setBackgroundColor(datePicker, Qt::white);
    const QPointF below(0, height());
    kit::View::setTranslation(datePicker, below);
    kit::View::setTranslation(bgView, below);
    datePicker->preferredDatePickerStyle = kit::DatePicker::Style::wheels;
    datePicker->setLocaleIdentifier(displayLocale());
    kit::View::setTranslation(toolbar, below);
    cancelButton->setText(cancelText());
    doneButton->setText(doneText());
}

void CustomDatePicker::resizeEvent(QResizeEvent *)
{
    const int w = width(), h = height();
    // At a height of 667 the panel and the bar start at 407 and the wheels at 451, where the bar
    // ends. The three take up 260 in all, so an offset of 667 still puts them below the bottom
    // edge once the sheet has its owner's height.
    kit::View::setFrame(bgView, QRect(0, h - toolbarHeight - pickerHeight, w, toolbarHeight + pickerHeight));
    kit::View::setFrame(toolbar, QRect(0, h - toolbarHeight - pickerHeight, w, toolbarHeight));
    kit::View::setFrame(datePicker, QRect(0, h - pickerHeight, w, pickerHeight));
}

CustomDatePicker *CustomDatePicker::present(QWidget *over, CustomPickerDelegate *delegate, int tag, bool slideIn)
{
    auto *picker = kit::Nib::loadOrMake<CustomDatePicker>(QStringLiteral("CustomDatePicker"));
    picker->setParent(over);
    picker->setGeometry(0, 0, over->width(), over->height());
    picker->delegate = delegate;
    picker->setProperty("tag", tag);
    // Qt hides a widget when its parent is set, so show() has to come after setParent().
    picker->show();
    picker->raise();
    if (!slideIn) {
        picker->moveIntoView();
        return picker;
    }
    // The sheet may be deleted before the animation step runs; the guarded pointer is then null
    // and the step does nothing.
    QPointer<CustomDatePicker> shown(picker);
    kit::animate(1.0, 0, [shown] {
        if (shown)
            shown->moveIntoView();
    });
    return picker;
}

void CustomDatePicker::fitToDataType(const QString &dataType)
{
    if (!datePicker)
        return;
    datePicker->setDatePickerMode(fieldType::dateOnlyTypes().contains(dataType) ? kit::DatePicker::Mode::date
                                                                                : kit::DatePicker::Mode::dateAndTime);
    // The limit is the moment of this call and does not advance while the sheet is open. Types
    // other than these four leave both limits as they are.
    const QDateTime now = kit::Clock::now();
    if (dataType == QLatin1String("Date-Past") || dataType == QLatin1String("Datetime-Past"))
        datePicker->setMaximumDate(now);
    else if (dataType == QLatin1String("Date-Future") || dataType == QLatin1String("Datetime-Future"))
        datePicker->setMinimumDate(now);
}

void CustomDatePicker::moveIntoView()
{
    for (QWidget *view : {static_cast<QWidget *>(bgView), static_cast<QWidget *>(datePicker), static_cast<QWidget *>(toolbar)})
        kit::View::setTranslation(view, QPointF());
}

void CustomDatePicker::moveOutOfView()
{
    for (QWidget *view : {static_cast<QWidget *>(bgView), static_cast<QWidget *>(datePicker), static_cast<QWidget *>(toolbar)})
        kit::View::setTranslation(view, QPointF(0, height()));
}

void CustomDatePicker::doneAction()
{
    closeBottomPicker(this, {cancelButton, doneButton}, [this] {
        // The pattern follows the wheels' mode, so fitToDataType also decides the form of the
        // result. With a time, 14:05 is written as "02:05 PM"; the fixed locale keeps digits and
        // AM/PM marks independent of the app language.
        const bool dateOnly = datePicker->datePickerMode() == kit::DatePicker::Mode::date;
        const QString pattern = dateOnly ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm a");
        const QString picked = kit::DateFormatter(pattern, QStringLiteral("en_US_POSIX")).string(datePicker->date());
        if (delegate)
            delegate->pickerDidSelectDate(picked);
    }, [this] { moveOutOfView(); });
}

void CustomDatePicker::cancelAction()
{
    closeBottomPicker(this, {cancelButton, doneButton}, [this] {
        if (delegate)
            delegate->pickerDidCancel();
    }, [this] { moveOutOfView(); });
}

} // namespace drovel
