#include "kit/core/IntegerConversion.h"
#include "kit/core/KeyedArchiver.h"

#include <QCborMap>
#include <QJsonArray>
#include <cmath>
#include <gtest/gtest.h>

namespace {
QByteArray nestedLists(int depth)
{
    QByteArray bytes = QByteArray::fromHex("a1616b"); // {"k": ...
    bytes += QByteArray(depth, '\x81');
    return bytes + '\x00';
}

// The reader takes values from the bytes itself; whatever the bytes, it answers as QCborValue does.
void expectAsQt(const QByteArray &bytes)
{
    QCborParserError error;
    const QCborValue root = QCborValue::fromCbor(bytes, &error);
    const bool valid = error.error == QCborError::NoError && root.isMap();
    const kit::KeyedUnarchiver u(bytes);
    ASSERT_EQ(u.isValid(), valid);
    if (!valid)
        return;
    const QCborValue v = root.toMap().value(QStringLiteral("k"));
    const kit::ArchivedValue a = u.value(QStringLiteral("k"));
    EXPECT_EQ(a.isUndefined(), v.isUndefined());
    EXPECT_EQ(a.isString(), v.isString());
    EXPECT_EQ(a.toString(), v.toString());
    EXPECT_EQ(a.isInteger(), v.isInteger());
    // QCborValue casts a double straight to an integer, undefined past the range: compare with the
    // defined reading.
    EXPECT_EQ(a.toInteger(), v.isDouble() ? kit::truncatedInteger(v.toDouble()) : v.toInteger());
    EXPECT_EQ(a.isDouble(), v.isDouble());
    if (!std::isnan(v.toDouble()))
        EXPECT_EQ(a.toDouble(), v.toDouble());
    else
        EXPECT_TRUE(std::isnan(a.toDouble()));
    EXPECT_EQ(a.isBool(), v.isBool());
    EXPECT_EQ(a.isArray(), v.isArray());
    EXPECT_EQ(a.isMap(), v.isMap());
    EXPECT_EQ(a.toJsonValue(), v.toJsonValue());
    EXPECT_EQ(u.decodeDate(QStringLiteral("k")), v.toDateTime());
    EXPECT_EQ(u.keys().size(), root.toMap().size());
}
} // namespace

TEST(KeyedUnarchiver, ReadsAsQCborValueWhateverTheBytes)
{
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"text", QByteArray::fromHex("a1616b6378797a")},
        {"the first of equal keys", QByteArray::fromHex("a2616b01616b02")},
        {"a key that is not ASCII", QByteArray::fromHex("a262c3a901616b02")},
        {"a key that is no text", QByteArray::fromHex("a20102616b03")},
        {"a map of unknown length", QByteArray::fromHex("bf616b9f0102ffff")},
        {"a text in chunks", QByteArray::fromHex("a1616b7f617861796a")},
        {"a text in chunks, closed", QByteArray::fromHex("a1616b7f61786179ff")},
        {"an integer beyond 64 bits", QByteArray::fromHex("a1616b1bffffffffffffffff")},
        {"a double far beyond 64 bits", QByteArray::fromHex("a1616bfb7e37e43c8800759c")},
        {"a double below the range", QByteArray::fromHex("a1616bfbc3e158e460913d00")},
        {"the lowest integer", QByteArray::fromHex("a1616b3b7fffffffffffffff")},
        {"a half float", QByteArray::fromHex("a1616bf93c00")},
        {"a double", QByteArray::fromHex("a1616bfb400c000000000000")},
        {"not a number", QByteArray::fromHex("a1616bfb7ff8000000000000")},
        {"a list with not a number", QByteArray::fromHex("a1616b8201fb7ff8000000000000")},
        {"a list with undefined", QByteArray::fromHex("a1616b82f7f6")},
        {"a map in a list, a key twice", QByteArray::fromHex("a1616b81a3616101616280616103")},
        {"a map with a key that is no text", QByteArray::fromHex("a1616ba10102")},
        {"a date", QByteArray::fromHex("a1616bc074323032342d30352d30315431323a30303a30305a")},
        {"bytes", QByteArray::fromHex("a1616b420102")},
        {"bytes after the archive", QByteArray::fromHex("a1616b01ffff")},
        {"cut short", QByteArray::fromHex("a2616b01")},
        {"a length beyond the bytes", QByteArray::fromHex("a1616b7bffffffffffffffff")},
        {"a count beyond the bytes", QByteArray::fromHex("a1616b9bffffffffffffffff")},
        {"text that is not UTF-8, never read", QByteArray::fromHex("a2616b0161786180")},
        {"a chunk that is not UTF-8 alone", QByteArray::fromHex("a1616b7f61c361a9ff")},
        {"a chunk of bytes in a text", QByteArray::fromHex("a1616b7f4178ff")},
        {"a break between a key and its value", QByteArray::fromHex("bf616bff")},
        {"a stray break", QByteArray::fromHex("a1616bff")},
        {"a simple value in the long form", QByteArray::fromHex("a1616bf810")},
        {"a simple value", QByteArray::fromHex("a1616bf820")},
        {"a reserved size", QByteArray::fromHex("a1616b1c")},
        {"not a map", QByteArray::fromHex("8101")},
        {"a tagged map", QByteArray::fromHex("c6a0")},
        {"nested as deep as allowed", nestedLists(1023)},
        {"nested too deep", nestedLists(1024)},
        {"empty", QByteArray()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectAsQt(c.bytes);
    }
}

TEST(KeyedUnarchiver, RecordsNestedInAMap)
{
    QCborMap inner{{QStringLiteral("label"), QStringLiteral("Weight")}};
    const QCborMap outer{{QStringLiteral("list"), QCborArray{inner, 2}}, {QStringLiteral("inner"), inner}};
    const kit::KeyedUnarchiver u(outer);
    ASSERT_TRUE(u.isValid());
    const QList<kit::ArchivedValue> list = u.value(QStringLiteral("list")).elements();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(kit::KeyedUnarchiver(list[0]).decodeString(QStringLiteral("label")), QStringLiteral("Weight"));
    EXPECT_FALSE(kit::KeyedUnarchiver(list[1]).isValid());
    EXPECT_EQ(u.map(), outer);
    EXPECT_EQ(u.keys(), (QStringList{QStringLiteral("list"), QStringLiteral("inner")}));
}
