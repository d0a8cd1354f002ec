#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>

namespace kit {

class BackgroundFileWriter;

// Typed key-value settings kept across launches. Each value keeps its kind (text, integer, real
// number, Boolean, list, dictionary, data, date), so "is it an integer" can be asked. Changes are
// read back at once and saved together a moment later (saveDelay on the kit clock, then written on
// a writer thread; at once without an application): a burst of changes costs one write, and the
// main thread never waits for the disk. synchronize(), a new instance of the same file and the
// instance's end save what waits and wait for it. The file is handled as
// PrivateFolder does: replaced atomically, owner-only, a link at its name or its folder's refused
// (with a console warning), never followed, and made owner-only before it is read.
class UserDefaults {
public:
    enum class Kind { None, Text, Integer, Double, Boolean, List, Dictionary, Data, Date };

    static UserDefaults &standard();
    explicit UserDefaults(QString filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // How long a change waits for others before the file is written, in kit clock seconds.
    static constexpr double saveDelay = 0.2;

    Kind kind(const QString &key) const;
    bool contains(const QString &key) const { return kind(key) != Kind::None; }
    QVariant object(const QString &key) const;

    // Exact-kind reads: absent when the value is missing or of another kind.
    std::optional<QString> string(const QString &key) const;
    std::optional<QVariantList> array(const QString &key) const;
    std::optional<QVariantMap> dictionary(const QString &key) const;
    std::optional<QByteArray> data(const QString &key) const;
    std::optional<QDateTime> date(const QString &key) const;
    QStringList stringArray(const QString &key) const;

    // Converting reads, as the platform does them: numbers, Booleans and numeric text convert; else 0/false.
    // integer() truncates, holding numbers past the 64-bit range at its ends; NaN gives 0.
    qint64 integer(const QString &key) const;
    double doubleValue(const QString &key) const;
    bool boolValue(const QString &key) const;

    void setString(const QString &key, const QString &value);
    void setInteger(const QString &key, qint64 value);
    void setDouble(const QString &key, double value);
    void setBool(const QString &key, bool value);
    void setArray(const QString &key, const QVariantList &value);
    void setStringArray(const QString &key, const QStringList &value);
    void setDictionary(const QString &key, const QVariantMap &value);
    void setData(const QString &key, const QByteArray &value);
    void setDate(const QString &key, const QDateTime &value);
    // A QVariant of one of the kinds above; anything else is refused (returns false).
    bool setObject(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void removeAll();

    // Saves now; returns false when the file could not be written.
    bool synchronize();
    // Blocks until the changes whose moment has passed are written.
    void waitUntilWritten();
    QString filePath() const { return m_path; }

private:
    struct Pending;
    void load();
    bool saveLocked();
    void scheduleSaveLocked();
    // Hands what waits to the writer.
    void saveInBackground();
    // Writes what waits, if anything does, and waits for the writer.
    void flush();

    mutable std::mutex m_mutex;
    QString m_path;
    QVariantMap m_values;
    bool m_saveScheduled = false;
    std::shared_ptr<Pending> m_pending;
    std::unique_ptr<BackgroundFileWriter> m_writer;
};

} // namespace kit
