#pragma once
#include "util/JsonRead.h"
#include "util/MappedBytes.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <simdjson.h>

// Large replies read in place: the bytes are parsed once into simdjson's compact tape, and the
// readers take each value from there, never building QJsonDocument's values. Every view answers
// as the QJsonValue of the same bytes would (the numbers, the kinds, the last of duplicate keys),
// so a reader written once serves both (util/JsonRead.h has the same helpers for both).
namespace drovel::json {

class ObjectView;
class ArrayView;
struct OpenTexts;

// One value of a document; undefined when it stands for a missing key. Valid while its document
// lives.
class View {
public:
    View() = default;
    explicit View(simdjson::dom::element element) : m_element(element), m_defined(true) {}

    bool isUndefined() const { return !m_defined; }
    bool isNull() const { return m_defined && m_element.type() == simdjson::dom::element_type::NULL_VALUE; }
    bool isBool() const { return m_defined && m_element.type() == simdjson::dom::element_type::BOOL; }
    bool isString() const { return m_defined && m_element.type() == simdjson::dom::element_type::STRING; }
    bool isObject() const { return m_defined && m_element.type() == simdjson::dom::element_type::OBJECT; }
    bool isArray() const { return m_defined && m_element.type() == simdjson::dom::element_type::ARRAY; }
    // Any number, as QJsonValue::isDouble.
    bool isDouble() const
    {
        if (!m_defined)
            return false;
        const auto t = m_element.type();
        return t == simdjson::dom::element_type::INT64 || t == simdjson::dom::element_type::UINT64
            || t == simdjson::dom::element_type::DOUBLE;
    }

    bool toBool() const { return isBool() && m_element.get_bool().value_unsafe(); }
    // As QJsonValue::toDouble: an integer rounds to the nearest double; a negative zero is zero.
    double toDouble() const;
    // The text's UTF-8 bytes; empty for any other kind.
    std::string_view utf8() const { return isString() ? m_element.get_string().value_unsafe() : std::string_view(); }
    // An empty text is an empty QString, not a null one, as from QJsonValue; any other kind null.
    // While its document is open, the same text read again is the same shared QString.
    QString toString() const;
    // An empty view for any other kind.
    ObjectView toObject() const;
    ArrayView toArray() const;

    // The value as QJsonDocument reads the same bytes.
    QJsonValue toJsonValue() const;
    // The value's compact JSON text, which QJsonDocument reads back to toJsonValue().
    QByteArray compactJson() const;

    const simdjson::dom::element &element() const { return m_element; }

private:
    simdjson::dom::element m_element;
    bool m_defined = false;
};

// An object of a document. A key given more than once reads as its last value, as in QJsonObject.
class ObjectView {
public:
    ObjectView() = default;
    explicit ObjectView(simdjson::dom::object object) : m_object(object), m_defined(true) {}

    class const_iterator {
    public:
        const_iterator() = default;
        explicit const_iterator(simdjson::dom::object::iterator it) : m_it(it) {}
        std::string_view key() const { return m_it.key(); }
        View value() const { return View(m_it.value()); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }
        bool operator==(const const_iterator &other) const { return !(*this != other); }

    private:
        simdjson::dom::object::iterator m_it;
    };
    const_iterator begin() const { return m_defined ? const_iterator(m_object.begin()) : const_iterator(); }
    const_iterator end() const { return m_defined ? const_iterator(m_object.end()) : const_iterator(); }

    bool isEmpty() const { return !m_defined || m_object.size() == 0; }
    View value(std::string_view key) const;
    View value(QLatin1String key) const { return value(std::string_view(key.data(), size_t(key.size()))); }
    bool contains(std::string_view key) const { return !value(key).isUndefined(); }
    bool contains(QLatin1String key) const { return !value(key).isUndefined(); }

    QJsonObject toJsonObject() const;

private:
    simdjson::dom::object m_object;
    bool m_defined = false;
};

class ArrayView {
public:
    ArrayView() = default;
    explicit ArrayView(simdjson::dom::array array) : m_array(array), m_defined(true) {}

    class const_iterator {
    public:
        const_iterator() = default;
        explicit const_iterator(simdjson::dom::array::iterator it) : m_it(it) {}
        View operator*() const { return View(*m_it); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator &other) const { return m_it != other.m_it; }
        bool operator==(const const_iterator &other) const { return !(*this != other); }

    private:
        simdjson::dom::array::iterator m_it;
    };
    const_iterator begin() const { return m_defined ? const_iterator(m_array.begin()) : const_iterator(); }
    const_iterator end() const { return m_defined ? const_iterator(m_array.end()) : const_iterator(); }

    qsizetype size() const { return m_defined ? qsizetype(m_array.size()) : 0; }
    bool isEmpty() const { return size() == 0; }

    QJsonArray toJsonArray() const;
    // The array's compact JSON text.
    QByteArray compactJson() const;

private:
    simdjson::dom::array m_array;
    bool m_defined = false;
};

inline ObjectView View::toObject() const
{
    return isObject() ? ObjectView(m_element.get_object().value_unsafe()) : ObjectView();
}

inline ArrayView View::toArray() const
{
    return isArray() ? ArrayView(m_element.get_array().value_unsafe()) : ArrayView();
}

// Bytes parsed in place. A document holds what QJsonDocument::fromJson would read from the same
// bytes, or is not read: simdjson refused the bytes (QJsonDocument may still take them: it is more
// lenient about lone surrogates, control characters, integers past 64 bits and a few number forms),
// or a number in them underflows, which only QJsonDocument refuses. A reader then reads the bytes
// through QJsonDocument, which answers for every odd input.
//
// While a document is open, the texts read from it on its thread are kept in a table of its own:
// a page of tasks repeats its status names, labels, addresses and field lists from task to task,
// and its records then share one copy of each. The table goes with the document, so nothing of it
// outlives the read or passes to another thread. Documents are opened and closed in nested order.
class Document {
public:
    explicit Document(const QByteArray &bytes);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    bool isRead() const { return m_read; }
    // The top value; undefined when the document was not read.
    View root() const { return m_root; }

private:
    struct Parser;
    Parser *m_parser = nullptr;
    std::unique_ptr<OpenTexts> m_texts;
    bool m_ownsParser = false;
    bool m_read = false;
    View m_root;
};

// A reply's top-level object read in parts, so that no tape of the whole body is ever made: its
// members, with the value of its last "data" left as an empty array when it is an array, as one
// small document (the head), then that array's items: a run of small ones at a time, parsed as one
// array from a copy, and a large one alone where it lies, each tape dropped for the next. The
// bytes are taken apart only when every part reads and what lies between the parts is what JSON
// allows there: each part then reads as it does in a Document of the whole.
// Otherwise (a key with an escape in it, a body that is not one object, anything refused) isSplit
// is false and the bytes are for a Document to read whole, which also decides every odd input.
//
// The texts of the head and of every item share one table, as in one Document, for as long as
// this lives; it opens and closes in nested order with Documents.
//
// Bytes handed over in a mapping of their own (the MappedBytes constructor) are given back to the
// system as the items are read, in whole pages behind the reading, so the body and the records made
// from it are never both whole in memory. Only such a mapping's pages ever go: a QByteArray's lie
// in memory malloc manages, where the pages around them may be anyone's. Every item is checked
// first: bytes that must be read whole after all are still whole.
class ReplyParts {
public:
    explicit ReplyParts(const QByteArray &bytes);
    explicit ReplyParts(MappedBytes &&bytes);
    ~ReplyParts();
    ReplyParts(const ReplyParts &) = delete;
    ReplyParts &operator=(const ReplyParts &) = delete;

    bool isSplit() const { return m_split; }
    // The top-level object, "data" an empty array when it holds the items; empty when not split.
    ObjectView head() const { return m_head; }
    qsizetype itemCount() const { return qsizetype(m_items.size()); }
    // Reads the items in order, each view valid only during its call. False once one is refused
    // (some before it may have been read): the whole bytes are then refused as a Document would
    // refuse them, or read only by QJsonDocument, and the caller reads them whole instead.
    // False too once any of the bytes has been given back.
    bool readItems(const std::function<void(const View &)> &read);
    // The bytes, for the caller's whole reading (a copy of its own for a mapping, which goes at
    // once); absent once readItems has given any of them back (it then refuses only when memory ran
    // out for a parser).
    std::optional<QByteArray> takeBytes();

private:
    struct Span {
        size_t begin;
        size_t end;
    };
    bool split();
    bool readRuns(const std::function<void(const View &)> &read, bool giveBack);
    void giveBackBefore(size_t end);

    void open();
    // Whether simdjson may read its padding past this offset of the bytes where they lie.
    bool paddedTo(size_t end) const { return end + simdjson::SIMDJSON_PADDING <= m_room; }

    // The handed over bytes, which m_bytes then only views.
    MappedBytes m_mapped;
    QByteArray m_bytes;
    // What may be read from the start of m_bytes: the bytes and the room after them.
    size_t m_room = 0;
    std::unique_ptr<OpenTexts> m_texts;
    std::vector<Span> m_items;
    QByteArray m_headBytes;
    std::unique_ptr<simdjson::dom::parser> m_headParser;
    std::unique_ptr<simdjson::dom::parser> m_itemParser;
    QByteArray m_run;
    std::unique_ptr<simdjson::dom::parser> m_runParser;
    ObjectView m_head;
    bool m_split = false;
    // The bytes before this offset have been given back.
    size_t m_givenBack = 0;
};

// Kept values as Qt's own: unchanged for a Qt value, converted for a view.
inline const QJsonArray &qtArray(const QJsonArray &a) { return a; }
inline QJsonArray qtArray(const ArrayView &a) { return a.toJsonArray(); }
inline const QJsonObject &qtObject(const QJsonObject &o) { return o; }
inline QJsonObject qtObject(const ObjectView &o) { return o.toJsonObject(); }

// The readers of util/JsonRead.h, for a view.
std::optional<QString> text(const View &v);
std::optional<QString> textBlankCleared(const View &v);
std::optional<qint64> wholeNumber(const View &v);
std::optional<qint64> numberOrText(const View &v);
std::optional<qint64> numberOrTextKept(const View &v);
std::optional<QString> textOrNumberAsText(const View &v);
std::optional<double> decimal(const View &v);
std::optional<bool> boolean(const View &v);
std::optional<ObjectView> object(const View &v);
std::optional<ArrayView> array(const View &v);
QString stringFromAny(const View &v);
QString nonBlankStringFromAny(const View &v);

} // namespace drovel::json
