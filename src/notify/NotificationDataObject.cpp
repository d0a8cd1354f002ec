#include "notify/NotificationDataObject.h"

#include "kit/core/IntegerConversion.h"
#include "kit/core/KeyedArchiver.h"
#include "util/JsonRead.h"

#include <QCborArray>
#include <QJsonArray>

namespace drovel {
namespace {
// A whole JSON number; a fraction counts as a value of an unusable kind.
std::optional<qint64> whole(const QJsonValue &v)
{
    return v.isDouble() ? kit::exactInteger(v.toDouble()) : std::nullopt;
}

// A whole number, or a text read as one; `unparsed` for a text that does not read, `absent` otherwise.
std::optional<qint64> integerOf(const QJsonObject &o, const QString &key, std::optional<qint64> unparsed,
                                std::optional<qint64> absent)
{
    const QJsonValue v = o.value(key);
    if (auto n = whole(v))
        return n;
    if (v.isString()) {
        const auto parsed = json::parseWholeNumber(v.toString());
        return parsed ? parsed : unparsed;
    }
    return absent;
}

QString textOrEmpty(const QJsonObject &o, const QString &key)
{
    return json::text(o, key).value_or(QString());
}

QString textOrNumber(const QJsonObject &o, const QString &key)
{
    return json::textOrNumberAsText(o, key).value_or(QString());
}

template <class T>
void encodeOptional(kit::KeyedArchiver &a, const QString &key, const std::optional<T> &value)
{
    if (value)
        a.encode(key, *value);
}

std::optional<QString> decodeText(const kit::KeyedUnarchiver &u, const QString &key)
{
    const QCborValue v = u.decodeValue(key);
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

std::optional<qint64> decodeInteger(const kit::KeyedUnarchiver &u, const QString &key)
{
    const QCborValue v = u.decodeValue(key);
    if (v.isInteger())
        return v.toInteger();
    return v.isDouble() ? kit::exactInteger(v.toDouble()) : std::nullopt;
}
} // namespace

NotificationDataObject::NotificationDataObject(const QJsonObject &p)
    : job_id(-1), accept_button(-1), flag(-1), battery_usage(0), vertical(0), registrationStatus(0), channelId(0),
      jsonObject(p)
{
    if (const QJsonValue attrs = p.value(QStringLiteral("custom_attributes")); attrs.isObject()) {
        customeArrtibutes = attrs.toObject();
        const QJsonValue image = customeArrtibutes.value(QStringLiteral("image"));
        if (!customeArrtibutes.isEmpty() && image.isObject()) {
            const QString url = json::nonBlankStringFromAny(image.toObject().value(QStringLiteral("thumbnail_url")));
            if (!url.isEmpty())
                thumbImageUrl = url;
        }
    }
    end_time = textOrEmpty(p, QStringLiteral("end_time"));
    start_time = textOrEmpty(p, QStringLiteral("start_time"));
    from_drovel = textOrNumber(p, QStringLiteral("from_drovel"));
    start_address = textOrEmpty(p, QStringLiteral("start_address"));
    job_id = integerOf(p, QStringLiteral("job_id"), std::nullopt, -1);
    end_address = textOrEmpty(p, QStringLiteral("end_address"));
    d = textOrEmpty(p, QStringLiteral("d"));
    m = textOrEmpty(p, QStringLiteral("m"));
    cust_name = textOrEmpty(p, QStringLiteral("cust_name"));
    pickupName = textOrEmpty(p, QStringLiteral("pick_name"));
    message = textOrEmpty(p, QStringLiteral("message"));
    accept_button = integerOf(p, QStringLiteral("accept_button"), -1, -1);
    flag = integerOf(p, QStringLiteral("flag"), -1, -1);
    job_type = integerOf(p, QStringLiteral("job_type"), -1, -1);
    const QJsonValue t = p.value(QStringLiteral("timer"));
    if (t.isString())
        timer = t.toString() == QLatin1String("-") ? QStringLiteral("-1") : t.toString();
    else if (t.isDouble())
        timer = json::numberText(t.toDouble());
    else
        timer = QStringLiteral("-1");
    isAvailable = integerOf(p, QStringLiteral("is_available"), std::nullopt, std::nullopt);
    isTaxi = integerOf(p, QStringLiteral("vertical"), std::nullopt, 0);
    incomplete_data = integerOf(p, QStringLiteral("incomplete_data"), std::nullopt, 0);
    jobs = QList<QJsonObject>();
    if (const QJsonValue list = p.value(QStringLiteral("jobs")); list.isArray()) {
        QList<QJsonObject> read;
        bool allObjects = true;
        for (const QJsonValue &j : list.toArray()) {
            allObjects = allObjects && j.isObject();
            read.append(j.toObject());
        }
        if (allObjects)
            jobs = read;
    }
    battery_usage = integerOf(p, QStringLiteral("battery_usage"), 0, 0);
    registrationStatus = integerOf(p, QStringLiteral("registration_status"), 0, 0);
    admin_action_message = textOrEmpty(p, QStringLiteral("admin_action_message"));
    channelId = integerOf(p, QStringLiteral("channel_id"), 0, 0);
    chat_transaction_id = textOrNumber(p, QStringLiteral("chat_transaction_id"));
    if (const QJsonValue ids = p.value(QStringLiteral("job_ids")); ids.isArray()) {
        QList<qint64> read;
        bool allWhole = true;
        for (const QJsonValue &id : ids.toArray()) {
            const auto n = whole(id);
            allWhole = allWhole && n.has_value();
            read.append(n.value_or(0));
        }
        if (allWhole)
            jobIds = read;
    }
}

void NotificationDataObject::completeFromChatAlert()
{
    const QJsonValue alert = jsonObject.value(QStringLiteral("aps")).toObject().value(QStringLiteral("alert"));
    if (alert.isObject()) {
        const QJsonObject a = alert.toObject();
        if (auto title = json::text(a, QStringLiteral("title")))
            murmoTitle = *title;
        if (auto body = json::text(a, QStringLiteral("body")))
            murmoBody = *body;
        if (chat_transaction_id.isEmpty())
            chat_transaction_id = textOrNumber(a, QStringLiteral("chat_transaction_id"));
        if (channelId.value_or(0) == 0)
            if (auto channel = integerOf(a, QStringLiteral("channel_id"), std::nullopt, std::nullopt))
                channelId = channel;
    } else if (alert.isString()) {
        murmoTitle = QStringLiteral("DROVEL AGENT");
        murmoBody = alert.toString();
    }
}

QByteArray NotificationDataObject::archived() const
{
    kit::KeyedArchiver a;
    encodeOptional(a, QStringLiteral("thumbImageUrl"), thumbImageUrl);
    a.encodeJson(QStringLiteral("customeArrtibutes"), customeArrtibutes);
    encodeOptional(a, QStringLiteral("end_time"), end_time);
    encodeOptional(a, QStringLiteral("start_time"), start_time);
    encodeOptional(a, QStringLiteral("from_drovel"), from_drovel);
    encodeOptional(a, QStringLiteral("start_address"), start_address);
    encodeOptional(a, QStringLiteral("job_id"), job_id);
    encodeOptional(a, QStringLiteral("end_address"), end_address);
    encodeOptional(a, QStringLiteral("d"), d);
    encodeOptional(a, QStringLiteral("cust_name"), cust_name);
    encodeOptional(a, QStringLiteral("message"), message);
    encodeOptional(a, QStringLiteral("accept_button"), accept_button);
    encodeOptional(a, QStringLiteral("flag"), flag);
    encodeOptional(a, QStringLiteral("job_type"), job_type);
    encodeOptional(a, QStringLiteral("timer"), timer);
    encodeOptional(a, QStringLiteral("m"), m);
    encodeOptional(a, QStringLiteral("pickupName"), pickupName);
    encodeOptional(a, QStringLiteral("isAvailable"), isAvailable);
    encodeOptional(a, QStringLiteral("isTaxi"), isTaxi);
    encodeOptional(a, QStringLiteral("incomplete_data"), incomplete_data);
    if (jobs) {
        QJsonArray list;
        for (const QJsonObject &j : *jobs)
            list.append(j);
        a.encodeJson(QStringLiteral("jobs"), list);
    }
    encodeOptional(a, QStringLiteral("battery_usage"), battery_usage);
    encodeOptional(a, QStringLiteral("registrationStatus"), registrationStatus);
    a.encode(QStringLiteral("admin_action_message"), admin_action_message);
    encodeOptional(a, QStringLiteral("channelId"), channelId);
    QJsonArray ids;
    for (qint64 id : jobIds)
        ids.append(id);
    a.encodeJson(QStringLiteral("jobIds"), ids);
    a.encode(QStringLiteral("chat_transaction_id"), chat_transaction_id);
    return a.encodedData();
}

std::shared_ptr<NotificationDataObject> NotificationDataObject::fromArchive(const QByteArray &data)
{
    const kit::KeyedUnarchiver u(data);
    const auto admin = decodeText(u, QStringLiteral("admin_action_message"));
    if (!u.isValid() || !admin)
        return nullptr;
    std::shared_ptr<NotificationDataObject> r(new NotificationDataObject);
    // As a payload record starts, then each archived key replaces its field.
    r->job_id = r->accept_button = r->flag = -1;
    r->battery_usage = r->vertical = r->registrationStatus = r->channelId = 0;
    r->jobs = QList<QJsonObject>();
    r->thumbImageUrl = decodeText(u, QStringLiteral("thumbImageUrl"));
    r->customeArrtibutes = u.decodeJson(QStringLiteral("customeArrtibutes")).toObject();
    r->end_time = decodeText(u, QStringLiteral("end_time"));
    r->start_time = decodeText(u, QStringLiteral("start_time"));
    r->from_drovel = decodeText(u, QStringLiteral("from_drovel"));
    r->start_address = decodeText(u, QStringLiteral("start_address"));
    r->job_id = decodeInteger(u, QStringLiteral("job_id"));
    r->end_address = decodeText(u, QStringLiteral("end_address"));
    r->d = decodeText(u, QStringLiteral("d"));
    r->cust_name = decodeText(u, QStringLiteral("cust_name"));
    r->message = decodeText(u, QStringLiteral("message"));
    r->accept_button = decodeInteger(u, QStringLiteral("accept_button"));
    r->flag = decodeInteger(u, QStringLiteral("flag"));
    r->job_type = decodeInteger(u, QStringLiteral("job_type"));
    r->timer = decodeText(u, QStringLiteral("timer"));
    r->m = decodeText(u, QStringLiteral("m"));
    r->pickupName = decodeText(u, QStringLiteral("pickupName"));
    r->chat_transaction_id = decodeText(u, QStringLiteral("chat_transaction_id")).value_or(QString());
    r->isAvailable = decodeInteger(u, QStringLiteral("isAvailable"));
    r->isTaxi = decodeInteger(u, QStringLiteral("isTaxi"));
    r->incomplete_data = decodeInteger(u, QStringLiteral("incomplete_data"));
    r->battery_usage = decodeInteger(u, QStringLiteral("battery_usage"));
    const QJsonValue jobs = u.decodeJson(QStringLiteral("jobs"));
    if (jobs.isArray()) {
        QList<QJsonObject> list;
        for (const QJsonValue &j : jobs.toArray())
            list.append(j.toObject());
        r->jobs = list;
    } else {
        r->jobs.reset();
    }
    r->registrationStatus = decodeInteger(u, QStringLiteral("registrationStatus"));
    r->admin_action_message = *admin;
    r->channelId = decodeInteger(u, QStringLiteral("channelId"));
    for (const QJsonValue &id : u.decodeJson(QStringLiteral("jobIds")).toArray())
        if (auto n = whole(id))
            r->jobIds.append(*n);
    return r;
}

} // namespace drovel
