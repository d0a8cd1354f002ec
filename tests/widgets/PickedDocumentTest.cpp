#include "state/Singleton.h"
#include "widgets/PickedDocument.h"

#include "support/TestEnvironment.h"

#include "kit/core/Dispatch.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QThreadPool>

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
    EXPECT_FALSE(QFile::exists(Singleton::agentFilePath("id2.png"))) << "a copy nobody will name is removed";
    EXPECT_FALSE(heard);

    const QString fifo = picked.filePath("pipe.pdf");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    QObject other;
    EXPECT_FALSE(PickedDocument::copy(&other, fifo, Singleton::agentFilePath("pipe.pdf"), [](const PickedDocument::Copied &) {}));
}
