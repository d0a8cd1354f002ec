#pragma once
#include "store/SessionEndedAlert.h"

#include <QString>

class QLabel;
class QWidget;

namespace kit {
class ViewController;
}

namespace drovel {

// The centred "No data found" of an empty earnings list, in the parent.
QLabel *makeNoDataLabel(QWidget *parent);

} // namespace drovel
