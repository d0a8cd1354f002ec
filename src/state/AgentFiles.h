#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace kit {
class PrivateFolder;
}

// The agent's folders, "Image" and "DrovelAgent" of the documents folder (the paths of
// Singleton::imageFilePath and agentFilePath), hold the agent's photos, signatures, recordings,
// documents and exported PDFs. Every write there goes through these: a file is replaced whole and
// owner-only, and a link planted at the folder or at the file's name is refused, never written
// through. A refusal or failure is logged and answered false.
namespace drovel::AgentFiles {

enum class Existing { replace, keep };

bool write(const QString &path, const QByteArray &bytes);
// The device's bytes, read to its end; with keep, a file already at the name stays as it is.
bool write(const QString &path, QIODevice &source, Existing existing = Existing::replace);
// Runs a write on the agent's folder that holds the path, opened never through a link, with the
// path's file name.
bool writeIn(const QString &path, const std::function<bool(kit::PrivateFolder &folder, const QString &name)> &write);
// Removes every file of both folders and of the home's tmp (staged upload copies, downloads and
// recordings under way): a link planted in them goes, never what it names.
void removeAll();
// Where an upload keeps its copy while it is sent (under the home's tmp).
QString uploadStagingFolder();

} // namespace drovel::AgentFiles
