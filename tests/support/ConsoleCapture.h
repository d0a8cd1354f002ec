/*
 * Installs a Qt message handler that gathers log text in static storage, since Qt takes a plain
 * function with no object attached.
 */
#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

namespace drovel::test {

// Collects the console lines written while it lives.
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        {
            // Cleared before the handler goes in, so an earlier capture's lines can't satisfy
            // saw().
            std::lock_guard lock(s_mutex);
            s_lines.clear();
        }
        m_previous = qInstallMessageHandler(&ConsoleCapture::handle);
    }
    ~ConsoleCapture() { qInstallMessageHandler(m_previous); }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    static bool saw(const QString &text)
    {
        std::lock_guard lock(s_mutex);
        // Joined by newlines, so the text may span consecutive messages.
        return s_lines.join(QLatin1Char('\n')).contains(text);
    }
    static QStringList lines()
    {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    // Runs on whichever thread logs, hence the lock.
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        std::lock_guard lock(s_mutex);
        s_lines << message;
    }
    static inline std::mutex s_mutex;
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace drovel::test
