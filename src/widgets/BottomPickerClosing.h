#pragma once
#include <QAction>
#include <QList>
#include <QWidget>
#include <functional>

namespace drovel {

// How the two bottom pickers close: the first tap disables both buttons, the owner hears the outcome,
// the picker slides down by its own height in 0.4 s and then leaves its superview (and is deleted
// with it). The report may come without an owner; the slide-out runs all the same.
void closeBottomPicker(QWidget *sheet, const QList<QAction *> &buttonsInOrder, const std::function<void()> &report,
                       const std::function<void()> &moveOutOfView);

constexpr double bottomPickerSlideOutDuration = 0.4;

} // namespace drovel
