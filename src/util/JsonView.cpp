#include "util/JsonView.h"

#include <QHash>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>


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

// The texts of the open document. The keys point into its parsed strings, which live as long;
// when those go first (a reply read in parts, one tape after another) the keys are copied here.
struct OpenTexts {
    std::unordered_map<std::string_view, QString> texts;
    QHash<QByteArray, QByteArray> compactJson;
    OpenTexts *enclosing = nullptr;
    bool copiesKeys = false;
    std::vector<std::unique_ptr<char[]>> keyBlocks;
    char *keyRoom = nullptr;
    size_t keyRoomLeft = 0;

    std::string_view key(std::string_view s)
    {
        if (!copiesKeys)
            return s;
        constexpr size_t kBlock = 64 * 1024;
        if (s.size() > keyRoomLeft) {
            const size_t size = std::max(kBlock, s.size());
            keyBlocks.push_back(std::make_unique<char[]>(size));
            keyRoom = keyBlocks.back().get();
            keyRoomLeft = size;
        }
        std::memcpy(keyRoom, s.data(), s.size());
        const std::string_view kept(keyRoom, s.size());
        keyRoom += s.size();
        keyRoomLeft -= s.size();
        return kept;
    }
};

namespace {
thread_local OpenTexts *openTexts = nullptr;
} // namespace

QString View::toString() const
{
    const std::string_view s = utf8();
    if (!openTexts || s.empty())
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    const auto found = openTexts->texts.find(s);
    if (found != openTexts->texts.end())
        return found->second;
    const QString text = QString::fromUtf8(s.data(), qsizetype(s.size()));
    openTexts->texts.emplace(openTexts->key(s), text);
    return text;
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

namespace {
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

constexpr size_t kNone = size_t(-1);

size_t skipSpace(const char *p, size_t i, size_t n)
{
    while (i < n && isSpace(p[i]))
        ++i;
    return i;
}

enum class After { more, closed, broken };

// What follows a member or an item: a comma goes on to the next (i past the space after it), the
// closing bracket ends the run (i past it), anything else breaks the reading.
After afterEntry(const char *p, size_t &i, size_t n, char close)
{
    if (i < n && p[i] == ',') {
        i = skipSpace(p, i + 1, n);
        return After::more;
    }
    if (i < n && p[i] == close) {
        ++i;
        return After::closed;
    }
    return After::broken;
}

// Past the closing quote of the text opening at i; kNone when it is not closed. A quote closes
// the text unless an odd run of backslashes stands before it.
size_t textEnd(const char *p, size_t i, size_t n)
{
    const size_t first = i + 1;
    for (size_t from = first; from < n;) {
        const auto *quote = static_cast<const char *>(std::memchr(p + from, '"', n - from));
        if (!quote)
            return kNone;
        const size_t at = size_t(quote - p);
        size_t backslashes = 0;
        while (at - backslashes > first && p[at - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return at + 1;
        from = at + 1;
    }
    return kNone;
}

// The bytes that matter while skipping over an array or object.
constexpr auto kNesting = [] {
    std::array<bool, 256> stops{};
    for (const unsigned char c : {'"', '{', '}', '[', ']'})
        stops[c] = true;
    return stops;
}();

// Past the value starting at i: a text, an array or object to its matching close, anything else
// to the next delimiter. Only its bounds: the value itself is checked when its part is parsed.
size_t valueEnd(const char *p, size_t i, size_t n)
{
    const char c = p[i];
    if (c == '"')
        return textEnd(p, i, n);
    if (c == '{' || c == '[') {
        size_t depth = 0;
        for (;;) {
            while (i < n && !kNesting[static_cast<unsigned char>(p[i])])
                ++i;
            if (i == n)
                return kNone;
            switch (p[i]) {
            case '"':
                i = textEnd(p, i, n);
                if (i == kNone)
                    return kNone;
                continue;
            case '{':
            case '[':
                ++depth;
                break;
            default:
                if (--depth == 0)
                    return i + 1;
                break;
            }
            ++i;
        }
    }
    const size_t start = i;
    while (i < n && !isSpace(p[i]) && p[i] != ',' && p[i] != '}' && p[i] != ']')
        ++i;
    return i == start ? kNone : i;
}

// Parses the bytes with the parser, in place when the padding simdjson reads past them is there.
// A tape holding a zero double is taken only when QJsonDocument takes the same bytes (see
// Document).
bool parsePart(simdjson::dom::parser &parser, const char *data, size_t size, bool padded,
               simdjson::dom::element &out)
{
    if (parser.parse(data, size, !padded).get(out))
        return false;
    return !holdsZeroDouble(parser.doc)
        || !QJsonDocument::fromJson(QByteArray::fromRawData(data, qsizetype(size))).isNull();
}

// A part is read where it lies in the bytes only when the room simdjson may read past its end is
// still the bytes' own.
bool paddedAt(const QByteArray &bytes, size_t end)
{
    const size_t room = size_t(bytes.size()) + size_t(const_cast<QByteArray &>(bytes).data_ptr().freeSpaceAtEnd());
    return end + simdjson::SIMDJSON_PADDING <= room;
}

// An item sits two levels down in a Document of the whole (the top object, the "data" array), and
// one level down in a run of items parsed as one array: parsed so, it may nest that much less, and
// every reading refuses the same items.
constexpr size_t kItemMaxDepth = simdjson::DEFAULT_MAX_DEPTH - 2;
constexpr size_t kRunMaxDepth = simdjson::DEFAULT_MAX_DEPTH - 1;

// Items are parsed in runs of about this many bytes, as one array: each parse costs about as much
// as a small item, and a list of many small items would otherwise cost that many times over.
// A larger item is parsed alone where it lies.
constexpr size_t kRunBytes = 64 * 1024;

bool allocated(std::unique_ptr<simdjson::dom::parser> &parser, size_t maxDepth)
{
    if (parser)
        return true;
    parser = std::make_unique<simdjson::dom::parser>();
    if (!parser->allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, maxDepth))
        return true;
    parser.reset();
    return false;
}
} // namespace

ReplyParts::ReplyParts(const QByteArray &bytes) : m_bytes(bytes)
{
    m_room = size_t(m_bytes.size()) + size_t(m_bytes.data_ptr().freeSpaceAtEnd());
    open();
}

ReplyParts::ReplyParts(MappedBytes &&bytes) : m_mapped(std::move(bytes)), m_bytes(m_mapped.view())
{
    m_room = m_mapped.capacity();
    open();
}

void ReplyParts::open()
{
    m_texts = std::make_unique<OpenTexts>();
    m_texts->copiesKeys = true;
    m_texts->enclosing = openTexts;
    openTexts = m_texts.get();
    m_split = split();
    if (!m_split) {
        // Nothing of the attempt is held while the caller reads the bytes whole.
        m_items = {};
        m_headBytes = QByteArray();
        m_headParser.reset();
        m_head = ObjectView();
    }
}

ReplyParts::~ReplyParts()
{
    openTexts = m_texts->enclosing;
}

bool ReplyParts::split()
{
    const char *p = m_bytes.constData();
    const size_t n = size_t(m_bytes.size());
    struct Member {
        Span key;
        Span value;
    };
    std::vector<Member> members;
    // The member whose value is the items' array; none when the last "data" is not an array.
    size_t itemsOf = kNone;

    size_t i = skipSpace(p, 0, n);
    if (i == n || p[i] != '{')
        return false;
    i = skipSpace(p, i + 1, n);
    if (i < n && p[i] == '}') {
        ++i;
    } else {
        for (;;) {
            if (i == n || p[i] != '"')
                return false;
            const size_t keyEnd = textEnd(p, i, n);
            if (keyEnd == kNone)
                return false;
            const std::string_view key(p + i + 1, keyEnd - i - 2);
            // An escape may spell "data" otherwise: the whole reading decides.
            if (key.find('\\') != std::string_view::npos)
                return false;
            const Span keySpan{i, keyEnd};
            i = skipSpace(p, keyEnd, n);
            if (i == n || p[i] != ':')
                return false;
            i = skipSpace(p, i + 1, n);
            if (i == n)
                return false;
            const size_t valueBegin = i;
            if (key == "data") {
                m_items.clear();
                itemsOf = kNone;
            }
            if (key == "data" && p[i] == '[') {
                i = skipSpace(p, i + 1, n);
                if (i < n && p[i] == ']') {
                    ++i;
                } else {
                    for (;;) {
                        if (i == n)
                            return false;
                        const size_t itemEnd = valueEnd(p, i, n);
                        if (itemEnd == kNone)
                            return false;
                        m_items.push_back({i, itemEnd});
                        i = skipSpace(p, itemEnd, n);
                        const After after = afterEntry(p, i, n, ']');
                        if (after == After::closed)
                            break;
                        if (after == After::broken)
                            return false;
                    }
                }
                itemsOf = members.size();
            } else {
                i = valueEnd(p, i, n);
                if (i == kNone)
                    return false;
            }
            members.push_back({keySpan, {valueBegin, i}});
            i = skipSpace(p, i, n);
            const After after = afterEntry(p, i, n, '}');
            if (after == After::closed)
                break;
            if (after == After::broken)
                return false;
        }
    }
    if (skipSpace(p, i, n) != n)
        return false;

    m_headParser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    if (itemsOf == kNone) {
        // No items to leave out: the head is the whole, read where it is.
        if (!parsePart(*m_headParser, p, n, paddedTo(n), root))
            return false;
    } else {
        m_headBytes.reserve(qsizetype(n - (m_items.empty() ? 0 : m_items.back().end - m_items.front().begin))
                            + qsizetype(simdjson::SIMDJSON_PADDING) + 2);
        m_headBytes.append('{');
        for (size_t m = 0; m < members.size(); ++m) {
            if (m)
                m_headBytes.append(',');
            const Member &member = members[m];
            m_headBytes.append(p + member.key.begin, qsizetype(member.key.end - member.key.begin));
            m_headBytes.append(':');
            if (m == itemsOf)
                m_headBytes.append("[]");
            else
                m_headBytes.append(p + member.value.begin, qsizetype(member.value.end - member.value.begin));
        }
        m_headBytes.append('}');
        if (!parsePart(*m_headParser, m_headBytes.constData(), size_t(m_headBytes.size()),
                       paddedAt(m_headBytes, size_t(m_headBytes.size())), root))
            return false;
    }
    m_head = View(root).toObject();
    return true;
}

bool ReplyParts::readItems(const std::function<void(const View &)> &read)
{
    if (!m_split || m_givenBack)
        return false;
    if (!m_mapped.isMapped())
        return readRuns(read, false);
    // All checked before any page goes, so a refused item still leaves the bytes whole.
    return readRuns([](const View &) {}, false) && readRuns(read, true);
}

std::optional<QByteArray> ReplyParts::takeBytes()
{
    if (m_givenBack)
        return std::nullopt;
    if (!m_mapped.isMapped())
        return std::exchange(m_bytes, QByteArray());
    // The view goes with the mapping: the caller reads on after this is gone.
    QByteArray copy = m_mapped.toByteArray();
    m_bytes = QByteArray();
    m_mapped = MappedBytes();
    return copy;
}

// Only the mapping's own pages, which read back as zeros, and are the system's again until touched.
void ReplyParts::giveBackBefore(size_t end)
{
    // One call a megabyte or so.
    constexpr size_t kStep = size_t(1) << 20;
    if (end < m_givenBack + kStep)
        return;
    m_givenBack = m_mapped.giveBack(m_givenBack, end);
}

bool ReplyParts::readRuns(const std::function<void(const View &)> &read, bool giveBack)
{
    const char *p = m_bytes.constData();
    for (size_t k = 0; k < m_items.size();) {
        const Span &first = m_items[k];
        size_t end = k + 1;
        while (end < m_items.size() && m_items[end].end - first.begin <= kRunBytes)
            ++end;
        simdjson::dom::element element;
        if (end == k + 1) {
            if (!allocated(m_itemParser, kItemMaxDepth)
                || !parsePart(*m_itemParser, p + first.begin, first.end - first.begin, paddedTo(first.end), element))
                return false;
            read(View(element));
            ++k;
            if (giveBack)
                giveBackBefore(first.end);
            continue;
        }
        // What lies between the items of the run is white space and commas, as the scan found.
        const size_t runBytes = m_items[end - 1].end - first.begin;
        m_run.reserve(qsizetype(kRunBytes + 2 + simdjson::SIMDJSON_PADDING));
        m_run.resize(0);
        m_run.append('[');
        m_run.append(p + first.begin, qsizetype(runBytes));
        m_run.append(']');
        if (!allocated(m_runParser, kRunMaxDepth)
            || !parsePart(*m_runParser, m_run.constData(), size_t(m_run.size()), paddedAt(m_run, size_t(m_run.size())), element))
            return false;
        const simdjson::dom::array run = element.get_array().value_unsafe();
        for (const simdjson::dom::element item : run)
            read(View(item));
        k = end;
        if (giveBack)
            giveBackBefore(m_items[end - 1].end);
    }
    return true;
}

} // namespace drovel::json
