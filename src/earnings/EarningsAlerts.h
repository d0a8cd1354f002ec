#pragma once
#include "net/ActionAnswer.h"
#include "widgets/SignOutAlert.h"

#include <QJsonObject>
#include <QString>
#include <optional>

class QLabel;
class QWidget;

namespace kit {
class ViewController;
}

namespace drovel {

// The centred "No data found" of an empty earnings list, in the parent.
QLabel *makeNoDataLabel(QWidget *parent);

// An earnings reply's answer, its message read as any value (a number shows as its digits).
struct EarningsAnswer {
    ActionAnswer answer;
    QString message;
};
// The answer of a request that came back; one that did not shows its message as an error and gives
// none.
std::optional<EarningsAnswer> answerElseShowError(bool success, const QJsonObject &reply);

} // namespace drovel
