#pragma once
#include "kit/core/KeyedArchiver.h"
#include "model/ArchiveSupport.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <tuple>
#include <type_traits>
#include <variant>

// A record's plain fields named once, in one table: the member, the reply key and how its value
// reads, the archive key and what a missing archive value gives. The table drives reading a reply,
// writing the archive and reading it back; values with rules of their own stay in code beside it.
namespace drovel::record {

// What a field that may be absent reads back as when its archive value is missing or of another
// kind: absent, or the zero value (0, the empty text or list). Plain fields always read back zero.
enum class Missing { absent, zero };

template <typename R>
using Member = std::variant<std::optional<qint64> R::*, std::optional<QString> R::*, std::optional<bool> R::*,
                            std::optional<QStringList> R::*, qint64 R::*, QString R::*, bool R::*, QStringList R::*>;

// How a reply value reads: a reader that answers absent leaves the field as it was; one that
// always answers sets it.
template <typename V>
using ReaderOf = V (*)(const QJsonObject &, const QString &);
using Reader = std::variant<std::monostate, ReaderOf<std::optional<qint64>>, ReaderOf<std::optional<QString>>,
                            ReaderOf<std::optional<bool>>, ReaderOf<std::optional<QStringList>>, ReaderOf<bool>,
                            ReaderOf<QString>>;

template <typename R>
struct Field {
    Member<R> member;
    const char *json = nullptr; // not read from a reply when null
    Reader read;
    const char *archive = nullptr; // not archived when null
    Missing missing = Missing::absent;
};

namespace detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename M, typename V>
constexpr bool readsInto()
{
    if constexpr (IsOptional<V>::value)
        return std::is_assignable_v<M &, typename V::value_type>;
    else
        return std::is_assignable_v<M &, V>;
}

inline QString key(const char *name) { return QString::fromLatin1(name); }
} // namespace detail

// A row read from a reply and archived under its own keys.
template <typename R, typename M, typename V>
constexpr Field<R> field(M R::*member, const char *json, ReaderOf<V> read, const char *archive,
                         Missing missing = Missing::absent)
{
    static_assert(detail::readsInto<M, V>(), "the reader's value does not fit the member");
    return {member, json, read, archive, missing};
}
// A row only read from a reply.
template <typename R, typename M, typename V>
constexpr Field<R> field(M R::*member, const char *json, ReaderOf<V> read)
{
    return field(member, json, read, nullptr);
}
// A row only archived: its reply value, if any, has rules of its own.
template <typename R, typename M>
constexpr Field<R> field(M R::*member, const char *archive, Missing missing = Missing::absent)
{
    return {member, nullptr, {}, archive, missing};
}

template <typename R>
void readJson(R &r, const QJsonObject &json, std::span<const Field<R>> fields)
{
    for (const auto &f : fields) {
        if (!f.json)
            continue;
        const QString key = detail::key(f.json);
        std::visit(
            [&](auto read, auto member) {
                using Read = decltype(read);
                if constexpr (!std::is_same_v<Read, std::monostate>) {
                    auto &target = r.*member;
                    using V = decltype(read(json, key));
                    if constexpr (detail::readsInto<std::remove_reference_t<decltype(target)>, V>()) {
                        const V value = read(json, key);
                        if constexpr (detail::IsOptional<V>::value) {
                            if (value)
                                target = *value;
                        } else {
                            target = value;
                        }
                    }
                }
            },
            f.read, f.member);
    }
}

template <typename R>
void encode(const R &r, kit::KeyedArchiver &coder, std::span<const Field<R>> fields)
{
    for (const auto &f : fields) {
        if (!f.archive)
            continue;
        const QString key = detail::key(f.archive);
        std::visit(
            [&](auto member) {
                const auto &v = r.*member;
                using T = std::remove_cvref_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::optional<qint64>>)
                    coder.encode(key, archive::integerOrNull(v));
                else if constexpr (std::is_same_v<T, std::optional<QString>>)
                    coder.encode(key, archive::textOrNull(v));
                else if constexpr (std::is_same_v<T, std::optional<bool>>)
                    coder.encode(key, archive::flagOrNull(v));
                else if constexpr (std::is_same_v<T, std::optional<QStringList>>)
                    coder.encode(key, v ? archive::textListValue(*v) : archive::null());
                else
                    coder.encode(key, v);
            },
            f.member);
    }
}

template <typename R>
void decode(R &r, const kit::KeyedUnarchiver &coder, std::span<const Field<R>> fields)
{
    for (const auto &f : fields) {
        if (!f.archive)
            continue;
        const QString key = detail::key(f.archive);
        std::visit(
            [&](auto member) {
                auto &v = r.*member;
                using T = std::remove_cvref_t<decltype(v)>;
                auto orZero = [&](auto value) {
                    if constexpr (detail::IsOptional<T>::value)
                        return f.missing == Missing::zero && !value ? decltype(value)(typename T::value_type()) : value;
                    else
                        return value.value_or(T());
                };
                if constexpr (std::is_same_v<T, std::optional<qint64>> || std::is_same_v<T, qint64>)
                    v = orZero(archive::integer(coder, key));
                else if constexpr (std::is_same_v<T, std::optional<QString>> || std::is_same_v<T, QString>)
                    v = orZero(archive::text(coder, key));
                else if constexpr (std::is_same_v<T, std::optional<bool>> || std::is_same_v<T, bool>)
                    v = orZero(archive::flag(coder, key));
                else
                    v = orZero(archive::textList(coder, key));
            },
            f.member);
    }
}

// Copies each listed member as it stands.
template <typename R, typename... M>
void copyValues(const R &from, R &to, const std::tuple<M R::*...> &members)
{
    std::apply([&](auto... member) { ((to.*member = from.*member), ...); }, members);
}

} // namespace drovel::record
