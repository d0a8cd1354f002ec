/*
 * Passes file contents from callers to a serial queue through m_next, a slot for one waiting write
 * guarded by m_mutex. The queue is made at the first write() and the lock is never held while
 * contents are made or written, so callers wait only for the slot.
 */
#include "kit/core/BackgroundFileWriter.h"

#include "kit/core/Dispatch.h"
#include "kit/core/Logging.h"

#include <QFileInfo>

namespace kit {

BackgroundFileWriter::BackgroundFileWriter(QString filePath, QString what)
    : m_path(std::move(filePath)), m_what(std::move(what))
{
}

BackgroundFileWriter::~BackgroundFileWriter()
{
    waitUntilWritten();
    m_queue.reset();
}

void BackgroundFileWriter::write(std::function<QByteArray()> contents)
{
    std::lock_guard lock(m_mutex);
    // A full slot means a job is already scheduled and has not taken it yet, so swapping the
    // contents is enough and no second job is needed.
    const bool queued = bool(m_next);
    m_next = std::move(contents);
    if (queued)
        return;
    if (!m_queue)
        m_queue = std::make_unique<SerialQueue>(QStringLiteral("drovelFileWriter"));
    m_queue->async([this] { writeNext(); });
}

void BackgroundFileWriter::writeNext()
{
    std::function<QByteArray()> contents;
    {
        std::lock_guard lock(m_mutex);
        contents = std::exchange(m_next, nullptr);
    }
    // The slot is empty when writeNow() cleared it, or when an earlier job took contents handed
    // over after that; the job then does nothing.
    if (contents)
        writeFile(contents());
}

bool BackgroundFileWriter::writeNow(const QByteArray &bytes)
{
    SerialQueue *queue = nullptr;
    {
        std::lock_guard lock(m_mutex);
        m_next = nullptr;
        queue = m_queue.get();
    }
    if (!queue)
        return writeFile(bytes);
    // On the worker, so it lands after a write under way and never under it.
    bool written = false;
    queue->sync([&] { written = writeFile(bytes); });
    return written;
}

void BackgroundFileWriter::waitUntilWritten()
{
    SerialQueue *queue = nullptr;
    {
        std::lock_guard lock(m_mutex);
        queue = m_queue.get();
    }
    if (queue)
        queue->waitUntilIdle();
}

bool BackgroundFileWriter::writeFile(const QByteArray &bytes)
{
    const QFileInfo file(m_path);
    PrivateFolder folder(file.absolutePath(), PrivateFolder::Access::AsItIs);
    if (folder.write(file.fileName(), bytes))
        return true;
    qCWarning(lcKit).noquote() << QStringLiteral("%1 not saved: %2").arg(m_what, folder.error());
    return false;
}

} // namespace kit
