#pragma once
// What the readers in place are held to: for any bytes, the records that QJsonDocument's reading of
// the same bytes gives. A record's form shows everything a reader sets, and the seeds' variants
// reach the odd corners of both parsers.
#include "model/TasksAssignedToDate.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <random>

namespace drovel::test {

// The archive (its custom fields made from what was kept), the request forms of the fields, and
// what the archive leaves out.
inline QByteArray recordForm(const TasksAssignedToDate &task)
{
    auto rule = [](const AppOptionalFieldsPtr &r) {
        return r ? r->label + QLatin1Char('/') + QString::number(r->required.value_or(false)) + QLatin1Char('/')
                       + QString::number(r->value.value_or(-1))
                 : QStringLiteral("none");
    };
    const QJsonObject rest{
        {"routeValue", task.routeValue},
        {"returnDelivery", task.returnDelivery},
        {"veskCustomerId", task.veskCustomerId},
        {"isAddPoolSort", task.isAddPoolSort},
        {"jobCreationTime", task.jobCreationTime.toString(Qt::ISODateWithMs)},
        {"errorStringForAudio", task.errorStringForAudio},
        {"imageOptionalDropDownField", rule(task.imageOptionalDropDownField)},
        {"metaData", task.customFieldsMetaData()},
    };
    return task.archivedData().toHex() + QJsonDocument(rest).toJson(QJsonDocument::Compact);
}

inline QByteArrayList recordForms(const QList<TaskPtr> &tasks)
{
    QByteArrayList forms;
    for (const TaskPtr &t : tasks)
        forms << (t ? recordForm(*t) : QByteArray("null"));
    return forms;
}

// The files of a folder, by name.
inline QList<QPair<QString, QByteArray>> seedFiles(const QString &folder)
{
    QList<QPair<QString, QByteArray>> out;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.append({name, f.readAll()});
    }
    return out;
}

// Deterministic variants of a seed, as the fuzz driver makes them: values swapped for values of
// other kinds, and bytes flipped, cut and repeated.
class SeedVariants {
public:
    explicit SeedVariants(quint32 seed) : m_rng(seed) {}

    QByteArray next(const QByteArray &seed)
    {
        const QJsonDocument doc = QJsonDocument::fromJson(seed);
        if (doc.isNull() || m_rng() % 4 == 0)
            return bytes(seed);
        const QJsonValue root = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        const QJsonValue mutated = value(root, 4 + m_rng() % 40);
        return mutated.isArray() ? QJsonDocument(mutated.toArray()).toJson(QJsonDocument::Compact)
                                 : QJsonDocument(mutated.toObject()).toJson(QJsonDocument::Compact);
    }

private:
    QJsonValue palette()
    {
        static const QJsonValue values[] = {
            QJsonValue(), true, false, 0, -1, 2.5, 1e300, -0.0, 9007199254740993LL, "", "   ", "abc", "1", "0",
            "12abc", "false", "a,b", "[1, \"x\", {}]", "2024-05-01 14:05:00", QJsonArray(), QJsonObject(),
            QJsonArray{1, "x", QJsonObject()}, QJsonObject{{"label", "accept"}, {"value", "1"}},
            QJsonObject{{"type", "image_added"}, {"description", "a.jpg"}},
            QJsonObject{{"data_type", "Conditional-Dropdown"}, {"label", "is_returned_delivery"}, {"data", "1"}},
        };
        return values[m_rng() % std::size(values)];
    }

    QJsonValue value(const QJsonValue &v, unsigned rate)
    {
        if (m_rng() % rate == 0)
            return palette();
        if (v.isObject()) {
            QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                it.value() = value(it.value(), rate);
            return o;
        }
        if (v.isArray()) {
            QJsonArray a = v.toArray();
            for (qsizetype i = 0; i < a.size(); ++i)
                a[i] = value(a[i], rate);
            return a;
        }
        return v;
    }

    QByteArray bytes(QByteArray b)
    {
        if (b.isEmpty())
            return b;
        switch (m_rng() % 4) {
        case 0:
            for (int i = 0; i < 4; ++i)
                b[qsizetype(m_rng() % b.size())] = char(m_rng());
            break;
        case 1:
            b.truncate(qsizetype(m_rng() % b.size()));
            break;
        case 2: {
            const qsizetype at = qsizetype(m_rng() % b.size());
            b.insert(at, b.mid(at, 64));
            break;
        }
        default: {
            // A byte of a text that odd: a control character, a stray continuation, an escape.
            static const char *odd[] = {"\t", "\x01", "\x80", "\xc3", "\xed\xa0\x80", "\\ud800", "\\u0000", "\\"};
            const qsizetype quote = b.indexOf('"', qsizetype(m_rng() % b.size()));
            if (quote >= 0)
                b.insert(quote + 1, odd[m_rng() % std::size(odd)]);
        }
        }
        return b;
    }

    std::mt19937 m_rng;
};

} // namespace drovel::test
