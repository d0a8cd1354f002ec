/*
 * Splits and counts text by user-perceived characters, measures and decodes it, and converts
 * between JSON and text. graphemeBoundaries makes the one pass through ICU; graphemeClusters and
 * textLength both work from its list, so they agree on where a character ends. The JSON writers
 * all go through pretty, which checks the whole tree before writing it. JSON or HTML that cannot
 * be handled gives an empty result and a warning in the lcUtil category, so callers have to check
 * for emptiness.
 */
#include "util/TextHelpers.h"

#include "util/Logging.h"

#include "kit/core/Bundle.h"

#include <QFontMetricsF>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtDebug>
#include <cmath>
#include <limits>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace drovel {
namespace {

// Declared ahead because the checks are mutually recursive: the list and object forms call this
// one for each element, and it calls them for nested containers.
bool finite(const QJsonValue &value);

bool finite(const QJsonArray &list)
{
    return std::all_of(list.begin(), list.end(), [](const QJsonValue &v) { return finite(v); });
}

bool finite(const QJsonObject &dictionary)
{
    return std::all_of(dictionary.begin(), dictionary.end(), [](const QJsonValue &v) { return finite(v); });
}

bool finite(const QJsonValue &value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray())
        return finite(value.toArray());
    if (value.isObject())
        return finite(value.toObject());
    return true;
}

// Qt would write a non-finite number as null; the platform would not get what the caller meant.
template <class Json>
QString pretty(const Json &json)
{
    // One infinite or NaN number at any depth empties the whole text, not just its own entry.
    if (!finite(json)) {
        qCWarning(lcUtil).noquote() << "Error";
        return {};
    }
    return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
}

} // namespace

QList<qsizetype> graphemeBoundaries(const QString &text)
{
    // ICU, not QTextBoundaryFinder: Qt 6.4 splits a flag that follows an emoji ("👍🇯🇵" as three).
    QList<qsizetype> boundaries{0};
    if (text.isEmpty())
        return boundaries;
    // Each thread builds its iterator once and reuses it, since setText and next change its state
    // and it cannot be shared between threads at work. If creation fails, the null stays for the
    // life of the thread.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_FAILURE(status) ? nullptr : std::move(made);
    }();
    if (!iterator) {
        // Without ICU each UTF-16 unit counts as a character, so a surrogate pair is split in two.
        for (qsizetype i = 1; i <= text.size(); ++i)
            boundaries.append(i);
        return boundaries;
    }
    // This constructor aliases the string's buffer instead of copying it, so the text must stay
    // unchanged until the walk is over.
    const icu::UnicodeString s(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    iterator->setText(s);
    // The start, 0, is already in the list, so the walk adds only ends. The letter "a" followed by
    // a flag of four UTF-16 units gives 0, 1, 5.
    for (int32_t p = iterator->next(); p != icu::BreakIterator::DONE; p = iterator->next())
        boundaries.append(p);
    // The iterator keeps an alias of the text: leave it on an empty one.
    iterator->setText(icu::UnicodeString());
    return boundaries;
}

QStringList graphemeClusters(const QString &text)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(text);
    QStringList clusters;
    // Each neighbouring pair of boundaries encloses one character, hence one fewer than the
    // entries. The empty text has the single entry 0 and gives an empty list.
    clusters.reserve(boundaries.size() - 1);
    for (qsizetype i = 1; i < boundaries.size(); ++i)
        clusters.append(text.mid(boundaries[i - 1], boundaries[i] - boundaries[i - 1]));
    return clusters;
}

int textLength(const QString &text)
{
    return int(graphemeBoundaries(text).size() - 1);
}

QRectF textBoundingRect(const QString &text, const QFont &font, qreal width)
{
    const QFontMetricsF metrics(font);
    // The height is practically unlimited, so only the width makes the text wrap.
    const QRectF area(0, 0, width, std::numeric_limits<int>::max());
    return metrics.boundingRect(area, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

void decodeHTMLEntities(QString &text)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    // The ampersand comes last so that nothing is decoded twice: "&amp;lt;" ends as "&lt;", not as
    // "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

std::optional<QString> appDisplayName(const kit::Bundle &bundle)
{
    const QVariant v = bundle.infoValue(QStringLiteral("CFBundleDisplayName"));
    // The type is checked first because toString would also turn a number into text.
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

QString toJSONString(const QJsonObject &dictionary)
{
    return pretty(dictionary);
}

QString jsonStringFromArray(const QJsonArray &list)
{
    return pretty(list);
}

QString jsonStringFromDictionaryArray(const QList<QJsonObject> &list)
{
    QJsonArray array;
    for (const QJsonObject &o : list)
        array.append(o);
    return pretty(array);
}

QString jsonStringFromStringArray(const QStringList &list)
{
    return pretty(QJsonArray::fromStringList(list));
}

QJsonArray jsonArray(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A JSON object passes this test; array() then gives an empty list without a warning.
    if (error.error != QJsonParseError::NoError || doc.isNull()) {
        qCWarning(lcUtil).noquote() << "Error";
        return {};
    }
    return doc.array();
}

QTextDocumentFragment htmlToAttributedString(const QString &html)
{
    const QTextDocumentFragment fragment = QTextDocumentFragment::fromHtml(html);
    if (fragment.isEmpty()) {
        qCWarning(lcUtil).noquote() << "Unable to create attributed string from html string: " + html;
        return {};
    }
    return fragment;
}

namespace Auxillary {

bool isValidURL(const std::optional<QString> &text)
{
    // \w as the platform's regular expressions read it: Unicode word characters.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(https?://)?(www\.)?([-a-z0-9]{1,63}\.)*?[a-z0-9][-a-z0-9]{0,61}[a-z0-9]\.[a-z]{2,6}(/[-\w@\+\.~#\?&/=%]*)?$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    if (!text)
        return false;
    const auto match = pattern.match(*text, 0, QRegularExpression::NormalMatch,
                                     QRegularExpression::AnchorAtOffsetMatchOption);
    // The length is compared because "$" also matches before a final line break: "example.com"
    // with one after it would match 11 characters out of 12 and is refused here.
    return match.hasMatch() && match.capturedLength() == text->size();
}

} // namespace Auxillary
} // namespace drovel
