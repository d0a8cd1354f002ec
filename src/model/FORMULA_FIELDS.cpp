#include "model/FORMULA_FIELDS.h"

#include "util/JsonRead.h"

namespace drovel {

FORMULA_FIELDS::FORMULA_FIELDS(const QJsonObject &json)
    : display_name(json::stringFromAny(json.value(QStringLiteral("display_name")))),
      key(json::stringFromAny(json.value(QStringLiteral("key")))),
      type(json::numberOrText(json, QStringLiteral("type"))),
      expression(json::stringFromAny(json.value(QStringLiteral("expression")))),
      replaced_exp(json::stringFromAny(json.value(QStringLiteral("replaced_exp")))),
      sum(json::stringFromAny(json.value(QStringLiteral("sum"))))
{
}

} // namespace drovel
