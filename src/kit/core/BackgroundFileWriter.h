#pragma once
#include "kit/core/PrivateFolder.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace kit {

class SerialQueue;

// Writes one file of a PrivateFolder (replaced whole, owner-only, flushed to the disk) on a worker
// thread of its own, so the caller never waits for the disk. Only the newest contents matter: a
// write handed over while another waits replaces it. A write that fails leaves a console line
// "<what> not saved: <reason>". Any thread.
class BackgroundFileWriter {
public:
    BackgroundFileWriter(QString filePath, QString what);
    // Waits for what was handed over.
    ~BackgroundFileWriter();
    BackgroundFileWriter(const BackgroundFileWriter &) = delete;
    BackgroundFileWriter &operator=(const BackgroundFileWriter &) = delete;

    // Hands the file's next contents over; they are made on the worker.
    void write(std::function<QByteArray()> contents);
    // Writes on the caller's thread, after a write already under way and in place of one waiting;
    // false when it failed.
    bool writeNow(const QByteArray &bytes);
    // Blocks until what was handed over is written.
    void waitUntilWritten();

    const QString &filePath() const { return m_path; }

private:
    bool writeFile(const QByteArray &bytes);
    void writeNext();

    const QString m_path;
    const QString m_what;
    std::mutex m_mutex;
    std::function<QByteArray()> m_next;
    std::unique_ptr<SerialQueue> m_queue;
};

} // namespace kit
