/*
 * Keeps typed settings in a map in memory and saves it whole, as one CBOR map, to the instance's
 * file. The constructor loads the file; from then on reads are answered from the map, while
 * setters change it under m_mutex and schedule a save that gathers the changes made within a
 * delay. Values are brought to a few types on the way in, so kind() and the CBOR conversion have
 * few cases to tell apart. Functions ending in Locked expect the caller to hold m_mutex. The list
 * of live instances lets a new one of the same file load what the others had still to write.
 */
#include "kit/core/UserDefaults.h"
#include "kit/core/BackgroundFileWriter.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Logging.h"
#include "kit/core/IntegerConversion.h"
#include "kit/core/Paths.h"
#include "kit/core/PrivateFolder.h"
#include "kit/core/Shared.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QCoreApplication>
#include <QFileInfo>
#include <QList>

namespace kit {
namespace {

// Every live instance, so a new one of the same file first saves what the others hold back. Never
// destroyed: the standard instance ends at exit, after the statics of this file.
std::mutex &liveMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}
QList<UserDefaults *> &live()
{
    static auto *instances = new QList<UserDefaults *>;
    return *instances;
}

// Guards g_standard, both when it is made on first use and when the test reset drops it.
std::mutex g_standardMutex;
std::unique_ptr<UserDefaults> g_standard;

// Looks at the outer type only, and expects a value that has been through normalised(): a plain
// int or a QStringList is not in the list.
bool isSupported(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// Normalises integers of every width to one kind, and string lists to lists.
QVariant normalised(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QVariant::fromValue<qint64>(v.toLongLong());
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QStringList: {
        QVariantList l;
        for (const auto &s : v.toStringList())
            l << s;
        return l;
    }
    // Elements are normalised too, because toCbor() knows only the 64-bit integer: an int 5 left
    // inside a list would be saved as an undefined value.
    case QMetaType::QVariantList: {
        QVariantList l;
        for (const auto &e : v.toList())
            l << normalised(e);
        return l;
    }
    case QMetaType::QVariantMap: {
        QVariantMap m;
        const auto in = v.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            m.insert(it.key(), normalised(it.value()));
        return m;
    }
    default:
        return v;
    }
}

// Expects normalised values; a type without a case here becomes an undefined CBOR value.
QCborValue toCbor(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QString: return QCborValue(v.toString());
    case QMetaType::LongLong: return QCborValue(v.toLongLong());
    case QMetaType::Double: return QCborValue(v.toDouble());
    case QMetaType::Bool: return QCborValue(v.toBool());
    case QMetaType::QByteArray: return QCborValue(v.toByteArray());
    // Saved as UTC, so a date read back names the same instant but no longer carries its original
    // time zone.
    case QMetaType::QDateTime: return QCborValue(v.toDateTime().toUTC());
    case QMetaType::QVariantList: {
        QCborArray a;
        for (const auto &e : v.toList())
            a.append(toCbor(e));
        return a;
    }
    case QMetaType::QVariantMap: {
        QCborMap m;
        const auto in = v.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            m.insert(it.key(), toCbor(it.value()));
        return m;
    }
    default: return QCborValue();
    }
}

// Far below the depth at which Qt's CBOR reader gives up (1,024 levels).
constexpr int kMaxNesting = 256;

// True when containers nest more than the given number of levels, the value itself counting as the
// first. With levels 1, [1] passes, since its element is no container, while [[1]] reaches the
// inner array with levels 0 and is too deep. The recursion stops there, so its own depth is
// bounded by levels as well.
bool nestedDeeperThan(const QCborValue &c, int levels)
{
    if (!c.isArray() && !c.isMap())
        return false;
    if (levels == 0)
        return true;
    if (c.isArray()) {
        for (const auto &e : c.toArray())
            if (nestedDeeperThan(e, levels - 1))
                return true;
        return false;
    }
    const QCborMap map = c.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (nestedDeeperThan(it.value(), levels - 1))
            return true;
    return false;
}

// The way back from toCbor(). Integers and doubles are told apart by their CBOR type, so a double
// 3.0 does not come back as an integer. A kind without a case gives an invalid QVariant.
QVariant fromCbor(const QCborValue &c)
{
    if (c.isString()) return c.toString();
    if (c.isInteger()) return QVariant::fromValue<qint64>(c.toInteger());
    if (c.isDouble()) return c.toDouble();
    if (c.isBool()) return c.toBool();
    if (c.isByteArray()) return c.toByteArray();
    if (c.isDateTime()) return c.toDateTime();
    if (c.isArray()) {
        QVariantList l;
        for (const auto &e : c.toArray())
            l << fromCbor(e);
        return l;
    }
    if (c.isMap()) {
        QVariantMap m;
        const auto map = c.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            m.insert(it.key().toString(), fromCbor(it.value()));
        return m;
    }
    return {};
}

} // namespace

// Made on first use, and again on the first call after a test reset, when the file is read anew.
// The reset destroys the instance, so a reference kept from before it must not be used.
UserDefaults &UserDefaults::standard()
{
    // A static initialiser runs once, so the reset is registered a single time however often the
    // instance is remade.
    static const bool registered = [] {
        Shared::registerReset([] {
            std::lock_guard lock(g_standardMutex);
            g_standard.reset();
        });
        return true;
    }();
    (void)registered;
    std::lock_guard lock(g_standardMutex);
    if (!g_standard)
        g_standard = std::make_unique<UserDefaults>(Paths::preferences() + QStringLiteral("/product.ferrowisk.Drovel.cbor"));
    return *g_standard;
}

// The delayed save's link to its instance, cut when the instance goes.
struct UserDefaults::Pending {
    std::mutex mutex;
    UserDefaults *owner = nullptr;
};

UserDefaults::UserDefaults(QString filePath)
    : m_path(std::move(filePath)), m_pending(std::make_shared<Pending>()),
      m_writer(std::make_unique<BackgroundFileWriter>(m_path, QStringLiteral("Settings")))
{
    m_pending->owner = this;
    {
        // The lock is held across the flushes: a destructor on another thread needs it to leave
        // the list, so no instance in the list can finish going away meanwhile. The flushes must
        // come before load(), which would otherwise read the file without their latest changes.
        std::lock_guard lock(liveMutex());
        for (UserDefaults *other : std::as_const(live()))
            if (other->m_path == m_path)
                other->flush();
        live().append(this);
    }
    load();
}

UserDefaults::~UserDefaults()
{
    {
        // The link is cut first: a delayed save already running holds this mutex and is waited
        // for, and a later one finds no owner. The flush below then writes what was still held
        // back.
        std::lock_guard lock(m_pending->mutex);
        m_pending->owner = nullptr;
    }
    flush();
    std::lock_guard lock(liveMutex());
    live().removeOne(this);
}

void UserDefaults::scheduleSaveLocked()
{
    // The save already scheduled will take the map as it is when it fires, so further changes
    // within the delay need no timer of their own.
    if (m_saveScheduled)
        return;
    // Without an application object there is no event loop to count on for the delayed call, so
    // the change is written at once.
    if (!QCoreApplication::instance()) {
        saveLocked();
        return;
    }
    m_saveScheduled = true;
    Dispatch::mainAfter(saveDelay, [pending = m_pending] {
        std::lock_guard lock(pending->mutex);
        if (pending->owner)
            pending->owner->saveInBackground();
    });
}

void UserDefaults::saveInBackground()
{
    std::lock_guard lock(m_mutex);
    // A flush() or synchronize() since the timer was set has already written the map. If a new
    // change has followed it, two timers are pending: the earlier one saves the change and the
    // later one stops here.
    if (!m_saveScheduled)
        return;
    m_saveScheduled = false;
    // The map is shared, not copied: later changes detach from it.
    m_writer->write([values = m_values] { return toCbor(values).toCbor(); });
}

void UserDefaults::flush()
{
    {
        // A save still held back is written now, on this thread. With none held back, an earlier
        // one may still be with the writer, and it is waited for after the lock is released, so
        // that readers and setters are not held up.
        std::lock_guard lock(m_mutex);
        if (m_saveScheduled) {
            m_saveScheduled = false;
            saveLocked();
            return;
        }
    }
    m_writer->waitUntilWritten();
}

// Unlike flush(), this does not bring forward a save whose delay is still running.
void UserDefaults::waitUntilWritten()
{
    m_writer->waitUntilWritten();
}

void UserDefaults::load()
{
    const QFileInfo file(m_path);
    PrivateFolder folder(file.absolutePath(), PrivateFolder::Access::AsItIs);
    const auto bytes = folder.read(file.fileName());
    if (!folder.error().isEmpty())
        qCWarning(lcKit).noquote() << QStringLiteral("Settings not read: %1").arg(folder.error());
    // With no bytes, or a root that is not a map, the instance starts with no values.
    if (!bytes)
        return;
    const QCborValue root = QCborValue::fromCbor(*bytes);
    if (!root.isMap())
        return;
    // A value nested deeper than the reader goes would be saved whole and then make the next read
    // of the file stop there, taking the keys after it along: such a value is not kept.
    const QCborMap map = root.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (!nestedDeeperThan(it.value(), kMaxNesting))
            m_values.insert(it.key().toString(), fromCbor(it.value()));
}

bool UserDefaults::saveLocked()
{
    return m_writer->writeNow(toCbor(m_values).toCbor());
}

// Writes the whole map even when no change is pending, and returns the writer's result. Clearing
// the flag turns a timer still running into a no-op.
bool UserDefaults::synchronize()
{
    std::lock_guard lock(m_mutex);
    m_saveScheduled = false;
    return saveLocked();
}

// Gives None both for a missing key and for a value of a type not listed. The typed getters rely
// on it and do not convert: string() on an integer gives nullopt, whereas integer(), doubleValue()
// and boolValue() do convert.
UserDefaults::Kind UserDefaults::kind(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return Kind::None;
    switch (it->typeId()) {
    case QMetaType::QString: return Kind::Text;
    case QMetaType::LongLong: return Kind::Integer;
    case QMetaType::Double: return Kind::Double;
    case QMetaType::Bool: return Kind::Boolean;
    case QMetaType::QVariantList: return Kind::List;
    case QMetaType::QVariantMap: return Kind::Dictionary;
    case QMetaType::QByteArray: return Kind::Data;
    case QMetaType::QDateTime: return Kind::Date;
    default: return Kind::None;
    }
}

QVariant UserDefaults::object(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(key);
}

std::optional<QString> UserDefaults::string(const QString &key) const
{
    if (kind(key) != Kind::Text)
        return std::nullopt;
    return object(key).toString();
}

std::optional<QVariantList> UserDefaults::array(const QString &key) const
{
    if (kind(key) != Kind::List)
        return std::nullopt;
    return object(key).toList();
}

std::optional<QVariantMap> UserDefaults::dictionary(const QString &key) const
{
    if (kind(key) != Kind::Dictionary)
        return std::nullopt;
    return object(key).toMap();
}

std::optional<QByteArray> UserDefaults::data(const QString &key) const
{
    if (kind(key) != Kind::Data)
        return std::nullopt;
    return object(key).toByteArray();
}

std::optional<QDateTime> UserDefaults::date(const QString &key) const
{
    if (kind(key) != Kind::Date)
        return std::nullopt;
    return object(key).toDateTime();
}

// All or nothing: a single element that is not text, as in ["a", 1], gives an empty list, the same
// as a missing key.
QStringList UserDefaults::stringArray(const QString &key) const
{
    QStringList out;
    for (const auto &v : array(key).value_or(QVariantList{})) {
        if (v.typeId() != QMetaType::QString)
            return {};
        out << v.toString();
    }
    return out;
}

qint64 UserDefaults::integer(const QString &key) const
{
    const QVariant v = object(key);
    switch (kind(key)) {
    case Kind::Integer:
    case Kind::Boolean: return v.toLongLong();
    case Kind::Double: return truncatedInteger(v.toDouble());
    // Text is parsed as a double first, so that "1e3" counts as 1000, with spaces around it
    // ignored; text that is no number gives 0.
    case Kind::Text: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? truncatedInteger(d) : 0;
    }
    default: return 0;
    }
}

double UserDefaults::doubleValue(const QString &key) const
{
    const QVariant v = object(key);
    switch (kind(key)) {
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::Double: return v.toDouble();
    case Kind::Text: return v.toString().trimmed().toDouble();
    default: return 0;
    }
}

bool UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = object(key);
    switch (kind(key)) {
    case Kind::Boolean: return v.toBool();
    case Kind::Integer: return v.toLongLong() != 0;
    case Kind::Double: return v.toDouble() != 0;
    // "Yes", " TRUE " and "2" are true. Other text must parse as a whole number, so "on" and "1.5"
    // are false, although a stored double 1.5 is true.
    case Kind::Text: {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("yes") || s == QLatin1String("true") || s.toLongLong() != 0;
    }
    default: return false;
    }
}

bool UserDefaults::setObject(const QString &key, const QVariant &value)
{
    // Normalised before the check, so that an int or a string list is accepted. A refused value
    // leaves the old one in place. True means the value is in the map, not that it has reached the
    // file.
    const QVariant v = normalised(value);
    if (!isSupported(v))
        return false;
    std::lock_guard lock(m_mutex);
    m_values.insert(key, v);
    scheduleSaveLocked();
    return true;
}

// The setters below can ignore the result, since each passes a type that setObject() accepts.
void UserDefaults::setString(const QString &key, const QString &value) { setObject(key, value); }
void UserDefaults::setInteger(const QString &key, qint64 value) { setObject(key, QVariant::fromValue<qint64>(value)); }
void UserDefaults::setDouble(const QString &key, double value) { setObject(key, value); }
void UserDefaults::setBool(const QString &key, bool value) { setObject(key, value); }
void UserDefaults::setArray(const QString &key, const QVariantList &value) { setObject(key, value); }
void UserDefaults::setStringArray(const QString &key, const QStringList &value) { setObject(key, value); }
void UserDefaults::setDictionary(const QString &key, const QVariantMap &value) { setObject(key, value); }
void UserDefaults::setData(const QString &key, const QByteArray &value) { setObject(key, value); }
void UserDefaults::setDate(const QString &key, const QDateTime &value) { setObject(key, value); }

void UserDefaults::remove(const QString &key)
{
    std::lock_guard lock(m_mutex);
    // Removing a key that is not there schedules no save.
    if (m_values.remove(key))
        scheduleSaveLocked();
}

void UserDefaults::removeAll()
{
    std::lock_guard lock(m_mutex);
    m_values.clear();
    scheduleSaveLocked();
}

} // namespace kit
