#pragma once
#include "PlatformSim.h"

#include <QString>

namespace drovel::sim {

// What a marked reply carries in every value an app shows: a text before each text, one number in
// place of each amount or count. Ids, statuses, kinds, flags, times, places and addresses of files
// keep their values, so the reply still reads as the route's.
struct ReplyMark {
    QString text;
    qint64 number = 0;
};

// The reply with its JSON body marked; any other body unchanged.
SimReply markedReply(const SimReply &reply, const ReplyMark &mark);

} // namespace drovel::sim
