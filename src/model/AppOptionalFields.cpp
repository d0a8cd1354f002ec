/*
 * Builds a rule from JSON or from a keyed archive, and writes it back to an archive. Both JSON
 * constructors run the same read template, so a QJsonObject and an ObjectView follow the same
 * steps. The archive pair keeps an absent setting distinct from a zero or false one.
 */
#include "model/AppOptionalFields.h"

#include "model/ArchiveSupport.h"
#include "model/ModelSupport.h"
#include "util/JsonRead.h"
#include "util/JsonView.h"

namespace drovel {

template <typename Object>
void AppOptionalFields::read(const Object &json)
{
    // Latin-1 keys compare with the stored ones byte for byte: a day reads thousands of rules.
    label = json::text(json.value(QLatin1String("label"))).value_or(QString());
    required = model::flagFromJson(json.value(QLatin1String("required")));
    const auto v = json.value(QLatin1String("value"));
    // A text goes through leadingInteger; other kinds go through wholeOrBoolean, and 0 stands in
    // when that gives nothing.
    if (v.isString())
        value = model::leadingInteger(v.toString());
    else
        value = model::wholeOrBoolean(v).value_or(0);
}

AppOptionalFields::AppOptionalFields(const QJsonObject &json)
{
    read(json);
}

AppOptionalFields::AppOptionalFields(const json::ObjectView &json)
{
    read(json);
}

AppOptionalFields::AppOptionalFields(const kit::KeyedUnarchiver &coder)
    : label(archive::text(coder, QStringLiteral("label")).value_or(QString())),
      required(archive::flag(coder, QStringLiteral("required"))),
      value(archive::integer(coder, QStringLiteral("value")))
{
}

void AppOptionalFields::encode(kit::KeyedArchiver &coder) const
{
    coder.encode(QStringLiteral("label"), label);
    // An absent setting writes no key, and the archive constructor reads a missing key as absent,
    // not as the member's default.
    archive::encodeIfPresent(coder, QStringLiteral("required"), required);
    archive::encodeIfPresent(coder, QStringLiteral("value"), value);
}

AppOptionalFieldsPtr AppOptionalFields::copy() const
{
    return std::make_shared<AppOptionalFields>(*this);
}

} // namespace drovel
