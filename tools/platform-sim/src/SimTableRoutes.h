#pragma once
#include "PlatformSim.h"

namespace drovel::sim {

// "update_tb_custom_field": a table row's status ("row" and "col") or the whole table ("flag" 1 and
// the rows as JSON text in "data") of a job's "Table" field, kept in the stand-in's TableStore and
// recorded in its ledger. 200 with "message"; 201 for a label the job has no table under or a row
// it lacks; 400 for a request that names neither a cell nor the whole table. Failures (101, HTML,
// 500, time-out, a dropped connection) come from the stand-in's failure injection.
QList<PlatformSim::Route> tableRoutes(const PlatformSim &sim);

} // namespace drovel::sim
