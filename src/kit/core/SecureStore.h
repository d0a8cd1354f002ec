#pragma once
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

namespace kit {

class SerialQueue;

// Small secrets (session tokens) kept out of the settings and archives. Reads are synchronous:
// each value is fetched once and then answered from memory. The keyring is only ever asked on a
// worker thread of the store's own: prefetch() at start-up reads the values there before they are
// needed, a read of a value not yet fetched waits for the worker (within the keyring's bound) and
// never runs a nested event loop on the caller's thread, and writes are answered from memory at once
// and reach the keyring in the background, in order.
//
// The keyring's bound (3 s; $DROVEL_KEYRING_WAIT_MS for tests) is kept on the steady clock by
// whoever waits, never by the thread the keyring may hold (Qt's D-Bus waits for ever on a bus that
// takes the connection and never answers): the calls run on a thread of their own, which the worker
// waits for within the bound. A call past it gives the keyring up for the process: the one warning
// says so, and from then on the files keep everything. A read past the bound answers from the files
// ("none" when they hold nothing).
//
// A removal (the log-out) holds once the call returns, however the process ends after it: the files
// note it before the call returns, and the note outweighs whatever the keyring or an earlier write
// still holds until the keyring has confirmed the removal. With a keyring the files speak first: a
// value the keyring refused, or a removal it has not confirmed. The store's end wakes every reader
// (they answer from the files) and waits for the worker twice the bound at most; writes it has not
// passed to the keyring by then are kept in the files. A call to the system's keyring still held up
// then is freed by shutting the session bus's socket, which nothing in the process can use anyway,
// so that the process's exit does not wait on Qt's D-Bus for ever. That end comes as the
// application ends, while the keyring's calls can still run, and from then on the store keeps to
// the files.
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

    // A keyring's three calls, made only on the store's worker, one at a time, in the order asked.
    class Keyring {
    public:
        virtual ~Keyring() = default;
        // The kept value; absent when there is none or the keyring refuses (the files are read then).
        virtual std::optional<QString> read(const QString &name) = 0;
        // False when refused: the files keep the value instead.
        virtual bool write(const QString &name, const QString &value) = 0;
        virtual bool remove(const QString &name) = 0;
    };
    // A stand-in for the system's keyring, used by the stores made while it is set whatever
    // $DROVEL_SECRETS says; nullptr restores the system's. The kit's shared reset drops it.
    static void setKeyring(std::shared_ptr<Keyring> keyring);

    static SecureStore &shared();

    // Starts reading the values on the keyring's worker (nothing to do for the files).
    void prefetch(const QStringList &names);
    std::optional<QString> value(const QString &name);
    // False when the value could not be kept beyond this process (it is still answered from memory).
    // With the keyring it is kept in the background: the files take it when the keyring fails.
    bool setValue(const QString &name, const QString &value);
    bool remove(const QString &name);

    Backend backend() const { return m_backend; }
    // Where the owner-only files live; created, or made owner-only, when it is not.
    static QString folder();

    SecureStore(const SecureStore &) = delete;
    SecureStore &operator=(const SecureStore &) = delete;
    ~SecureStore();

private:
    // What the keyring's worker uses, kept by it too: a worker the end stopped waiting for outlives
    // the store.
    struct State;

    SecureStore();
    // Waits for the worker within its bound and hands the files what it has not passed on; after
    // it, the store keeps to the files. Once only.
    void end();
    // The application's end ends the keyring-backed store alive then.
    static void endLive();
    bool usesKeyring() const { return m_keyring && !m_ended.load(); }

    Backend m_backend = Backend::OwnerOnlyFile;
    std::shared_ptr<State> m_state;
    std::atomic<bool> m_ended = false;
    // Last: it goes first, finishing its work while the rest is still there.
    std::unique_ptr<SerialQueue> m_keyring;
};

} // namespace kit
