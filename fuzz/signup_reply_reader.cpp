// Arbitrary bytes as a reply of the sign-up roads (sign-up, one-time code, the state refresh, the
// acknowledgement, teams and tags, the template submission). Judged by the request layer, read as
// the sign-up screens read it, and the profiles it brings made the session's agent, whose template
// is then laid out and checked. Nothing may crash.
#include "FuzzEnvironment.h"

#include "net/NetworkingHelper.h"
#include "signup/CheckrTNCVC.h"
#include "signup/SignupModel.h"
#include "signup/SignupReplies.h"
#include "state/CheckrURL.h"
#include "state/Constants.h"
#include "state/FleetInfoDetails.h"
#include "state/Singleton.h"
#include "util/JsonRead.h"
#include "util/VehicleTypes.h"

#include <QByteArray>
#include <QJsonDocument>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setUpFuzzEnvironment();
    drovel::Singleton::setMessagePresenter([](const QString &, drovel::ERROR_TYPE) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace drovel;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    NetworkingHelper::handleResponse(doc.isObject(), doc.object(), [](bool, const QJsonObject &judged) {
        const QJsonObject reply = judged.value(QStringLiteral("data")).toObject();
        if (const std::optional<qint64> status = signupReply::registrationStatus(reply))
            (void)status;
        (void)json::textList(reply, QStringLiteral("tags"));
        (void)json::textList(reply, QStringLiteral("teams"));
        for (const QJsonObject &profile : signupReply::profiles(reply)) {
            auto agent = std::make_shared<FleetInfoDetails>(profile);
            (void)backgroundCheckConsentDue(*agent);
            (void)VehicleTypes::indexForTransportType(agent->transportType.value_or(QString()));
            if (agent->checkrURL)
                (void)CheckrTNCVC::documentAddress(agent->checkrURL->first, agent->companyName);
            (void)CheckrTNCVC::withCompanyName(agent->fleet_signup_info.value_or(QString()), agent->companyName);
            Singleton::shared().fleetDetails = agent;
            SignupModel model;
            model.setUpSections();
            for (int section = 0; section < model.sections.size(); ++section)
                if (model.sections.at(section) != DETAIL_SECTION::teams && !model.field(section))
                    __builtin_trap(); // every field section has its field
            (void)model.mandatoryFieldsMissing();
        }
    });
    return 0;
}
