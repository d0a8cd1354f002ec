#include "util/JsonView.h"

#include <QHash>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>

namespace drovel::json {
namespace {
using simdjson::dom::element_type;

// The parser keeps its buffers between documents, so a thread reading one reply after another
// allocates them once; a document larger than this gets buffers of its own, given back at once.
constexpr size_t kKeptCapacity = size_t(4) << 20;
// QJsonDocument refuses a document nested deeper than 1,024 arrays and objects; so does simdjson.
static_assert(simdjson::DEFAULT_MAX_DEPTH == 1024);

void appendString(QByteArray &out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s.data() + run, qsizetype(i - run));
        run = i + 1;
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(char(c));
        } else {
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
            out.append(escaped, sizeof escaped);
        }
    }
    out.append(s.data() + run, qsizetype(s.size() - run));
    out.append('"');
}

template <typename N>
void appendNumber(QByteArray &out, N n)
{
    char text[24];
    const auto end = std::to_chars(text, text + sizeof text, n).ptr;
    out.append(text, end - text);
}

void appendJson(QByteArray &out, const simdjson::dom::element &e)
{
    switch (e.type()) {
    case element_type::ARRAY: {
        out.append('[');
        bool first = true;
        const simdjson::dom::array items = e.get_array().value_unsafe();
        for (const simdjson::dom::element item : items) {
            if (!first)
                out.append(',');
            first = false;
            appendJson(out, item);
        }
        out.append(']');
        break;
    }
    case element_type::OBJECT: {
        out.append('{');
        bool first = true;
        const simdjson::dom::object fields = e.get_object().value_unsafe();
        for (const simdjson::dom::key_value_pair field : fields) {
            if (!first)
                out.append(',');
            first = false;
            appendString(out, field.key);
            out.append(':');
            appendJson(out, field.value);
        }
        out.append('}');
        break;
    }
    case element_type::STRING:
        appendString(out, e.get_string().value_unsafe());
        break;
    case element_type::INT64:
        appendNumber(out, e.get_int64().value_unsafe());
        break;
    case element_type::UINT64:
        appendNumber(out, e.get_uint64().value_unsafe());
        break;
    case element_type::DOUBLE: {
        // The shortest text that reads back to the same double; a point or an exponent keeps it a
        // double for a reader that tells integers apart.
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, e.get_double().value_unsafe()).ptr;
        out.append(text, end - text);
        if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end)
            out.append(".0");
        break;
    }
    case element_type::BOOL:
        out.append(e.get_bool().value_unsafe() ? "true" : "false");
        break;
    case element_type::NULL_VALUE:
        out.append("null");
        break;
    }
}

QJsonValue qtValue(const simdjson::dom::element &e)
{
    switch (e.type()) {
    case element_type::ARRAY:
        return ArrayView(e.get_array().value_unsafe()).toJsonArray();
    case element_type::OBJECT:
        return ObjectView(e.get_object().value_unsafe()).toJsonObject();
    case element_type::STRING:
        return View(e).toString();
    case element_type::INT64:
        return qint64(e.get_int64().value_unsafe());
    case element_type::UINT64:
        // Past the range of qint64, QJsonDocument reads the digits as a double.
        return double(e.get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return e.get_double().value_unsafe();
    case element_type::BOOL:
        return e.get_bool().value_unsafe();
    case element_type::NULL_VALUE:
        return QJsonValue(QJsonValue::Null);
    }
    return {};
}

// Whether the tape holds a double that is zero: the one place simdjson reads a number that
// QJsonDocument refuses (digits below the smallest double read as zero instead of failing).
bool holdsZeroDouble(const simdjson::dom::document &doc)
{
    constexpr uint64_t mask = (uint64_t(1) << 56) - 1;
    const uint64_t *tape = doc.tape.get();
    const size_t end = size_t(tape[0] & mask);
    for (size_t i = 1; i < end; ++i) {
        const auto type = char(tape[i] >> 56);
        if (type == 'd') {
            double d;
            std::memcpy(&d, &tape[i + 1], sizeof d);
            if (d == 0)
                return true;
            ++i;
        } else if (type == 'l' || type == 'u') {
            ++i;
        }
    }
    return false;
}
} // namespace

// The texts of the open document; the keys point into its parsed strings, which live as long.
struct OpenTexts {
    std::unordered_map<std::string_view, QString> texts;
    QHash<QByteArray, QByteArray> compactJson;
    OpenTexts *enclosing = nullptr;
};

namespace {
thread_local OpenTexts *openTexts = nullptr;
} // namespace

QString View::toString() const
{
    const std::string_view s = utf8();
    if (!openTexts || s.empty())
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    auto [it, added] = openTexts->texts.try_emplace(s);
    if (added)
        it->second = QString::fromUtf8(s.data(), qsizetype(s.size()));
    return it->second;
}

double View::toDouble() const
{
    if (!m_defined)
        return 0;
    switch (m_element.type()) {
    case element_type::INT64:
        return double(m_element.get_int64().value_unsafe());
    case element_type::UINT64:
        return double(m_element.get_uint64().value_unsafe());
    case element_type::DOUBLE: {
        const double d = m_element.get_double().value_unsafe();
        return d == 0 ? 0.0 : d;
    }
    default:
        return 0;
    }
}

QJsonValue View::toJsonValue() const
{
    return m_defined ? qtValue(m_element) : QJsonValue(QJsonValue::Undefined);
}

QByteArray View::compactJson() const
{
    QByteArray out;
    if (m_defined)
        appendJson(out, m_element);
    return out;
}

View ObjectView::value(std::string_view key) const
{
    View found;
    if (!m_defined)
        return found;
    for (const simdjson::dom::key_value_pair field : m_object)
        if (field.key == key)
            found = View(field.value);
    return found;
}

QJsonObject ObjectView::toJsonObject() const
{
    QJsonObject out;
    if (!m_defined)
        return out;
    for (const simdjson::dom::key_value_pair field : m_object)
        out.insert(QString::fromUtf8(field.key.data(), qsizetype(field.key.size())), qtValue(field.value));
    return out;
}

QJsonArray ArrayView::toJsonArray() const
{
    QJsonArray out;
    if (!m_defined)
        return out;
    for (const simdjson::dom::element item : m_array)
        out.append(qtValue(item));
    return out;
}

QByteArray ArrayView::compactJson() const
{
    QByteArray out;
    if (!m_defined)
        return out;
    out.append('[');
    bool first = true;
    for (const simdjson::dom::element item : m_array) {
        if (!first)
            out.append(',');
        first = false;
        appendJson(out, item);
    }
    out.append(']');
    // Kept for as long as the task: no room to grow.
    out.squeeze();
    if (!openTexts)
        return out;
    const auto kept = openTexts->compactJson.constFind(out);
    if (kept != openTexts->compactJson.cend())
        return *kept;
    openTexts->compactJson.insert(out, out);
    return out;
}

struct Document::Parser {
    simdjson::dom::parser parser;
    bool busy = false;
};

Document::Document(const QByteArray &bytes) : m_texts(std::make_unique<OpenTexts>())
{
    m_texts->enclosing = openTexts;
    openTexts = m_texts.get();
    // One parser per thread, unless a document of this thread is still open.
    thread_local Parser kept;
    const bool large = size_t(bytes.size()) > kKeptCapacity;
    if (!kept.busy && !large) {
        m_parser = &kept;
        kept.busy = true;
    } else {
        m_parser = new Parser;
        m_ownsParser = true;
    }
    simdjson::dom::parser &parser = m_parser->parser;
    simdjson::dom::element root;
    // Bytes with room for simdjson's padding after them are read where they are, not copied first.
    const bool padded = const_cast<QByteArray &>(bytes).data_ptr().freeSpaceAtEnd() >= qsizetype(simdjson::SIMDJSON_PADDING);
    if (parser.parse(bytes.constData(), size_t(bytes.size()), !padded).get(root))
        return;
    if (holdsZeroDouble(parser.doc)) {
        // Rare: a zero written as a decimal, or digits that underflow. QJsonDocument decides.
        if (QJsonDocument::fromJson(bytes).isNull())
            return;
    }
    m_root = View(root);
    m_read = true;
}

Document::~Document()
{
    openTexts = m_texts->enclosing;
    if (m_ownsParser)
        delete m_parser;
    else if (m_parser)
        m_parser->busy = false;
}

} // namespace drovel::json
