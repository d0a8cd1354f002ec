/*
 * Checks that typed settings, keyed archives and the app's folders survive being written and read
 * back. The settings tests write through a store and then open a second one on the same path, or
 * read the raw file, so that they judge what another reader gets and not the writer's memory.
 * Saving is delayed on the kit clock and done on a writer thread, so a test that looks at the file
 * itself must first call synchronize(), or advance the clock and wait. The archive tests encode,
 * decode from the resulting bytes, and then ask for wrong kinds and missing keys.
 */
#include "kit/core/Clock.h"
#include "kit/core/KeyedArchiver.h"
#include "kit/core/Paths.h"
#include "kit/core/UserDefaults.h"

#include <QCborMap>
#include <QCborValue>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointF>
#include <gtest/gtest.h>

using kit::UserDefaults;

TEST(UserDefaults, TypedValuesRoundTripThroughTheFileAndStayDistinguishable)
{
    // The odd 123 milliseconds make a date format that keeps only whole seconds fail the
    // comparison below.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'123'000, Qt::UTC);
    {
        auto &d = UserDefaults::standard();
        // Text "7" and integer 7 share their digits, so only the stored kind can tell them apart
        // after reading.
        d.setString("text", "7");
        d.setInteger("int", 7);
        d.setDouble("double", 7.5);
        d.setBool("bool", true);
        d.setStringArray("list", {"a", "b"});
        d.setDictionary("dict", {{"k", qint64(1)}, {"nested", QVariantMap{{"x", true}}}});
        // The length is explicit because the first byte is zero: measured as a C string, the data
        // would be empty.
        d.setData("data", QByteArray("\x00\x01", 2));
        d.setDate("date", when);
    }
    // No synchronize() is needed first, since a second store on the path also sees changes still
    // waiting to be written.
    UserDefaults reread(UserDefaults::standard().filePath());
    using K = UserDefaults::Kind;
    EXPECT_EQ(reread.kind("text"), K::Text);
    EXPECT_EQ(reread.kind("int"), K::Integer);
    EXPECT_EQ(reread.kind("double"), K::Double);
    EXPECT_EQ(reread.kind("bool"), K::Boolean);
    EXPECT_EQ(reread.kind("list"), K::List);
    EXPECT_EQ(reread.kind("dict"), K::Dictionary);
    EXPECT_EQ(reread.kind("data"), K::Data);
    EXPECT_EQ(reread.kind("date"), K::Date);
    EXPECT_EQ(reread.kind("missing"), K::None);

    EXPECT_EQ(reread.string("text"), QString("7"));
    EXPECT_FALSE(reread.string("int").has_value()) << "an integer is not text";
    EXPECT_EQ(reread.integer("int"), 7);
    EXPECT_EQ(reread.integer("text"), 7) << "converting reads accept numeric text";
    EXPECT_DOUBLE_EQ(reread.doubleValue("double"), 7.5);
    EXPECT_TRUE(reread.boolValue("bool"));
    EXPECT_EQ(reread.stringArray("list"), (QStringList{"a", "b"}));
    EXPECT_EQ(reread.dictionary("dict")->value("nested").toMap().value("x").toBool(), true);
    EXPECT_EQ(reread.data("data"), QByteArray("\x00\x01", 2));
    EXPECT_EQ(reread.date("date"), when);
    // A missing key reads as 0 or false, so a caller who must tell it from a stored zero needs
    // kind() or contains().
    EXPECT_EQ(reread.integer("missing"), 0);
    EXPECT_FALSE(reread.boolValue("missing"));
}

TEST(UserDefaults, FileIsPrivateAndRemovalPersists)
{
    auto &d = UserDefaults::standard();
    d.setString("accessToken", "secret");
    d.remove("accessToken");
    ASSERT_TRUE(d.synchronize());
    const auto perms = QFile::permissions(d.filePath());
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
    UserDefaults reread(d.filePath());
    EXPECT_FALSE(reread.contains("accessToken"));
}

TEST(UserDefaults, ABurstOfChangesIsOneWriteAMomentLater)
{
    auto &d = UserDefaults::standard();
    d.setInteger("n", -1);
    ASSERT_TRUE(d.synchronize());
    // Decodes the file directly, because a new UserDefaults would also report waiting changes. A
    // file that can't be opened gives -2, which differs from both the starting -1 and the final
    // 999.
    const auto stored = [&] {
        QFile file(d.filePath());
        return file.open(QIODevice::ReadOnly) ? QCborValue::fromCbor(file.readAll()).toMap().value(QStringLiteral("n")).toInteger()
                                              : -2;
    };
    for (int i = 0; i < 1000; ++i)
        d.setInteger("n", i);
    EXPECT_EQ(d.integer("n"), 999) << "read back at once";
    EXPECT_EQ(stored(), -1) << "not yet written";
    kit::Clock::advance(UserDefaults::saveDelay);
    d.waitUntilWritten(); // written on the writer thread
    EXPECT_EQ(stored(), 999);
    d.setInteger("n", 5);
    EXPECT_EQ(UserDefaults(d.filePath()).integer("n"), 5) << "another reader of the file sees what waits";
}

TEST(UserDefaults, UnsupportedValuesAreRefused)
{
    auto &d = UserDefaults::standard();
    EXPECT_FALSE(d.setObject("point", QPointF(1, 2)));
    EXPECT_FALSE(d.contains("point"));
    // A plain int is stored as the same kind as a 64-bit integer, so readers need no separate case
    // for it.
    EXPECT_TRUE(d.setObject("small", QVariant(int(3))));
    EXPECT_EQ(d.kind("small"), UserDefaults::Kind::Integer);
}

TEST(UserDefaults, AValueTooDeepToReadBackCostsNoOtherKey)
{
    // {"bool": true, "deep": [[[... 1,024 levels, never finished; "deep" comes after "bool".
    const QString path = kit::Paths::preferences() + QStringLiteral("/deep.cbor");
    for (const int levels : {1024, 300}) {
        SCOPED_TRACE(levels);
        QByteArray bytes = QByteArray::fromHex("a264626f6f6cf5646465657000");
        // Dropping the last byte leaves "deep" without a value; each 0x9f then opens one more CBOR
        // array that nothing closes.
        bytes.chop(1);
        bytes += QByteArray(levels, char(0x9f));
        {
            // The block ends the QFile's life, which flushes and closes it before the store reads
            // the path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        UserDefaults settings(path);
        EXPECT_TRUE(settings.boolValue("bool"));
        ASSERT_TRUE(settings.synchronize());
        const UserDefaults back(path);
        EXPECT_EQ(back.kind("bool"), UserDefaults::Kind::Boolean);
        EXPECT_TRUE(back.boolValue("bool"));
        // Only agreement is required here: whatever kind the first store gave the unfinished
        // value, saving and reopening must not change it.
        EXPECT_EQ(back.kind("deep"), settings.kind("deep"));
    }
}

TEST(KeyedArchiver, RoundTripWithNestingAndFallbacks)
{
    kit::KeyedArchiver inner;
    inner.encode("label", QStringLiteral("Weight"));
    kit::KeyedArchiver a;
    a.encode("name", QStringLiteral("Ada"));
    a.encode("id", qint64(42));
    a.encode("rate", 4.5);
    a.encode("done", true);
    a.encode("tags", QStringList{"x", "y"});
    a.encode("field", inner);
    a.encodeJson("raw", QJsonObject{{"a", 1}});

    kit::KeyedUnarchiver u(a.encodedData());
    ASSERT_TRUE(u.isValid());
    EXPECT_EQ(u.decodeString("name"), "Ada");
    EXPECT_EQ(u.decodeInteger("id"), 42);
    EXPECT_DOUBLE_EQ(u.decodeDouble("rate"), 4.5);
    EXPECT_TRUE(u.decodeBool("done"));
    EXPECT_EQ(u.decodeStringList("tags"), (QStringList{"x", "y"}));
    EXPECT_EQ(u.nested("field").decodeString("label"), "Weight");
    EXPECT_EQ(u.decodeJson("raw").toObject().value("a").toInt(), 1);

    // Missing keys and values of another kind give the fallback.
    EXPECT_EQ(u.decodeString("id", "fallback"), "fallback");
    EXPECT_EQ(u.decodeInteger("name", -1), -1);
    EXPECT_EQ(u.decodeBool("missing", true), true);
    EXPECT_FALSE(u.nested("name").isValid());

    kit::KeyedUnarchiver garbage(QByteArray("not cbor at all"));
    EXPECT_FALSE(garbage.isValid());
    // Decoding from an invalid archive still yields the fallback.
    EXPECT_EQ(garbage.decodeString("name", "x"), "x");
}

TEST(Paths, FoldersLiveUnderTheHome)
{
    const QString home = kit::Paths::home();
    EXPECT_EQ(home, qEnvironmentVariable("DROVEL_HOME"));
    for (const QString &p : {kit::Paths::documents(), kit::Paths::library(), kit::Paths::caches(), kit::Paths::tmp()}) {
        EXPECT_TRUE(p.startsWith(home)) << p.toStdString();
        EXPECT_TRUE(QFileInfo(p).isDir());
    }
}
