/*
 * Offers a list of texts on a one-column wheel at the bottom edge and hands the chosen one to a
 * delegate. The stored list links the steps: setValueArray fills it and reloads the wheel, the
 * data source methods read it for rows and titles, and Done reads it again to turn the selected
 * row into text.
 */
#include "widgets/CustomDropdown.h"

#include "util/Texts.h"
#include "widgets/BottomPickerClosing.h"

#include "kit/ui/View.h"

#include <QAction>

namespace drovel {

CustomDropdown::CustomDropdown(QWidget *parent) : QWidget(parent)
{
    toolbar = new QToolBar(this);
    kit::View::setBackgroundColor(toolbar, QColor(247, 247, 247));
    cancelButotn = toolbar->addAction(QString(), this, &CustomDropdown::cancelAction);
    auto *space = new QWidget(toolbar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(space);
    doneButton = toolbar->addAction(QString(), this, &CustomDropdown::doneAction);
    customPicker = new kit::PickerView(this);
    // The size comes before awakeFromNib because the hidden offset is taken from height().
    resize(375, 667);
    awakeFromNib();
}

void CustomDropdown::awakeFromNib()
{
    // No list is set at this point, so numberOfRows answers 0 until setValueArray is called.
    customPicker->setDelegate(this);
    customPicker->setDataSource(this);
    kit::View::setBackgroundColor(customPicker, Qt::white);
    const QPointF below(0, height());
    kit::View::setTranslation(customPicker, below);
    kit::View::setTranslation(toolbar, below);
    cancelButotn->setText(cancelText());
    doneButton->setText(doneText());
}

void CustomDropdown::setValueArray(std::optional<QStringList> values)
{
    // The list is stored before the reload, since the wheel's rows and titles are read from it.
    m_valueArray = std::move(values);
    customPicker->reloadAllComponents();
}

void CustomDropdown::resizeEvent(QResizeEvent *)
{
    const int w = width(), h = height();
    kit::View::setFrame(toolbar, QRect(0, h - toolbarHeight - pickerHeight, w, toolbarHeight));
    kit::View::setFrame(customPicker, QRect(0, h - pickerHeight, w, pickerHeight));
}

void CustomDropdown::moveOutOfView()
{
    kit::View::setTranslation(customPicker, QPointF(0, height()));
    kit::View::setTranslation(toolbar, QPointF(0, height()));
}

void CustomDropdown::doneAction()
{
    closeBottomPicker(this, {doneButton, cancelButotn}, [this] {
        const int row = customPicker->selectedRow(0);
        // This covers an unset list, an empty one and a row outside the list: with three texts,
        // rows 0 to 2 pass, while -1 or 3 is reported as a cancel.
        if (!m_valueArray || row < 0 || row >= m_valueArray->size()) {
            if (delegate)
                delegate->dropdownDidCancel();
            return;
        }
        if (delegate)
            delegate->dropdownDidSelectValue(m_valueArray->at(row));
    }, [this] { moveOutOfView(); });
}

void CustomDropdown::cancelAction()
{
    closeBottomPicker(this, {cancelButotn, doneButton}, [this] {
        if (delegate)
            delegate->dropdownDidCancel();
    }, [this] { moveOutOfView(); });
}

int CustomDropdown::numberOfComponents(kit::PickerView &)
{
    return 1;
}

int CustomDropdown::numberOfRows(kit::PickerView &, int)
{
    return m_valueArray ? int(m_valueArray->size()) : 0;
}

double CustomDropdown::rowHeight(kit::PickerView &, int)
{
    return 40;
}

QString CustomDropdown::attributedTitle(kit::PickerView &, int row, int)
{
    // value() gives an empty string for a row outside the list, where at() would require a valid
    // index.
    return m_valueArray ? m_valueArray->value(row) : QString();
}

void CustomDropdown::didSelectRow(kit::PickerView &, int, int)
{
    // The choice is read on Done.
}

} // namespace drovel
