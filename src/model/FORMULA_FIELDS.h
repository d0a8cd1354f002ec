#pragma once
#include <QJsonObject>
#include <QString>
#include <memory>
#include <optional>

namespace drovel {

class FORMULA_FIELDS;
using FormulaFieldsPtr = std::shared_ptr<FORMULA_FIELDS>;

// One earnings or pricing item of a completed task, as the completion reply lists it.
class FORMULA_FIELDS {
public:
    explicit FORMULA_FIELDS(const QJsonObject &json);
    static FormulaFieldsPtr initFromJson(const QJsonObject &json) { return std::make_shared<FORMULA_FIELDS>(json); }

    QString display_name;
    QString key;
    // A number or a numeric text in the reply.
    std::optional<qint64> type;
    QString expression;
    QString replaced_exp;
    QString sum;
};

} // namespace drovel
