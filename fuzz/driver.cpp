// Runs the fuzz entry point over the seed files and a fixed number of deterministic mutations of
// each: values swapped for values of other kinds, and raw bytes flipped, cut and repeated (bytes
// only, for a seed that is not JSON, such as an archive).
// Built with any compiler, so every test run exercises the readers a little.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdio>
#include <random>

// Feeds each seed unchanged, then its mutations, to the entry point that the program is linked
// with, after one call of the initializer. JSON seeds go mostly through mutateValue and every
// fourth time through mutateBytes; other seeds use mutateBytes alone. A single generator with a
// fixed start serves all seeds in name order, so a run repeats exactly, but adding a seed or an
// extra draw changes the mutations after it. The entry point's result is ignored: a failure shows
// only as the process dying.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {
using Rng = std::mt19937;

QJsonValue paletteValue(Rng &rng)
{
    static const QJsonValue palette[] = {
        QJsonValue(), QJsonValue(true), QJsonValue(false), QJsonValue(0), QJsonValue(-1), QJsonValue(2.5),
        QJsonValue(1e300), QJsonValue(""), QJsonValue("   "), QJsonValue("abc"), QJsonValue("1"), QJsonValue("0"),
        QJsonValue("false"), QJsonValue("a,b"), QJsonValue("[1, \"x\", {}]"), QJsonValue("[{\"data\": 1}]"),
        QJsonValue("2024-05-01 14:05:00"), QJsonValue(QJsonArray()), QJsonValue(QJsonObject()),
        QJsonValue(QJsonArray{1, "x", QJsonObject()}),
        QJsonValue(QJsonArray{QJsonObject{{"type", "status"}}, QJsonObject{{"type", "text"}, {"required", 1}}}),
        QJsonValue(QJsonObject{{"head", QJsonArray{QJsonObject{{"type", "status"}}}}, {"body", QJsonArray{QJsonArray{}}}}),
        QJsonValue(QJsonObject{{"data_type", "Conditional-Dropdown"}, {"data", "A"},
                               {"child_items", QJsonArray{QJsonObject{{"value", "A"}}}}}),
    };
    return palette[rng() % std::size(palette)];
}

// Walks the tree depth first. About one value in rate is replaced whole, which ends the descent
// there; the root can be replaced too.
QJsonValue mutateValue(const QJsonValue &v, Rng &rng, unsigned rate)
{
    if (rng() % rate == 0)
        return paletteValue(rng);
    if (v.isObject()) {
        QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            it.value() = mutateValue(it.value(), rng, rate);
        // Removal waits until the loop is over, as it would invalidate the iterator.
        if (rng() % 8 == 0 && !o.isEmpty())
            o.remove(o.keys().at(int(rng() % o.size())));
        return o;
    }
    if (v.isArray()) {
        QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            a[i] = mutateValue(a[i], rng, rate);
        if (rng() % 8 == 0 && !a.isEmpty())
            a.append(a.at(qsizetype(rng() % a.size())));
        return a;
    }
    return v;
}

QByteArray mutateBytes(QByteArray bytes, Rng &rng)
{
    // An empty input would make the remainders below divide by zero.
    if (bytes.isEmpty())
        return bytes;
    switch (rng() % 3) {
    case 0:
        for (int i = 0; i < 8; ++i)
            bytes[qsizetype(rng() % bytes.size())] = char(rng());
        break;
    case 1:
        // The new length is below the old one, so at least one byte goes and the result may be
        // empty.
        bytes.truncate(qsizetype(rng() % bytes.size()));
        break;
    default: {
        const qsizetype at = qsizetype(rng() % bytes.size());
        // Repeats up to 64 bytes in place, fewer near the end: "abcd" at 2 becomes "abcdcd".
        bytes.insert(at, bytes.mid(at, 64));
    }
    }
    return bytes;
}

int run(const QByteArray &bytes)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}
} // namespace

// Usage: driver <seed folder> [mutations per seed]
int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <seed folder> [mutations per seed]\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    const QDir seeds(QString::fromLocal8Bit(argv[1]));
    // Text that is not a number gives 0, which runs the seeds alone.
    const int mutations = argc > 2 ? std::atoi(argv[2]) : 200;
    Rng rng(20240501);
    int inputs = 0;
    const QStringList files = seeds.entryList(QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile f(seeds.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray seed = f.readAll();
        const QJsonDocument doc = QJsonDocument::fromJson(seed);
        const QJsonValue root = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        run(seed);
        ++inputs;
        for (int m = 0; m < mutations; ++m, ++inputs) {
            if (m % 4 == 3 || doc.isNull()) {
                run(mutateBytes(seed, rng));
            } else {
                // The rate varies from 6 at m = 0 to 44 at m = 38, so inputs range from heavily to
                // lightly changed.
                const QJsonValue mutated = mutateValue(root, rng, 6 + unsigned(m % 40));
                // A document holds only an array or an object, so a root swapped for a plain value
                // is sent as an empty object.
                run(QJsonDocument(mutated.isArray() ? QJsonDocument(mutated.toArray())
                                                    : QJsonDocument(mutated.toObject()))
                        .toJson(QJsonDocument::Compact));
            }
        }
    }
    std::printf("fuzz: %d inputs from %lld seeds ran clean\n", inputs, qlonglong(files.size()));
    // A folder without files fails, so a wrong path cannot pass as a good run.
    return files.isEmpty() ? 1 : 0;
}
