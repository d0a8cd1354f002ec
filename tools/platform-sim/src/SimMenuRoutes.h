#pragma once
#include "PlatformSim.h"
#include "SimDayGenerator.h"

#include <functional>

namespace drovel::sim {

// What the side menu and the barcode lookup ask: "scan_tasks", "get_support_email" and
// "get_teams_tags_onsignup". A test sets other replies with PlatformSim::setReply.
QList<PlatformSim::Route> menuRoutes(const PlatformSim &sim);

// "scan_tasks" looking the code up among the tasks of the day the source gives for the token: a
// task matches by its "order_id", its "job_id" in decimal or its "barcode". Every match is
// assigned (status 200, the message counting them); no match answers 400.
using ScanDaySource = std::function<GeneratedDay(const QString &accessToken)>;
PlatformSim::Route scanTasksRoute(ScanDaySource source);

} // namespace drovel::sim
