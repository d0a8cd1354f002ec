/*
 * Works on one folder through a descriptor kept open for the object's life, so names are looked up
 * in the folder that was checked even if its path comes to mean another. The constructor walks to
 * the folder, checks its owner and mode and may sweep stale temporaries; after that, operations on
 * a name pass it through startOn and hand it to the *at calls relative to m_fd. Whole-file writes
 * fill a locked temporary and rename it into place, while append and createUnique write to the
 * file directly. Failures come back as false, null or nullopt with the reason in m_error. The sets
 * and the test hook are shared by the whole process under one mutex; flock keeps sweeps and writes
 * apart across processes.
 */
#include "kit/core/PrivateFolder.h"

#include "kit/core/Logging.h"
#include "kit/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QRandomGenerator>
#include <QSet>

#include <mutex>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kit {
namespace {
constexpr mode_t kOwnerOnlyFile = 0600;
// A folder needs the execute bit as well: without it not even the owner could look up a name
// inside.
constexpr mode_t kOwnerOnlyFolder = 0700;

// The *at calls stay inside the folder only for a plain name: ".." or "a/b" would lead out of it
// or deeper. A zero character would cut the name short once it is a C string, so that "a", zero,
// "b" would act on "a".
bool isOneComponent(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString describe(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Closes a descriptor on every way out.
struct Descriptor {
    // -1 means nothing is held. A descriptor is handed on by exchanging fd for -1; copying the
    // struct would close the same number twice.
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// write may take fewer bytes than asked, so the loop goes on from where it stopped: of 10 bytes
// with 4 taken, the next call gets data + 4 and 6. On false, errno is still that of the failed
// write, and replaceWith reports it.
bool writeAll(int fd, const char *data, qint64 size)
{
    for (qint64 written = 0; written < size;) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0) {
            // A signal came before any byte was taken; the same range is tried again.
            if (errno == EINTR)
                continue;
            return false;
        }
        written += n;
    }
    return true;
}

// The names replaceWith gives its temporaries: the prefix, the name, "." and 13 characters of a
// random number in base 36. Nothing but the door names a file so, so a sweep takes nothing else.
constexpr char kTemporaryPrefix[] = ".drovel-partial.";
// Enough for any 64-bit number: 36^12 is below 2^64 and 36^13 above it. Shorter numbers are padded
// with zeros, because isTemporaryName finds the dot by counting back from the end.
constexpr qsizetype kRandomLength = 13;

// The result is 30 bytes longer than the name (16 of prefix, the dot, 13 digits), and the file
// system's limit on name length applies to the whole.
QByteArray temporaryName(const QByteArray &name)
{
    return kTemporaryPrefix + name + '.'
        + QByteArray::number(QRandomGenerator::system()->generate64(), 36).rightJustified(kRandomLength, '0');
}

bool isTemporaryName(const QByteArray &name)
{
    // sizeof counts the terminating zero too, hence the 1 taken off.
    const qsizetype prefix = qsizetype(sizeof kTemporaryPrefix) - 1;
    // For the name "a" the temporary has 31 bytes: the prefix takes 0 to 15, "a" is at 16 and dot
    // is 31 - 13 - 1 = 17. With no name between, dot would be 16, which the test against prefix
    // refuses; the same test stops short names before at() is reached with a bad index.
    const qsizetype dot = name.size() - kRandomLength - 1;
    if (!name.startsWith(kTemporaryPrefix) || dot <= prefix || name.at(dot) != '.')
        return false;
    for (qsizetype i = dot + 1; i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// Folders already swept of stale temporaries in this process, and the temporaries its writes have
// under way (folder path, then name).
std::mutex g_temporariesMutex;
QSet<QString> g_swept;
QSet<QString> g_writing;

QString temporaryKey(const QString &folder, const QByteArray &name)
{
    return folder + QLatin1Char('/') + QFile::decodeName(name);
}

std::function<void(PrivateFolder::WriteStep, const QString &)> g_writeStep; // tests only, under g_temporariesMutex

void writeStepForTests(PrivateFolder::WriteStep step, const QString &path)
{
    // The hook is copied under the mutex and run without it, so a step may itself open or write a
    // folder, which takes the same mutex.
    const auto run = [] {
        std::lock_guard lock(g_temporariesMutex);
        return g_writeStep;
    }();
    if (run)
        run(step, path);
}

// A lock on the folder itself, on a descriptor of its own: a lock belongs to the open file, so it
// meets every other open of the folder, this process's included. A write holds it shared while it
// makes its temporary and locks that; a sweep holds it alone. So no sweep, whatever process it
// runs in, finds a temporary whose writer has not locked it yet.
class FolderLock {
public:
    FolderLock(int folder, int operation) : m_fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        // Starts as failed, so that a folder that did not open takes the error branch below with
        // openat's errno.
        int locked = -1;
        if (m_fd >= 0)
            while ((locked = ::flock(m_fd, operation)) != 0 && errno == EINTR) {
            }
        if (locked != 0) {
            // Read before release, whose close may change errno.
            m_error = errno;
            release();
        }
    }
    ~FolderLock() { release(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;
    bool held() const { return m_fd >= 0; }
    int error() const { return m_error; }
    // Closing the descriptor is what lets the lock go. Setting it to -1 makes a second call, such
    // as the destructor's after an early release, do nothing.
    void release()
    {
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
    int m_error = 0;
};

// Why an opened file may not be used as the owner's own regular file; empty when it may. A file of
// the owner's found open to others is made owner-only on the way.
QString refusalOf(int fd, const QString &where, const QString &use)
{
    struct stat st {};
    // Asked of the open descriptor, not of the name, so the answers are about the very file the
    // caller goes on to use.
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("%1: cannot inspect it (%2)").arg(where, describe(errno));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 is not a regular file; refusing to %2 it").arg(where, use);
    if (st.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user; refusing to %2 it").arg(where, use);
    // The mode must be 0600 exactly, so a read-only 0400 is changed as well as 0644.
    // openForReading is milder and only takes rights away from others.
    if ((st.st_mode & 0777) != kOwnerOnlyFile && ::fchmod(fd, kOwnerOnlyFile) != 0)
        return QStringLiteral("%1: cannot make it private (%2)").arg(where, describe(errno));
    return {};
}
} // namespace

// The path is made absolute and cleaned first: walkTo compares it with the home as text, and
// g_swept knows folders by it. Every refusal returns before m_fd is set, so a refused folder never
// becomes usable.
PrivateFolder::PrivateFolder(const QString &path, Access access, Temporaries temporaries, Missing missing)
    : m_path(QDir::cleanPath(QFileInfo(path).absoluteFilePath()))
{
    Descriptor folder{walkTo(m_path, access, missing)};
    if (folder.fd < 0)
        return;
    struct stat st {};
    if (::fstat(folder.fd, &st) != 0) {
        fail(QStringLiteral("cannot inspect the folder"), errno);
        return;
    }
    // The owner is checked before the mode is touched, and whatever access was asked for.
    if (st.st_uid != ::geteuid()) {
        m_error = QStringLiteral("%1 belongs to another user; refusing to use it").arg(m_path);
        return;
    }
    // 077 picks the rights of group and others: 0755 leaves 055 and is tightened to 0700, while
    // 0700 leaves 0 and needs no call.
    if (access == Access::OwnerOnly && (st.st_mode & 077) != 0 && ::fchmod(folder.fd, kOwnerOnlyFolder) != 0) {
        fail(QStringLiteral("cannot make the folder private (mode %1)").arg(st.st_mode & 0777, 0, 8), errno);
        return;
    }
    // From here the object owns the descriptor. The sweep comes after, since it works through
    // m_fd.
    m_fd = std::exchange(folder.fd, -1);
    if (temporaries == Temporaries::sweep)
        removeStaleTemporaries();
}

// Opens the folder one level at a time, each relative to the one before, so an upper level swapped
// during the walk cannot redirect it. Returns a descriptor the caller must close, or -1. With
// Missing::Leave a folder that is not there gives -1 without setting an error.
int PrivateFolder::walkTo(const QString &path, Access access, Missing missing)
{
    // Under the home every level is the app's own: none may be a link. The home itself, and the
    // levels above a folder outside it, are where the host put them.
    const QString home = QDir::cleanPath(Paths::home());
    QString start;
    QStringList levels;
    Access made = access;
    // With the home at /h/app, the path /h/app/Library/Caches starts at /h/app with the levels
    // Library and Caches. The slash in the comparison keeps /h/app2 from passing as a folder of
    // the home.
    if (path == home || path.startsWith(home + QLatin1Char('/'))) {
        start = home;
        levels = path.mid(home.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // What the app makes under its home is owner-only, whatever the folder asked for.
        made = Access::OwnerOnly;
    } else {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        // Outside the home just the last level is walked: /data/out starts at /data with the level
        // out. For /data the slash is at 0, so the start is the root.
        start = slash <= 0 ? QStringLiteral("/") : path.left(slash);
        // The root has no level to walk; the loop is skipped and the start itself is returned.
        if (path != QLatin1String("/"))
            levels = {path.mid(slash + 1)};
    }
    // O_NOFOLLOW guards only the last part of a path, which is why each level gets an openat of
    // its own.
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // The start may be reached through a link, so O_NOFOLLOW is taken out for this one open.
    Descriptor at{::open(QFile::encodeName(start).constData(), flags & ~O_NOFOLLOW)};
    if (at.fd < 0) {
        if (errno == ENOENT && missing == Missing::Leave)
            return -1;
        fail(QStringLiteral("cannot open the folder"), errno);
        return -1;
    }
    QString reached = start;
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QByteArray level = QFile::encodeName(levels.at(i));
        // Kept for the messages only; the opens go by descriptor. The test avoids a double slash
        // when the start is the root.
        reached += (reached.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + levels.at(i);
        int next = ::openat(at.fd, level.constData(), flags);
        if (next < 0 && errno == ENOENT && missing == Missing::Create) {
            // EEXIST means someone made the level since the failed open. That is no error here:
            // the open that follows decides whether it can be used. Where 0777 is passed, the
            // umask narrows it.
            if (::mkdirat(at.fd, level.constData(), made == Access::OwnerOnly ? kOwnerOnlyFolder : 0777) != 0
                && errno != EEXIST) {
                fail(QStringLiteral("cannot create %1").arg(reached), errno);
                return -1;
            }
            next = ::openat(at.fd, level.constData(), flags);
        }
        if (next < 0) {
            // Saved at once, because fstatat below sets errno anew.
            const int errorNumber = errno;
            struct stat st {};
            if (errorNumber == ENOENT && missing == Missing::Leave)
                return -1;
            // Systems differ in whether a link opened with these flags gives ELOOP or ENOTDIR, and
            // a plain file gives ENOTDIR too. Looking at the entry itself tells the link from the
            // file, so the message names the right cause.
            if ((errorNumber == ELOOP || errorNumber == ENOTDIR)
                && ::fstatat(at.fd, level.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                m_error = QStringLiteral("%1 is a symbolic link; refusing to use %2").arg(reached, m_path);
            else
                fail(QStringLiteral("cannot open %1").arg(reached), errorNumber);
            return -1;
        }
        ::close(std::exchange(at.fd, next));
        // The levels between the home and the folder are owner-only like the folder itself.
        struct stat st {};
        // The last level is left to the constructor, which can report a failure: for
        // Library/Caches only Library is tightened here.
        if (i + 1 < levels.size() && made == Access::OwnerOnly && ::fstat(at.fd, &st) == 0
            && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
            ::fchmod(at.fd, kOwnerOnlyFolder);
    }
    return std::exchange(at.fd, -1);
}

// Removes what killed writes left behind, at most once per folder and process. A temporary is
// stale when this process is not writing it and its lock can be taken, since a live writer holds
// that lock.
void PrivateFolder::removeStaleTemporaries()
{
    {
        std::lock_guard lock(g_temporariesMutex);
        if (g_swept.contains(m_path))
            return;
    }
    // LOCK_NB keeps the constructor from waiting on a write in progress.
    const FolderLock sweeping(m_fd, LOCK_EX | LOCK_NB);
    // A write is making its temporary right now: a later open sweeps.
    if (!sweeping.held() && sweeping.error() == EWOULDBLOCK)
        return;
    {
        // Asked again, because another object of this process may have swept the folder between
        // the first look and getting the lock.
        std::lock_guard lock(g_temporariesMutex);
        if (g_swept.contains(m_path))
            return;
        // Recorded before the work and even when the lock failed, so the warning below comes once
        // per folder. The return above for a busy folder does not record it, which is what leaves
        // the sweep to a later open.
        g_swept.insert(m_path);
    }
    // Without the folder's lock no temporary can be told from one being made: none is taken.
    if (!sweeping.held()) {
        qCWarning(lcKit).noquote() << QStringLiteral("%1: cannot lock the folder (%2); the temporaries of killed "
                                                     "writes stay there")
                                          .arg(m_path, describe(sweeping.error()));
        return;
    }
    for (const QByteArray &name : entryNames()) {
        if (!isTemporaryName(name))
            continue;
        {
            // Covers a write of this process that could not lock its temporary; the flock test
            // further down would take that one for stale.
            std::lock_guard lock(g_temporariesMutex);
            if (g_writing.contains(temporaryKey(m_path, name)))
                continue;
        }
        // O_NONBLOCK keeps a pipe with a matching name from holding up the sweep. The lock taken
        // on this descriptor lasts until the entry is unlinked and the loop turn ends.
        Descriptor file{::openat(m_fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
        struct stat st {};
        // Another process's writer holds its temporary locked until it renames it.
        if (file.fd < 0 || ::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        ::unlinkat(m_fd, name.constData(), 0);
    }
}

// Returns the names as raw bytes, so even one that does not decode can go back to the *at calls
// unchanged. They are gathered before anything is done with them, as callers remove entries while
// going through the list. A failed listing also gives an empty list, with m_error set.
QList<QByteArray> PrivateFolder::entryNames()
{
    QList<QByteArray> names;
    // The listing reads its own descriptor of the same folder; closing it leaves m_fd open.
    const int listing = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // On success the DIR owns the descriptor and closedir closes it; only when fdopendir fails
    // must it be closed here.
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        const int errorNumber = errno;
        if (listing >= 0)
            ::close(listing);
        fail(QStringLiteral("cannot list the folder"), errorNumber);
        return names;
    }
    while (const dirent *e = ::readdir(entries)) {
        // Copied, since the next readdir may reuse the entry's memory.
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(entries);
    return names;
}

PrivateFolder::~PrivateFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The gate in front of the operations that take a name. It clears the last error, so an empty
// m_error after a false or null result means that nothing was refused, typically because the file
// is missing.
bool PrivateFolder::startOn(const QString &name)
{
    if (!isOpen())
        return false; // error() still says why the folder was refused
    m_error.clear();
    if (!isOneComponent(name)) {
        m_error = QStringLiteral("%1: \"%2\" is not a file name").arg(m_path, name);
        return false;
    }
    return true;
}

// Always returns false, so that callers can write return fail(...) in one step.
bool PrivateFolder::fail(const QString &what, int errorNumber)
{
    m_error = QStringLiteral("%1: %2 (%3)").arg(m_path, what, describe(errorNumber));
    return false;
}

// Returns a descriptor the caller must close, or -1. A missing file gives -1 with no error; a
// refusal or failure sets m_error. The checks are made on the opened file, so a later change at
// the name cannot slip another file past them.
int PrivateFolder::openForReading(const QString &name)
{
    if (!startOn(name))
        return -1;
    const QByteArray native = QFile::encodeName(name);
    // Non-blocking, so a pipe planted at the name cannot hold the reader up.
    Descriptor file{::openat(m_fd, native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ENOENT)
            return -1;
        if (errno == ELOOP)
            m_error = QStringLiteral("%1/%2 is a symbolic link; refusing to read it").arg(m_path, name);
        else
            fail(QStringLiteral("cannot open \"%1\"").arg(name), errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) {
        fail(QStringLiteral("cannot inspect \"%1\"").arg(name), errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = QStringLiteral("%1/%2 is not a regular file; refusing to read it").arg(m_path, name);
        return -1;
    }
    if (st.st_uid != ::geteuid()) {
        m_error = QStringLiteral("%1/%2 belongs to another user; refusing to read it").arg(m_path, name);
        return -1;
    }
    // 0644 leaves 044 and becomes 0600; a read-only 0400 leaves 0 and stays as it is.
    if ((st.st_mode & 077) != 0 && ::fchmod(file.fd, kOwnerOnlyFile) != 0) {
        fail(QStringLiteral("cannot make \"%1\" private (mode %2)").arg(name).arg(st.st_mode & 0777, 0, 8), errno);
        return -1;
    }
    // A regular file reads without waiting: blocking reads from here on.
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    return std::exchange(file.fd, -1);
}

// The device has a descriptor of its own and may outlive this folder object. Null without an error
// means the file is missing.
std::unique_ptr<QIODevice> PrivateFolder::open(const QString &name)
{
    const int fd = openForReading(name);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<QFile>();
    // With AutoCloseHandle the device closes the descriptor, but only once open has succeeded; on
    // failure it is still ours to close.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_error = QStringLiteral("%1/%2: %3").arg(m_path, name, file->errorString());
        return nullptr;
    }
    return file;
}

// An empty file gives an empty array, not nullopt. For nullopt, m_error tells a missing file
// (empty) from a failed read (set); bytes read before a failure are dropped.
std::optional<QByteArray> PrivateFolder::read(const QString &name)
{
    Descriptor file{openForReading(name)};
    if (file.fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("cannot read \"%1\"").arg(name), errno);
            return std::nullopt;
        }
        bytes.append(buffer, n);
    }
    return bytes;
}

bool PrivateFolder::write(const QString &name, const QByteArray &bytes)
{
    // Capturing by reference is enough here: replaceWith runs the function before it returns.
    return replaceWith(name, [&bytes](int fd) { return writeAll(fd, bytes.constData(), bytes.size()); });
}

// Copies from the source's current position, 64 KiB at a time, so a large source is never whole in
// memory. The source must already be open for reading.
bool PrivateFolder::write(const QString &name, QIODevice &source)
{
    return replaceWith(name, [&source](int fd) {
        char buffer[65536];
        for (;;) {
            const qint64 n = source.read(buffer, sizeof buffer);
            if (n == 0)
                return true;
            if (n < 0) {
                // A QIODevice does not promise to set errno, yet replaceWith reports errno when
                // the filling fails; EIO stands in for the device's own error.
                errno = EIO;
                return false;
            }
            if (!writeAll(fd, buffer, n))
                return false;
        }
    });
}

// Makes a new file under its final name at once, with no temporary and no rename, and returns it
// open for writing. The caller's name is set only on success, so it must not be null.
std::unique_ptr<QIODevice> PrivateFolder::createUnique(const QString &prefix, QString *name)
{
    // The letter stands for the random part still to come. It lets an empty prefix or ".."
    // through, since the finished name is neither, while a slash is still refused.
    if (!startOn(prefix + QLatin1Char('x')))
        return nullptr;
    QByteArray made;
    Descriptor file;
    for (int attempt = 0; attempt < 16 && file.fd < 0; ++attempt) {
        made = QFile::encodeName(prefix) + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        file.fd = ::openat(m_fd, made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnlyFile);
        // Only a name already taken is worth another try, up to 16 in all. Any other failure ends
        // the loop with its errno intact for the message.
        if (file.fd < 0 && errno != EEXIST)
            break;
    }
    if (file.fd < 0) {
        fail(QStringLiteral("cannot create a file for \"%1\"").arg(prefix), errno);
        return nullptr;
    }
    // The umask may have taken rights from the creation mode, so it is set again. If that fails,
    // the file just made is removed.
    if (::fchmod(file.fd, kOwnerOnlyFile) != 0) {
        fail(QStringLiteral("cannot make \"%1\" private").arg(QFile::decodeName(made)), errno);
        ::unlinkat(m_fd, made.constData(), 0);
        return nullptr;
    }
    auto device = std::make_unique<QFile>();
    if (!device->open(file.fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        m_error = QStringLiteral("%1/%2: %3").arg(m_path, QFile::decodeName(made), device->errorString());
        ::unlinkat(m_fd, made.constData(), 0);
        return nullptr;
    }
    // The device owns the descriptor now; without this line the guard would close it under the
    // device.
    file.fd = -1;
    *name = QFile::decodeName(made);
    return device;
}

// Fills a temporary in the same folder, syncs it and renames it over the name, so readers see the
// old content or the new, never a part. Whatever fails before the rename leaves the old file
// untouched. The fill function must leave its reason in errno when it returns false.
bool PrivateFolder::replaceWith(const QString &name, const std::function<bool(int fd)> &fill)
{
    if (!startOn(name))
        return false;
    const QByteArray native = QFile::encodeName(name);
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW looks at the entry itself, so a link is seen as one. ENOENT is the
    // normal case of a new file.
    if (::fstatat(m_fd, native.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
            m_error = QStringLiteral("%1/%2 is a symbolic link; refusing to replace it").arg(m_path, name);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            m_error = QStringLiteral("%1/%2 is not a regular file; refusing to replace it").arg(m_path, name);
            return false;
        }
    } else if (errno != ENOENT) {
        return fail(QStringLiteral("cannot inspect \"%1\"").arg(name), errno);
    }

    // A fresh name that nobody can have planted: created exclusively, never through a link.
    QByteArray temporary;
    // On a failure the guard closes this after discard has unlinked the name, so the lock outlasts
    // the entry.
    Descriptor file;
    // Known as under way before it exists, so that no sweep of this process takes it for stale.
    struct Writing {
        QString key;
        ~Writing()
        {
            std::lock_guard lock(g_temporariesMutex);
            g_writing.remove(key);
        }
        void set(QString k)
        {
            std::lock_guard lock(g_temporariesMutex);
            // A second attempt has a new name, so the key of the first is dropped; otherwise it
            // would stay in the set for good.
            g_writing.remove(key);
            key = std::move(k);
            g_writing.insert(key);
        }
    } writing;
    // No sweep runs while the temporary is made and locked (another process's neither).
    FolderLock making(m_fd, LOCK_SH);
    // The lock waits for a running sweep to end, and being shared it lets other writes go on
    // beside this one. A folder that cannot be locked does not stop the write.
    if (!making.held())
        qCWarning(lcKit).noquote() << QStringLiteral("%1: cannot lock the folder to write \"%2\" (%3); another "
                                                     "process's sweep may take the write's temporary")
                                          .arg(m_path, name, describe(making.error()));
    for (int attempt = 0; attempt < 16 && file.fd < 0; ++attempt) {
        temporary = temporaryName(native);
        writing.set(temporaryKey(m_path, temporary));
        file.fd = ::openat(m_fd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           kOwnerOnlyFile);
        if (file.fd < 0 && errno != EEXIST)
            break;
    }
    if (file.fd < 0)
        return fail(QStringLiteral("cannot create a temporary file for \"%1\"").arg(name), errno);
    const QString temporaryPath = m_path + QLatin1Char('/') + QFile::decodeName(temporary);
    writeStepForTests(WriteStep::made, temporaryPath);
    // Held until the rename, so that another process opening the folder sees it is not stale. Should
    // it fail, the folder's lock stays held in its place until then.
    if (::flock(file.fd, LOCK_EX | LOCK_NB) == 0) {
        // The temporary's own lock protects it from here, so a long fill does not keep sweeps out
        // of the folder.
        making.release();
    } else {
        const int errorNumber = errno;
        qCWarning(lcKit).noquote() << QStringLiteral("%1: cannot lock the temporary of \"%2\" (%3); the folder "
                                                     "stays locked until it is in place")
                                          .arg(m_path, name, describe(errorNumber));
    }
    // errno reaches this as an argument, read before unlinkat can change it.
    auto discard = [&](const QString &what, int errorNumber) {
        ::unlinkat(m_fd, temporary.constData(), 0);
        return fail(what, errorNumber);
    };
    // The creation mode passed through the umask; set it exactly.
    if (::fchmod(file.fd, kOwnerOnlyFile) != 0)
        return discard(QStringLiteral("cannot make \"%1\" private").arg(name), errno);
    if (!fill(file.fd))
        return discard(QStringLiteral("cannot write \"%1\"").arg(name), errno);
    // Synced before the rename: in the other order a crash could leave the name on a file whose
    // bytes never reached the disk.
    if (::fsync(file.fd) != 0)
        return discard(QStringLiteral("cannot write \"%1\"").arg(name), errno);
    writeStepForTests(WriteStep::filled, temporaryPath);
    // Renaming replaces whatever entry holds the name now, a link planted since the check included,
    // and never writes through it. The descriptor stays open until then: closing it lets its lock go,
    // and a sweep would take the temporary in between.
    if (::renameat(m_fd, temporary.constData(), m_fd, native.constData()) != 0)
        return discard(QStringLiteral("cannot replace \"%1\"").arg(name), errno);
    // The bytes are on the disk already (fsync): a close that fails now loses nothing.
    ::close(std::exchange(file.fd, -1));
    return true;
}

// Makes sure the file at the name is a regular one of this user with mode 0600, without touching
// its content. With Missing::Create a missing file is made empty; with Missing::Leave it counts as
// success.
bool PrivateFolder::keepPrivate(const QString &name, Missing missing)
{
    if (!startOn(name))
        return false;
    const QByteArray native = QFile::encodeName(name);
    int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // There is no O_EXCL or O_TRUNC, so a file already there is opened as it is.
    if (missing == Missing::Create)
        flags |= O_CREAT;
    Descriptor file{::openat(m_fd, native.constData(), flags, kOwnerOnlyFile)};
    if (file.fd < 0) {
        if (errno == ENOENT && missing == Missing::Leave)
            return true;
        if (errno == ELOOP) {
            m_error = QStringLiteral("%1/%2 is a symbolic link; refusing to use it").arg(m_path, name);
            return false;
        }
        return fail(QStringLiteral("cannot open \"%1\"").arg(name), errno);
    }
    // refusalOf returns an empty text when the file may be used, so this one assignment both sets
    // and clears the error.
    m_error = refusalOf(file.fd, m_path + QLatin1Char('/') + name, QStringLiteral("use"));
    return m_error.isEmpty();
}

// Adds to the file in place and makes it when missing. Unlike write it has no temporary: if 4 of
// 10 bytes are out when a write fails, those 4 stay. O_APPEND puts every write at the current end,
// even when another descriptor has added to the file meanwhile.
bool PrivateFolder::append(const QString &name, const QByteArray &bytes)
{
    if (!startOn(name))
        return false;
    const QByteArray native = QFile::encodeName(name);
    // Non-blocking, so a pipe planted at the name cannot hold the writer up.
    Descriptor file{::openat(m_fd, native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                             kOwnerOnlyFile)};
    if (file.fd < 0) {
        if (errno == ELOOP) {
            m_error = QStringLiteral("%1/%2 is a symbolic link; refusing to write to it").arg(m_path, name);
            return false;
        }
        return fail(QStringLiteral("cannot open \"%1\"").arg(name), errno);
    }
    m_error = refusalOf(file.fd, m_path + QLatin1Char('/') + name, QStringLiteral("write to"));
    if (!m_error.isEmpty())
        return false;
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(file.fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("cannot write \"%1\"").arg(name), errno);
        }
        written += n;
    }
    return true;
}

// A missing file counts as size 0, so nullopt here always means a refusal or a failure. status
// treats the same case differently.
std::optional<qint64> PrivateFolder::fileSize(const QString &name)
{
    if (!startOn(name))
        return std::nullopt;
    struct stat st {};
    if (::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return 0;
        fail(QStringLiteral("cannot inspect \"%1\"").arg(name), errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = QStringLiteral("%1/%2 is not a regular file").arg(m_path, name);
        return std::nullopt;
    }
    return qint64(st.st_size);
}

// A missing file gives nullopt with an empty error; anything else that gives nullopt sets it.
std::optional<PrivateFolder::FileStatus> PrivateFolder::status(const QString &name)
{
    if (!startOn(name))
        return std::nullopt;
    struct stat st {};
    if (::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            fail(QStringLiteral("cannot inspect \"%1\"").arg(name), errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = QStringLiteral("%1/%2 is not a regular file").arg(m_path, name);
        return std::nullopt;
    }
    // The time is in milliseconds, with the rest cut off: 5 s and 250999999 ns give 5000 + 250 =
    // 5250.
    return FileStatus{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
}

// Both names are in this folder. A file already at the new name is replaced, and a link at the old
// name is moved itself, not what it points to.
bool PrivateFolder::rename(const QString &from, const QString &to)
{
    if (!startOn(from) || !startOn(to))
        return false;
    if (::renameat(m_fd, QFile::encodeName(from).constData(), m_fd, QFile::encodeName(to).constData()) != 0)
        return fail(QStringLiteral("cannot rename \"%1\"").arg(from), errno);
    return true;
}

// A name that is already gone counts as removed, so the call can be repeated. A link is removed
// itself, and a folder makes the call fail; removeFolder is for those.
bool PrivateFolder::remove(const QString &name)
{
    if (!startOn(name))
        return false;
    if (::unlinkat(m_fd, QFile::encodeName(name).constData(), 0) != 0 && errno != ENOENT)
        return fail(QStringLiteral("cannot remove \"%1\"").arg(name), errno);
    return true;
}

// Looks at the entry without opening it. Only refused sets an error; missing leaves it empty,
// which moveTo passes on to its caller.
PrivateFolder::Entry PrivateFolder::entry(const QString &name)
{
    if (!startOn(name))
        return Entry::refused;
    struct stat st {};
    if (::fstatat(m_fd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return Entry::missing;
        fail(QStringLiteral("cannot inspect \"%1\"").arg(name), errno);
        return Entry::refused;
    }
    if (S_ISLNK(st.st_mode)) {
        m_error = QStringLiteral("%1/%2 is a symbolic link; refusing to use it").arg(m_path, name);
        return Entry::refused;
    }
    if (!S_ISREG(st.st_mode)) {
        m_error = QStringLiteral("%1/%2 is not a regular file").arg(m_path, name);
        return Entry::refused;
    }
    return Entry::file;
}

namespace {
// Empties the folder open at fd, and its folders when asked (each opened never through a link);
// errno of the first failure, or 0.
int emptyFolder(int fd, PrivateFolder::Subfolders subfolders, QByteArray *failedName)
{
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!entries) {
        const int errorNumber = errno;
        if (listing >= 0)
            ::close(listing);
        *failedName = ".";
        return errorNumber;
    }
    // The names are gathered and the listing closed before anything is removed: removing during
    // readdir could upset the listing, and recursion would otherwise hold two descriptors per
    // level.
    QList<QByteArray> names;
    while (const dirent *e = ::readdir(entries)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(entries);
    int failure = 0;
    // Keeps the first failure only, while the loop carries on with the rest, so one stubborn entry
    // does not save the others.
    const auto note = [&](const QByteArray &name, int errorNumber) {
        if (!failure) {
            failure = errorNumber;
            *failedName = name;
        }
    };
    for (const QByteArray &name : names) {
        struct stat st {};
        // Most likely gone since the listing, so there is nothing to remove; the entry is passed
        // over and not counted as a failure.
        if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (subfolders == PrivateFolder::Subfolders::keep)
                continue;
            Descriptor folder{::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
            // Collects the path of a failure from the inside out: x failing in b, itself in a,
            // comes back as "b/x" and then as "a/b/x". A folder whose emptying failed is not
            // removed itself.
            QByteArray inner;
            if (folder.fd < 0)
                note(name, errno);
            else if (const int error = emptyFolder(folder.fd, subfolders, &inner))
                note(name + '/' + inner, error);
            else if (::unlinkat(fd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                note(name, errno);
            continue;
        }
        // Takes the entry itself, so for a link the target stays.
        if (::unlinkat(fd, name.constData(), 0) != 0 && errno != ENOENT)
            note(name, errno);
    }
    return failure;
}
} // namespace

// The counterpart of createUnique for folders, with the same trick for the prefix and the same 16
// attempts. The name is set only on success.
bool PrivateFolder::createUniqueFolder(const QString &prefix, QString *name)
{
    if (!startOn(prefix + QLatin1Char('x')))
        return false;
    QByteArray made;
    int result = -1;
    for (int attempt = 0; attempt < 16 && result != 0; ++attempt) {
        made = QFile::encodeName(prefix) + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        result = ::mkdirat(m_fd, made.constData(), kOwnerOnlyFolder);
        if (result != 0 && errno != EEXIST)
            break;
    }
    if (result != 0)
        return fail(QStringLiteral("cannot create a folder for \"%1\"").arg(prefix), errno);
    // The creation mode passed through the umask; set it exactly, on the folder itself.
    Descriptor folder{::openat(m_fd, made.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    // mkdirat gives no descriptor, so the folder is opened again without following a link, and the
    // mode is set on what was opened. errno is saved before the clean-up can change it.
    if (folder.fd < 0 || ::fchmod(folder.fd, kOwnerOnlyFolder) != 0) {
        const int errorNumber = errno;
        ::unlinkat(m_fd, made.constData(), AT_REMOVEDIR);
        return fail(QStringLiteral("cannot make \"%1\" private").arg(QFile::decodeName(made)), errorNumber);
    }
    *name = QFile::decodeName(made);
    return true;
}

// Empties the folder with everything under it, then removes it. A missing name counts as success.
bool PrivateFolder::removeFolder(const QString &name)
{
    if (!startOn(name))
        return false;
    const QByteArray native = QFile::encodeName(name);
    Descriptor folder{::openat(m_fd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (folder.fd < 0) {
        if (errno == ENOENT)
            return true;
        // A link or a file at the name: the entry goes, never what a link names.
        if ((errno == ELOOP || errno == ENOTDIR) && ::unlinkat(m_fd, native.constData(), 0) == 0)
            return true;
        return fail(QStringLiteral("cannot open \"%1\"").arg(name), errno);
    }
    QByteArray failedName;
    // When the emptying fails, the folder stays with whatever could not be removed, and the
    // message names the first such entry.
    if (const int error = emptyFolder(folder.fd, Subfolders::remove, &failedName))
        return fail(QStringLiteral("cannot remove \"%1/%2\"").arg(name, QFile::decodeName(failedName)), error);
    // Something put in after the emptying makes this fail, and that is reported; ENOENT means
    // another has removed the folder already.
    if (::unlinkat(m_fd, native.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return fail(QStringLiteral("cannot remove \"%1\"").arg(name), errno);
    return true;
}

// One hook serves every folder of the process; an empty function turns it off.
void PrivateFolder::setWriteStepForTests(std::function<void(WriteStep step, const QString &path)> step)
{
    std::lock_guard lock(g_temporariesMutex);
    g_writeStep = std::move(step);
}

// Empties the folder but keeps the folder itself. With no name to check it does not go through
// startOn, so it tests for an open folder and clears the error on its own.
bool PrivateFolder::removeAll(Subfolders subfolders)
{
    if (!isOpen())
        return false;
    m_error.clear();
    QByteArray failedName;
    if (const int error = emptyFolder(m_fd, subfolders, &failedName))
        return fail(QStringLiteral("cannot remove \"%1\"").arg(QFile::decodeName(failedName)), error);
    return true;
}

// Lists regular files and links, in the order the system gives them; folders, pipes and the like
// are left out. Links are listed though reading one is refused. An empty list may also be a failed
// listing, which m_error shows.
QStringList PrivateFolder::files()
{
    QStringList names;
    if (!isOpen())
        return names;
    m_error.clear();
    for (const QByteArray &name : entryNames()) {
        struct stat st {};
        if (::fstatat(m_fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            names.append(QFile::decodeName(name));
    }
    return names;
}

// Tries a rename first, which moves the file in one step. Across file systems it copies through
// the destination's write and then removes the source. An existing file at the new name is
// replaced.
bool PrivateFolder::moveTo(const QString &from, PrivateFolder &destination, const QString &to)
{
    if (!startOn(from) || !destination.startOn(to)) {
        // An empty error here means this folder accepted its name and the destination did the
        // refusing, so the reason is fetched from there.
        if (m_error.isEmpty())
            m_error = destination.error();
        return false;
    }
    // A missing source returns false with an empty error; a link or a folder is refused with one.
    if (entry(from) != Entry::file)
        return false;
    const QByteArray source = QFile::encodeName(from);
    // What lands in the home is owner-only, whoever wrote it (an encoder writes by path).
    if (::fchmodat(m_fd, source.constData(), 0600, 0) != 0)
        return fail(QStringLiteral("cannot keep \"%1\" to its owner").arg(from), errno);
    if (::renameat(m_fd, source.constData(), destination.m_fd, QFile::encodeName(to).constData()) == 0)
        return true;
    // EXDEV says the two folders are on different file systems, the one case where copying helps.
    if (errno != EXDEV)
        return fail(QStringLiteral("cannot move \"%1\"").arg(from), errno);
    const std::unique_ptr<QIODevice> device = open(from);
    if (!device)
        return false;
    if (!destination.write(to, *device)) {
        m_error = destination.error();
        return false;
    }
    // Reached only once the copy is in place, so a failure on the way never loses the file. If the
    // removal fails, the result is false and both files exist.
    return remove(from);
}

} // namespace kit
