/*
 * Answers an online table change by turning the request's parameters into one call on the
 * simulator's table store, and the store's outcome into a status code in the JSON body. Parameters
 * are checked first, then the store is changed, and only a change that went through is noted in
 * the offline ledger. The handler keeps no state of its own.
 */
#include "SimTableRoutes.h"

#include "SimOfflineLedger.h"
#include "SimTables.h"

namespace drovel::sim {
namespace {
SimReply reply(int status, const QString &message)
{
    return SimReply::json({{"status", status}, {"message", message}, {"data", QJsonObject()}});
}

// Takes JSON numbers only: 3 and 3.0 pass, 2.5 fails because toInteger() falls back to 0 for it,
// and the text "3" is refused.
std::optional<qint64> whole(const QJsonValue &value)
{
    if (value.isDouble() && value.toDouble() == double(value.toInteger()))
        return value.toInteger();
    return std::nullopt;
}
} // namespace

QList<PlatformSim::Route> tableRoutes(const PlatformSim &)
{
    PlatformSim::Route update;
    update.path = QStringLiteral("update_tb_custom_field");
    update.requiredKeys = {QStringLiteral("custom_field_label"), QStringLiteral("job_id"), QStringLiteral("data")};
    update.handler = [](const RecordedRequest &r, PlatformSim &sim) {
        const QJsonObject &p = r.parameters;
        const auto jobId = whole(p.value(QStringLiteral("job_id")));
        if (!jobId)
            return reply(400, QStringLiteral("Invalid job"));
        const QString label = p.value(QStringLiteral("custom_field_label")).toString();
        TableStore::Outcome outcome;
        // A missing flag gives an empty optional, which is not equal to 1, so the request is read
        // as a cell change.
        if (whole(p.value(QStringLiteral("flag"))) == 1) {
            outcome = sim.tables().replaceBody(*jobId, label, p.value(QStringLiteral("data")).toString());
        } else {
            const auto row = whole(p.value(QStringLiteral("row")));
            const auto column = whole(p.value(QStringLiteral("col")));
            if (!row || !column)
                return reply(400, QStringLiteral("row and col, or flag, are required"));
            outcome = sim.tables().setCell(*jobId, label, *row, *column, p.value(QStringLiteral("data")));
        }
        switch (outcome) {
        case TableStore::Outcome::unknownLabel: return reply(201, QStringLiteral("Custom field not found"));
        case TableStore::Outcome::unknownRow: return reply(201, QStringLiteral("Row not found"));
        case TableStore::Outcome::badBody: return reply(400, QStringLiteral("Invalid table data"));
        // No stamp is passed above, so the store does not answer repeated here and what is left is
        // applied.
        default: break;
        }
        sim.offlineLedger().applyUpload(r.path, p);
        return reply(200, QStringLiteral("Table updated successfully"));
    };
    return {update};
}

} // namespace drovel::sim
