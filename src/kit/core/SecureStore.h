#pragma once
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

namespace kit {

// Small secrets (session tokens) kept out of the settings and archives. Reads are synchronous:
// each value is fetched once and then answered from memory.
//
// Where they live is chosen by $DROVEL_SECRETS, not by the home folder: "file" keeps them in
// owner-only files under the home's Library/Secrets (tests and the fuzz targets set it, so they
// never touch or wait on a keyring); "keyring" uses the system keyring; unset, the keyring is used
// when a session bus runs, else the files. A user who sets $DROVEL_HOME still gets the keyring;
// its entries are then named after that home, so instances with homes of their own never share
// them. A keyring that fails or does not answer within a few seconds falls back to the files.
//
// The files are never handled through a symbolic link (see PrivateFolder): a link at the folder's
// or a file's name is refused with a warning on the console, and permissions found too open are
// made owner-only before anything is read.
class SecureStore {
public:
    enum class Backend { Keyring, OwnerOnlyFile };

    static SecureStore &shared();

    std::optional<QString> value(const QString &name);
    // False when the value could not be kept beyond this process (it is still answered from memory).
    bool setValue(const QString &name, const QString &value);
    bool remove(const QString &name);

    Backend backend() const { return m_backend; }
    // Where the owner-only files live; created, or made owner-only, when it is not.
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
