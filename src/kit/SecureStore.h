#pragma once
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace kit {

// Small secrets (session tokens) kept out of the settings and archives. They live in the system
// keyring when one runs for the default home folder, else in files only their owner can read.
// Reads are synchronous: each value is fetched once and then answered from memory.
class SecureStore {
public:
    enum class Backend { Keyring, OwnerOnlyFile };

    static SecureStore &shared();

    std::optional<QString> value(const QString &name);
    void setValue(const QString &name, const QString &value);
    void remove(const QString &name);

    Backend backend() const { return m_backend; }
    // Where the owner-only files live.
    static QString folder();

    SecureStore(const SecureStore &) = delete;
    SecureStore &operator=(const SecureStore &) = delete;
    ~SecureStore();

private:
    SecureStore();
    std::optional<QString> load(const QString &name);

    std::mutex m_mutex;
    Backend m_backend = Backend::OwnerOnlyFile;
    QHash<QString, std::optional<QString>> m_cache;
};

} // namespace kit
