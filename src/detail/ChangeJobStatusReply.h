#pragma once
#include <QJsonObject>

namespace drovel {

// The platform's answer to a status change, brought to the shapes the reply handling knows:
//   no usable answer (transport failure, a body that is no JSON object, an HTML page)
//                                    -> failure, status 999: the change is kept offline;
//   "status" 101, 200 or 410         -> success, the reply unchanged;
//   "status" 201 or 304              -> failure, status 201 with the reply's message;
//   another whole-number "status"    -> failure, that status with the reply's message;
//   no whole-number "status" ({}, "200" as text, a fraction)
//                                    -> failure, status 0: the message shows, nothing is applied.
// A missing or empty message becomes the generic failure text. Any thread; pure.
struct ChangeJobStatusReply {
    bool success = false;
    QJsonObject reply;

    static ChangeJobStatusReply normalise(bool answered, const QJsonObject &reply);
};

} // namespace drovel
