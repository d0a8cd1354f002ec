/*
 * Checks the text helpers against tables of inputs and expected results: character counting, text
 * layout, entity decoding, JSON and HTML conversion, a bundle's display name and the address
 * check. Where a helper reports bad input on the console, the test installs a capture that diverts
 * Qt's messages into one static list. That list outlives each capture, so it is cleared before the
 * lines that a check counts.
 */
#include "util/TextHelpers.h"

#include "kit/core/Bundle.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <cmath>

using namespace drovel;

namespace {
// Collects the console lines written while it lives.
class ConsoleCapture {
public:
    ConsoleCapture() { previous = qInstallMessageHandler(&ConsoleCapture::handle); }
    ~ConsoleCapture() { qInstallMessageHandler(previous); }
    // Static because Qt's message handler is a plain function with no object to reach. A new
    // capture therefore starts with whatever the last one left here.
    static inline QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message) { lines << message; }
    QtMessageHandler previous;
};
} // namespace

TEST(TextHelpers, CharactersAfterAnEmojiStayWhole)
{
    struct Case {
        const char *text;
        QStringList clusters;
    };
    // Regional indicators pair up from the left, starting afresh after any other character: three
    // in a row give one flag and one lone indicator.
    const QList<Case> cases = {
        {"👍🇯🇵", {"👍", "🇯🇵"}},
        {"a🇯🇵", {"a", "🇯🇵"}},
        {"😀🇫🇷🇯🇵", {"😀", "🇫🇷", "🇯🇵"}},
        {"👍🏽👋🏿", {"👍🏽", "👋🏿"}},                         // skin tones
        {"😀👨‍👩‍👧x", {"😀", "👨‍👩‍👧", "x"}},                // a joiner sequence after an emoji
        {"🏳️‍🌈🇯🇵", {"🏳️‍🌈", "🇯🇵"}},
        {"🇯🇵🇫", {"🇯🇵", "🇫"}},                          // an odd indicator stands alone
        {"", {}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(graphemeClusters(text), c.clusters);
        EXPECT_EQ(textLength(text), c.clusters.size());
        // Boundaries count UTF-16 units, not characters: "a🇯🇵" is 2 clusters, but its last
        // boundary is 1 + 4 = 5. The empty text needs a boundary too, at 0, or last() would have
        // nothing to return.
        EXPECT_EQ(graphemeBoundaries(text).last(), text.size());
    }
}

TEST(TextHelpers, LengthCountsWhatTheAgentSees)
{
    EXPECT_EQ(textLength(""), 0);
    EXPECT_EQ(textLength("abc"), 3);
    EXPECT_EQ(textLength(QString::fromUtf8("🇫🇷")), 1) << "flag";
    EXPECT_EQ(textLength(QString::fromUtf8("👨‍👩‍👧‍👦x")), 2) << "family emoji and a letter";
    EXPECT_EQ(textLength(QString::fromUtf8("e\u0301")), 1) << "combining accent";
    EXPECT_EQ(trimmed(" \t\n "), "");
    EXPECT_EQ(trimmed("\n a  b \t"), "a  b");
}

TEST(TextHelpers, BoundingRectGrowsWithLines)
{
    const QFont font;
    const QRectF one = textBoundingRect("word", font, 300);
    const QRectF many = textBoundingRect(QString("word ").repeated(40), font, 100);
    EXPECT_GT(one.height(), 0);
    EXPECT_LE(many.width(), 100);
    // A loose lower bound, as the exact number of lines depends on the machine's default font.
    EXPECT_GE(many.height(), 5 * QFontMetricsF(font).lineSpacing());
    EXPECT_EQ(textBoundingRect("", font, 100).width(), 0);
}

TEST(TextHelpers, DecodeHtmlEntitiesInOrder)
{
    // The first input holds a backslash and an n, two characters that become one line break.
    // "&amp;gt;" must stop at "&gt;": decoding the ampersand before the other entities would turn
    // it into ">".
    const struct {
        QString in, out;
    } cases[] = {
        {"a\\nb", "a\nb"},
        {"&lt;b&gt; &amp; c", "<b> & c"},
        {"&amp;gt;", "&gt;"},
        {"&amp;lt;", "&lt;"},
        {"plain", "plain"},
    };
    for (const auto &c : cases) {
        // Decoding changes the string in place, so a copy is used and the input stays intact for
        // the failure message.
        QString s = c.in;
        decodeHTMLEntities(s);
        EXPECT_EQ(s, c.out) << c.in.toStdString();
    }
}

TEST(TextHelpers, JsonWritersAndReaders)
{
    ConsoleCapture capture;
    ConsoleCapture::lines.clear();
    // The accented letters and the slash must survive writing and reading back. Results are
    // compared as parsed values, so the writer's spacing and key order do not matter.
    const QList<QJsonObject> two{QJsonObject{{"label", "a"}, {"data", 1}}, QJsonObject{{"label", QString::fromUtf8("é/ü")}}};
    EXPECT_EQ(QJsonDocument::fromJson(jsonStringFromDictionaryArray({}).toUtf8()).array(), QJsonArray());
    const QJsonArray back = jsonArray(jsonStringFromDictionaryArray(two));
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].toObject(), two[0]);
    EXPECT_EQ(back[1].toObject(), two[1]);
    EXPECT_EQ(jsonArray(jsonStringFromStringArray({"x", "y"})), QJsonArray({"x", "y"}));
    EXPECT_EQ(QJsonDocument::fromJson(toJSONString(QJsonObject{{"k", 2.5}}).toUtf8()).object(), QJsonObject({{"k", 2.5}}));
    EXPECT_EQ(jsonMutableArray("[1, \"a\"]"), QJsonArray({1, "a"}));
    EXPECT_TRUE(ConsoleCapture::lines.isEmpty());

    EXPECT_EQ(jsonArray("{\"a\": 1}"), QJsonArray());
    EXPECT_TRUE(ConsoleCapture::lines.isEmpty()) << "valid JSON that is not a list: no console line";

    // A bare number counts as an error here, while the object above gave an empty list silently.
    // Clearing on each pass makes the check demand exactly one line per input.
    for (const QString bad : {"", "word", "5", "[1,"}) {
        ConsoleCapture::lines.clear();
        EXPECT_EQ(jsonArray(bad), QJsonArray()) << bad.toStdString();
        EXPECT_EQ(ConsoleCapture::lines, QStringList{"Error"}) << bad.toStdString();
    }
    ConsoleCapture::lines.clear();
    // JSON has no form for NaN or infinity, even deep inside a value: each writer gives an empty
    // string and logs one line, hence two in all.
    EXPECT_EQ(jsonStringFromArray(QJsonArray{1, QJsonObject{{"x", std::nan("")}}}), "");
    EXPECT_EQ(toJSONString(QJsonObject{{"x", INFINITY}}), "");
    EXPECT_EQ(ConsoleCapture::lines, QStringList({"Error", "Error"}));
}

TEST(TextHelpers, HtmlImport)
{
    const QTextDocumentFragment fragment = htmlToAttributedString("<b>Bold</b> and <i>plain</i>");
    EXPECT_EQ(fragment.toPlainText(), "Bold and plain");
    // Plain text cannot show that the bold was kept, so the formatting is looked for in the HTML
    // written back.
    EXPECT_TRUE(fragment.toHtml().contains("font-weight"));
    ConsoleCapture capture;
    ConsoleCapture::lines.clear();
    EXPECT_TRUE(htmlToAttributedString("").isEmpty());
    EXPECT_EQ(ConsoleCapture::lines.size(), 1);
}

TEST(TextHelpers, DisplayNameOnlyWhenText)
{
    const QString root = test::testHome() + "/b";
    QDir().mkpath(root);
    // Each call rewrites the same file, closed before the bundle is made so that its contents are
    // on disk. An undefined name leaves the key out altogether, which differs from a name of the
    // wrong type.
    const auto bundleWith = [&root](const QJsonValue &name) {
        QFile f(root + "/Info.json");
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(name.isUndefined() ? QJsonObject{} : QJsonObject{{"CFBundleDisplayName", name}}).toJson());
        f.close();
        return kit::Bundle(root);
    };
    EXPECT_EQ(appDisplayName(bundleWith("Drovel Agent")), "Drovel Agent");
    EXPECT_FALSE(appDisplayName(bundleWith(3)));
    EXPECT_FALSE(appDisplayName(bundleWith(QJsonValue::Undefined)));
}

TEST(TextHelpers, ServerAddressCheck)
{
    // Neighbouring cases mark the limits: "travel", with six letters, passes as an ending and
    // "abcdefg", with seven, does not. The trailing line break catches a pattern whose end anchor
    // also matches just before a final newline.
    const struct {
        std::optional<QString> text;
        bool valid;
    } cases[] = {
        {"example.com", true},
        {"https://www.example.co/api/v2?x=1&y=%20", true},
        {"http://sub-domain.example.travel", true},
        {"my-server.io/", true},
        {"EXAMPLE.COM", false},
        {"https://Example.com", false},
        {"a.com", false},
        {"example.abcdefg", false},
        {"example.com:8080", false},
        {"user@example.com", false},
        {"1234", false},
        {"127.0.0.1", false},
        {"example.com\n", false},
        {"", false},
        {std::nullopt, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Auxillary::isValidURL(c.text), c.valid) << c.text.value_or("(absent)").toStdString();
}
