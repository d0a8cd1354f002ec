#include "state/Singleton.h"
#include "state/SessionEpoch.h"
#include "widgets/ActivityIndicator.h"
#include "widgets/PickedDocument.h"

#include "support/TestEnvironment.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

using namespace drovel;

namespace {

struct PickedDocumentCopy : testing::Test {
    QTemporaryDir picked;
    QStringList messages;
    void SetUp() override
    {
        Singleton::setMessagePresenter([this](const QString &message, ERROR_TYPE) { messages << message; });
    }
    QString write(const QString &name, qint64 size)
    {
        QFile file(picked.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.resize(size);
        return file.fileName();
    }
};

} // namespace

// One rule for every screen that takes picked documents: up to 9,999,999 bytes.
TEST_F(PickedDocumentCopy, TheSizeLimitIsTheSameForEveryPick)
{
    struct Case {
        qint64 size;
        bool copied;
    };
    const Case cases[] = {{0, true}, {9'999'999, true}, {10'000'000, false}, {10 * 1024 * 1024, false}};
    QObject screen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        messages.clear();
        const QString copy = Singleton::agentFilePath(QStringLiteral("copy-%1.pdf").arg(c.size));
        std::optional<PickedDocument::Copied> answer;
        const bool started = PickedDocument::copy(&screen, write("picked.pdf", c.size), copy,
                                                  [&](const PickedDocument::Copied &copied) { answer = copied; });
        EXPECT_EQ(started, c.copied);
        if (c.copied) {
            EXPECT_FALSE(answer) << "answers after the call has returned";
            ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
            EXPECT_TRUE(answer->ok);
            EXPECT_EQ(answer->bytes.size(), c.size);
            EXPECT_EQ(QFileInfo(copy).size(), c.size);
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_EQ(messages, QStringList{"File size should not greater than 10 MB"});
            EXPECT_FALSE(QFile::exists(copy));
        }
    }
}

// The bytes are read, copied and handed to the worker step away from the main thread; a closed
// screen hears nothing and keeps no copy, and a path that is no plain file is never read.
TEST_F(PickedDocumentCopy, CopiesOnAWorkerForALivingScreenOnly)
{
    QImage(4, 4, QImage::Format_RGB32).save(picked.filePath("id.png"));
    QThread *stepThread = nullptr;
    std::optional<PickedDocument::Copied> answer;
    auto screen = std::make_unique<QObject>();
    ASSERT_TRUE(PickedDocument::copy(screen.get(), picked.filePath("id.png"), Singleton::agentFilePath("id.png"),
                                     [&](const PickedDocument::Copied &copied) { answer = copied; },
                                     [&](const QByteArray &bytes) {
                                         stepThread = QThread::currentThread();
                                         return QVariant(QImage::fromData(bytes));
                                     }));
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_NE(stepThread, nullptr);
    EXPECT_NE(stepThread, QThread::currentThread());
    EXPECT_EQ(answer->made.value<QImage>().size(), QSize(4, 4));

    bool heard = false;
    ASSERT_TRUE(PickedDocument::copy(screen.get(), picked.filePath("id.png"), Singleton::agentFilePath("id2.png"),
                                     [&](const PickedDocument::Copied &) { heard = true; }));
    screen.reset();
    QThreadPool::globalInstance()->waitForDone();
    kit::Dispatch::drainMain();
    QThreadPool::globalInstance()->waitForDone(); // the removal runs on a worker
    EXPECT_FALSE(QFile::exists(Singleton::agentFilePath("id2.png"))) << "a copy nobody will name is removed";
    EXPECT_FALSE(heard);

    const QString fifo = picked.filePath("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QObject other;
    EXPECT_FALSE(PickedDocument::copy(&other, fifo, Singleton::agentFilePath("pipe.pdf"), [](const PickedDocument::Copied &) {}));
}

// A copy that cannot be stored (its folder is refused) is a failure the agent hears; nothing is kept
// for it.
TEST_F(PickedDocumentCopy, ACopyThatCannotBeStoredFailsAloud)
{
    const QString agentFolder = QFileInfo(Singleton::agentFilePath("x")).path();
    QDir(agentFolder).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), agentFolder));
    QObject screen;
    std::optional<PickedDocument::Copied> answer;
    ASSERT_TRUE(PickedDocument::copy(&screen, write("picked.pdf", 100), Singleton::agentFilePath("copy.pdf"),
                                     [&](const PickedDocument::Copied &copied) { answer = copied; }));
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->ok);
    EXPECT_TRUE(answer->bytes.isEmpty());
    EXPECT_EQ(messages, QStringList{"Unable to process the request. Please try again"});
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// The overlay is up while the copy runs, whatever else ends meanwhile, and comes down with the copy
// however it ends: taken, refused, its screen closed, or the session ended before it came back.
TEST_F(PickedDocumentCopy, TheOverlayLastsAsLongAsTheCopy)
{
    enum class End { taken, refused, screenClosed, sessionEnded };
    const auto overlayUp = [] {
        kit::Dispatch::drainMain();
        kit::Clock::advance(ActivityIndicator::showDelay * 2);
        kit::Dispatch::drainMain();
        return ActivityIndicator::shared().isShowing();
    };
    for (const End end : {End::taken, End::screenClosed, End::sessionEnded, End::refused}) {
        SCOPED_TRACE(int(end));
        QTemporaryDir elsewhere;
        if (end == End::refused) {
            const QString agentFolder = QFileInfo(Singleton::agentFilePath("x")).path();
            QDir(agentFolder).removeRecursively();
            ASSERT_TRUE(QFile::link(elsewhere.path(), agentFolder));
        }
        auto screen = std::make_unique<QObject>();
        std::promise<void> open;
        std::shared_future<void> gate = open.get_future().share();
        std::optional<PickedDocument::Copied> answer;
        ASSERT_TRUE(PickedDocument::copy(screen.get(), write("held.pdf", 100), Singleton::agentFilePath("held.pdf"),
                                         [&](const PickedDocument::Copied &copied) { answer = copied; },
                                         [gate](const QByteArray &) {
                                             gate.wait();
                                             return QVariant();
                                         }));
        if (end != End::refused) {
            // Another copy ends while this one is held on its worker.
            bool other = false;
            ASSERT_TRUE(PickedDocument::copy(screen.get(), write("quick.pdf", 10), Singleton::agentFilePath("quick.pdf"),
                                             [&](const PickedDocument::Copied &) { other = true; }));
            ASSERT_TRUE(test::waitUntil([&] { return other; }));
            EXPECT_TRUE(overlayUp()) << "another copy's end lowered this one's overlay";
        }
        if (end == End::screenClosed)
            screen.reset();
        open.set_value();
        QThreadPool::globalInstance()->waitForDone();
        if (end == End::sessionEnded)
            SessionEpoch::advance();
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_FALSE(overlayUp()) << "the overlay is left up";
        EXPECT_EQ(answer.has_value(), end == End::taken || end == End::refused);
        if (end == End::sessionEnded)
            SessionEpoch::begin(); // the next case's agent signs in
        if (end == End::refused)
            QFile::remove(QFileInfo(Singleton::agentFilePath("x")).path());
    }
}

namespace {
// Holds the copy's worker until the application has begun to go.
std::mutex g_gateMutex;
std::condition_variable g_gate;
bool g_going = false;

void applicationGoing()
{
    {
        std::lock_guard lock(g_gateMutex);
        g_going = true;
    }
    g_gate.notify_all();
}
} // namespace

// A copy that is done as the application ends has no screen to take it: it is removed all the same.
TEST(PickedDocumentDeathTest, ACopyFinishedAsTheApplicationEndsIsRemoved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir picked;
            QFile source(picked.filePath("picked.pdf"));
            source.open(QIODevice::WriteOnly);
            source.write("%PDF");
            source.close();
            const QString copy = Singleton::agentFilePath("ending.pdf");
            QObject screen;
            PickedDocument::copy(&screen, source.fileName(), copy, [](const PickedDocument::Copied &) {},
                                 [](const QByteArray &) {
                                     std::unique_lock lock(g_gateMutex);
                                     g_gate.wait(lock, [] { return g_going; });
                                     // Until the door to the main thread is shut: from then on
                                     // background work runs on its caller.
                                     for (;;) {
                                         auto here = std::make_shared<std::atomic<bool>>(false);
                                         QThread *me = QThread::currentThread();
                                         kit::Dispatch::background([here, me] { *here = QThread::currentThread() == me; });
                                         if (*here)
                                             return QVariant();
                                     }
                                 });
            qAddPostRoutine(applicationGoing); // runs before the door's own, which waits for the copy
            QCoreApplication::instance()->~QCoreApplication();
            std::_Exit(QFile::exists(copy) ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
