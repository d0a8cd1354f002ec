#pragma once
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextDocumentFragment>
#include <optional>

namespace kit {
class Bundle;
}

// Small text and JSON helpers shared by screens and models. None keeps state; all are total.
namespace drovel {

// The number of user-perceived characters (a flag or a family emoji counts as one).
int textLength(const QString &text);
// Where user-perceived characters (extended grapheme clusters) start and end, in UTF-16 units from 0
// to the text's size; one entry, 0, for the empty text.
QList<qsizetype> graphemeBoundaries(const QString &text);
// The user-perceived characters of a text, in order.
QStringList graphemeClusters(const QString &text);
// The text without leading and trailing white space and line breaks.
inline QString trimmed(const QString &text) { return text.trimmed(); }
// The rectangle the text needs laid out in several lines in that font, wrapped at the width.
QRectF textBoundingRect(const QString &text, const QFont &font, qreal width);
// Replaces the platform's escaped line breaks ("\n" as two characters) and the entities &lt;, &gt;
// and &amp;, in that order.
void decodeHTMLEntities(QString &text);
// The bundle's "CFBundleDisplayName" when it is text.
std::optional<QString> appDisplayName(const kit::Bundle &bundle);

// Pretty-printed JSON texts for request parameters; the empty text (and "Error" on the console) for a
// value JSON cannot hold, such as a number that is not finite.
QString toJSONString(const QJsonObject &dictionary);
QString jsonStringFromArray(const QJsonArray &list);
QString jsonStringFromDictionaryArray(const QList<QJsonObject> &list);
QString jsonStringFromStringArray(const QStringList &list);

// The JSON list a text holds; empty for any other text ("Error" on the console when it is not JSON).
QJsonArray jsonArray(const QString &text);
// The same as a new list of its own.
inline QJsonArray jsonMutableArray(const QString &text) { return jsonArray(text); }

// HTML imported as formatted text; empty (with a console line) when nothing can be imported.
QTextDocumentFragment htmlToAttributedString(const QString &html);

namespace Auxillary {
// Whether a typed server address is a plain lower-case host name with an optional scheme, "www."
// and path (no port, no user part).
bool isValidURL(const std::optional<QString> &text);
} // namespace Auxillary

} // namespace drovel
