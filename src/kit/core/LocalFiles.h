#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QIODevice;

// The one door to the files of the app's home, by path: each call opens the path's folder as a
// PrivateFolder and works on the path's file name, so no link is followed at any level from the home
// down to the name, files are owner-only and replaced whole, and folders under the home are made
// owner-only. Readers and removers make no folder.
// A refusal or failure is logged (the reason is in lastError() on the same thread) and answered as
// a missing file or false.
namespace kit::LocalFiles {

std::optional<QByteArray> read(const QString &path);
// The file opened for reading; null when missing or refused.
std::unique_ptr<QIODevice> open(const QString &path);
// A regular file of the owner's is at the path (a link there is not).
bool exists(const QString &path);
bool write(const QString &path, const QByteArray &bytes);
// The device's bytes, read to its end.
bool write(const QString &path, QIODevice &source);
// A new owner-only file in the folder, named the prefix and a random part, opened for writing bytes
// that arrive over time; null when refused. Its path is put in *path.
std::unique_ptr<QIODevice> create(const QString &folder, const QString &prefix, QString *path);
// A missing file is no failure; a link at the path goes, never its target.
bool remove(const QString &path);
// Moves the file to another path (another folder included), replacing what holds that name.
bool move(const QString &from, const QString &to);
// Files outside the home (one the user picked, the bundle's, a replay, the system's) are only read.
// At most maxBytes of such a file, and only of a file (a pipe or a device there would never end);
// absent when it cannot be read.
std::optional<QByteArray> readOutside(const QString &outsidePath, qint64 maxBytes);
// What is at a path outside the home, links followed: what kind, a file's size, and which it is (the
// same device and inode however the path to it is written).
struct Outside {
    enum class Kind { missing, file, other } kind = Kind::missing;
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
};
Outside inspectOutside(const QString &outsidePath);
// The picture in an image file outside the home, turned as its metadata says; null when none.
QImage imageOutside(const QString &outsidePath);
// The names in a folder outside the home, folders and links included.
QStringList listOutside(const QString &outsideFolder);
// The names of the files and links in the folder (never followed; folders left out).
QStringList files(const QString &folder);
// Removes everything in the folder, its folders with all they hold (a link goes, never its target).
bool removeAll(const QString &folder);
// Makes the folder when missing (owner-only under the home); false when it is refused.
bool makeFolder(const QString &folder);
// A new owner-only folder in the folder, named the prefix and a random part, for a program that
// writes by path (made where nothing stood, so no link waits in it); false when refused. Its path
// is put in *path.
bool makeUniqueFolder(const QString &folder, const QString &prefix, QString *path);
// Removes the folder with all it holds (a link at any level goes, never its target); a missing one
// is no failure.
bool removeFolder(const QString &folder);

QString lastError();

} // namespace kit::LocalFiles
