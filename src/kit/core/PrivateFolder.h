#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace kit {

// A folder of files that only their owner may read (settings, secrets), handled without ever
// following a symbolic link: a folder under the app's home is reached from the home one level at a
// time, so a link planted at any level below the home, in the folder's place or at a file's name is
// refused, never read or written through (outside the home, only the folder's own level is). Files are replaced whole (a temporary file in the same folder
// renamed over the name), so a reader never sees half a file. Permissions that are too open are
// repaired on open: files to 0600 and, for an owner-only folder, the folder to 0700; what cannot be
// repaired, or belongs to another user, is refused. Every refusal leaves a reason in error().
// The first open of a folder in a process removes the temporaries a write killed midway left there:
// only names its own writes give, which nothing else has. A write holds its temporary locked from
// before any sweep can see it until it is in place, so another process's sweep leaves it alone.
class PrivateFolder {
public:
    enum class Access {
        AsItIs,    // the folder's own mode is left alone (its files are still made owner-only)
        OwnerOnly, // the folder is made 0700
    };

    // Whether the first open in the process removes the temporaries of killed writes: a folder that
    // is not the app's own (one the user picked a file from) is left as it is.
    enum class Temporaries { sweep, leave };

    // What becomes of a folder or file that is not there yet.
    enum class Missing { Create, Leave };

    // Opens the folder, creating the levels missing on the way when asked (under the home made
    // owner-only like the folder). A folder missing and left so is not open, with error() empty.
    PrivateFolder(const QString &path, Access access, Temporaries temporaries = Temporaries::sweep,
                  Missing missing = Missing::Create);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the last step was refused or failed; empty after a success or a missing file.
    const QString &error() const { return m_error; }

    // The file's bytes; absent when it is missing (error() empty) or refused (error() says why).
    std::optional<QByteArray> read(const QString &name);
    // The file opened for reading, for a reader that takes a device (a large file is never held
    // whole); null when missing or refused, as read().
    std::unique_ptr<QIODevice> open(const QString &name);
    bool write(const QString &name, const QByteArray &bytes);
    // The same with the device's bytes to its end, read a piece at a time (a large file is never
    // held whole); nothing changes at the name when reading fails.
    bool write(const QString &name, QIODevice &source);
    // A new owner-only file for bytes that arrive over time (a download), opened for writing under
    // the prefix and a random part no other file has; null when it cannot be made. The name it got
    // is put in *name.
    std::unique_ptr<QIODevice> createUnique(const QString &prefix, QString *name);
    // For a file that another program writes in place (a database and its journals): makes the file
    // at the name owner-only, creating it empty first when asked. A missing file that was not to be
    // created is no failure; a link, another kind of file or another user's file is refused.
    bool keepPrivate(const QString &name, Missing missing);
    // Removes the name (a link planted there goes, never its target); a missing file is no failure.
    bool remove(const QString &name);
    // Adds the bytes at the end of the file, creating it owner-only when missing; a link, another
    // kind of file or another user's file is refused. For logs that grow line by line.
    bool append(const QString &name, const QByteArray &bytes);
    // The size of the regular file at the name: 0 when missing, absent when refused.
    std::optional<qint64> fileSize(const QString &name);
    // The size and the time of the last change (ms since the epoch) of the regular file at the
    // name; absent when missing or refused.
    struct FileStatus {
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };
    std::optional<FileStatus> status(const QString &name);
    // Renames within the folder, replacing what holds the new name (a link there goes, never its
    // target).
    bool rename(const QString &from, const QString &to);
    // Moves a file of this folder into another one under a new name (copied then removed when they
    // are on different file systems); what holds the new name is replaced, a link there included.
    bool moveTo(const QString &from, PrivateFolder &destination, const QString &to);
    // The names of the regular files and the links in the folder (folders left out).
    QStringList files();
    // What the name holds, never following a link: refused (error() says why) for a link, another
    // kind of file or a failure.
    enum class Entry { missing, file, refused };
    Entry entry(const QString &name);
    // A new owner-only folder in this one, for a program that writes by path (an encoder): named the
    // prefix and a random part, made where nothing stood (so no link can have been planted there);
    // false when it cannot be made. The name it got is put in *name.
    bool createUniqueFolder(const QString &prefix, QString *name);
    // Removes the folder at the name with all it holds, never through a link (a link there goes,
    // never its target); a missing one is no failure.
    bool removeFolder(const QString &name);
    // Removes every file and link in the folder (a link goes, never its target); folders in it stay,
    // or go with all they hold when asked.
    enum class Subfolders { keep, remove };
    bool removeAll(Subfolders subfolders = Subfolders::keep);

    // Tests only: runs at each step of a write, with its temporary's path: as the temporary first
    // stands in its folder, and once it is filled, just before it is renamed over the name.
    enum class WriteStep { made, filled };
    static void setWriteStepForTests(std::function<void(WriteStep step, const QString &path)> step);

private:
    bool fail(const QString &what, int errorNumber);
    // The descriptor of the folder, reached one level at a time; -1 with error() saying why, or
    // with error() empty when it is missing and left so.
    int walkTo(const QString &path, Access access, Missing missing);
    // False (with error() saying why) unless the folder is open and the name is one file name.
    bool startOn(const QString &name);
    // A descriptor of the regular file at the name opened for reading, or -1 (error() empty when
    // it is missing).
    int openForReading(const QString &name);
    QList<QByteArray> entryNames();
    void removeStaleTemporaries();
    // Replaces the name with a fresh owner-only file that fill writes into (false, with errno, when
    // it fails).
    bool replaceWith(const QString &name, const std::function<bool(int fd)> &fill);

    QString m_path;
    int m_fd = -1;
    QString m_error;
};

} // namespace kit
