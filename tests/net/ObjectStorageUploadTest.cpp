/*
 * Checks how uploadToS3 names, stores and reports an upload, together with the two functions that
 * clean file names and extensions. The fixture signs in an agent holding the simulated storage's
 * keys; start() launches an upload whose completion writes into a shared Pending, and finish()
 * waits for that and returns a copy. The tests then examine the stored object, the returned
 * address, the staging folder and the console. Completions arrive off the main thread, hence the
 * mutex, and time-outs follow the manual clock.
 */
#include "support/ConsoleCapture.h"
#include "support/ServiceTest.h"

#include "SimServices.h"
#include "net/ObjectStorageUpload.h"
#include "state/AWS.h"
#include "state/Singleton.h"

#include "kit/core/Clock.h"
#include "kit/core/Dispatch.h"
#include "kit/core/Paths.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <mutex>

using namespace drovel;
using drovel::sim::Failure;
using drovel::test::waitUntil;

namespace {

// What the completion reported, plus how often it ran. The defaults of tag and onMain differ from
// what a finished upload should give, so a completion that never ran fails those checks.
struct Stored {
    int calls = 0;
    bool success = false;
    QString address;
    int tag = -1;
    bool onMain = true;
};

// One upload's arguments; exactly one of image, document and audio is given.
struct Upload {
    std::optional<QImage> image;
    std::optional<QByteArray> document;
    std::optional<QByteArray> audio;
    QString extension;
    QString fileName;
    bool acknowledgement = false;
    bool profile = false;
};

QImage smallImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

class StorageUpload : public test::ServiceSimTest {
protected:
    void SetUp() override
    {
        ServiceSimTest::SetUp();
        agent = test::signInAgent();
        // The simulated storage accepts these keys; a later test swaps the secret to have an
        // upload refused.
        agent->aws->aws_access_key_id = sim::SimServices::storageAccessKeyId;
        agent->aws->aws_secret_key = sim::SimServices::storageSecretKey;
    }

    // Held through a shared_ptr by both the test and the completion, so a completion that comes
    // after the test has stopped waiting still writes to live memory.
    struct Pending {
        std::mutex mutex;
        Stored stored;
        Stored get()
        {
            std::lock_guard lock(mutex);
            return stored;
        }
    };

    static std::shared_ptr<Pending> start(const Upload &u, int tag = 7)
    {
        auto pending = std::make_shared<Pending>();
        uploadToS3(u.image, u.document, u.audio, u.extension, u.fileName, u.acknowledgement, u.profile, tag,
                   [pending](bool success, const QString &address, int t) {
                       std::lock_guard lock(pending->mutex);
                       // The count carries on from the stored value while the other fields are
                       // replaced, so a second completion shows as calls == 2.
                       pending->stored = {pending->stored.calls + 1, success, address, t, kit::Dispatch::isMainThread()};
                   });
        return pending;
    }

    static Stored finish(const std::shared_ptr<Pending> &pending)
    {
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        // After a failed wait the caller gets the defaults, with calls at 0.
        EXPECT_TRUE(waitUntil([&] { return pending->get().calls > 0; }));
        waitUntil([] { return false; }, 50); // a second call would have come by now
        return pending->get();
    }

    Stored upload(const Upload &u, int tag = 7) { return finish(start(u, tag)); }

    // The one key stored since `before` (bucket "drovel").
    QString storedKey(const QStringList &before = {}) const
    {
        // Works by difference: names present before the upload are removed, and exactly one must
        // remain. If none does, the result is an empty string.
        QStringList names = sim.services().objectNames();
        for (const QString &old : before)
            names.removeAll(old);
        EXPECT_EQ(names.size(), 1);
        const QString name = names.value(0);
        EXPECT_TRUE(name.startsWith("drovel/"));
        // Skips the seven characters of "drovel/".
        return name.mid(7);
    }

    // Only files count, as the folder itself remains after an upload.
    static bool stagingIsEmpty()
    {
        return QDir(kit::Paths::tmp() + "/ObjectUploads").isEmpty(QDir::Files);
    }

    // Uploads read their storage settings from this signed-in agent, so tests change its aws
    // fields between uploads.
    std::shared_ptr<FleetInfoDetails> agent;
    // The manual clock's start, in the device's zone (UTC in tests).
    const QString stamp = QStringLiteral("2023-11-14 22:13:20");
};

} // namespace

TEST(ObjectNames, BaseNamesAndExtensionsAreCleaned)
{
    // The name is cut at its first dot, then loses underscores, brackets and slashes, while
    // hyphens stay. The flag decides about plus and equals signs: true keeps them, false drops
    // them.
    EXPECT_EQ(objectBaseName("my_photo(1).png", true), "myphoto1");
    EXPECT_EQ(objectBaseName("a+b=c.png", true), "a+b=c");
    EXPECT_EQ(objectBaseName("a+b=c.pdf", false), "abc");
    EXPECT_EQ(objectBaseName("report.final.pdf", false), "report");
    // The first character is a dot, so nothing is left. An empty base name is allowed; the key
    // then simply has nothing between its hyphen and its extension.
    EXPECT_EQ(objectBaseName("../../etc/passwd", false), "");
    EXPECT_EQ(objectBaseName("dir/sub-name", true), "dirsub-name");
    EXPECT_EQ(objectBaseName("", true), "");

    EXPECT_EQ(cleanedExtension("pdf"), "pdf");
    // Only letters and digits survive in these examples, so an extension can bring neither a path
    // step nor a header line into the key. The last example is cut from fifteen letters to ten.
    EXPECT_EQ(cleanedExtension("p/../df?x"), "pdfx");
    EXPECT_EQ(cleanedExtension("pdf\r\nX-Amz: 1"), "pdfXAmz1");
    EXPECT_EQ(cleanedExtension("abcdefghijklmno"), "abcdefghij");
}

TEST_F(StorageUpload, ATaskImageIsStoredSignedAndPublicAndItsAddressComesBackOffTheMainThread)
{
    const Stored stored = upload({smallImage(), {}, {}, "png", "my_photo(1).png"}, 5);
    ASSERT_TRUE(stored.success);
    EXPECT_FALSE(stored.onMain);
    EXPECT_EQ(stored.tag, 5);

    const QString key = storedKey();
    // The key is the folder, a literal quote, abcd, the time, 32 hex digits, a hyphen and the
    // cleaned name. It ends in .jpg although png was passed, because the picture is stored as
    // JPEG.
    EXPECT_TRUE(QRegularExpression("^task_images\"abcd" + QRegularExpression::escape(stamp) + "[0-9a-f]{32}-myphoto1\\.jpg$")
                    .match(key)
                    .hasMatch())
        << key.toStdString();
    QString encoded = key;
    // The stored key keeps its quote and space; only the address has them percent-encoded, so the
    // time reads 2023-11-14%2022:13:20 there.
    encoded.replace("\"", "%22").replace(" ", "%20");
    EXPECT_EQ(stored.address, sim.baseUrl() + "s3/drovel/" + encoded) << "colons stay";

    const auto object = sim.services().object("drovel/" + key);
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->body.startsWith("\xFF\xD8")) << "a JPEG";
    EXPECT_EQ(object->contentType, "image/jpeg");
    EXPECT_EQ(object->acl, "public-read");
    EXPECT_TRUE(object->contentDisposition.isEmpty());
    EXPECT_TRUE(stagingIsEmpty());
    // The staged copies wait where only the agent can read them.
    EXPECT_EQ(QFile::permissions(kit::Paths::tmp() + "/ObjectUploads") & 0x0077, 0) << "owner-only";
}

TEST_F(StorageUpload, KeysAndContentTypesFollowTheKindOfFile)
{
    struct Case {
        Upload upload;
        QString pattern;
        QByteArray contentType;
        QByteArray disposition;
    };
    const QString at = QRegularExpression::escape(stamp) + "[0-9a-f]{32}";
    // The first case sets both flags and still lands in task_docs, so they do not affect
    // documents. For images, acknowledgement wins over profile when both are set. Audio ends in
    // .mp4 whatever extension is passed, and only documents get an inline disposition. The profile
    // key carries the same moment as the stamp, but in milliseconds: 1700000000000 is 2023-11-14
    // 22:13:20 UTC.
    const QList<Case> cases{
        {{{}, QByteArray("%PDF"), {}, "pdf", "report.final.pdf", true, true}, "^task_docs\"abcd" + at + "-report\\.pdf$",
         "application/pdf", "inline"},
        {{{}, QByteArray("%PDF"), {}, "p/../df", "a+b=c.pdf"}, "^task_docs\"abcd" + at + "-abc\\.pdf$",
         "application/pdf", "inline"},
        {{{}, {}, QByteArray("aac"), "wav", ""}, "^task_audios\"abcd" + at + "-\\.mp4$", "application/audio", {}},
        {{smallImage(), {}, {}, "png", "sig.png", true, true}, "^acknowledgement_images\"abcd" + at + "-sig\\.jpg$",
         "image/jpeg", {}},
        {{smallImage(), {}, {}, "png", "FaceDetection.png", false, true},
         "^fleet_profile[0-9A-F-]{36}_1700000000000-FaceDetection\\.jpg$", "image/jpeg", {}},
    };
    for (const Case &c : cases) {
        // Objects from earlier cases stay in the storage, so their names are noted first to let
        // storedKey find the new one.
        const QStringList before = sim.services().objectNames();
        const Stored stored = upload(c.upload);
        EXPECT_TRUE(stored.success) << c.pattern.toStdString();
        const QString key = storedKey(before);
        EXPECT_TRUE(QRegularExpression(c.pattern).match(key).hasMatch()) << key.toStdString();
        const auto object = sim.services().object("drovel/" + key);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->contentType, c.contentType) << key.toStdString();
        EXPECT_EQ(object->contentDisposition, c.disposition) << key.toStdString();
    }
}

TEST_F(StorageUpload, ABaseAddressReplacesEndpointAndBucket)
{
    agent->aws->s3_base_url = "https://cdn.example/objects/";
    const Stored stored = upload({{}, QByteArray("%PDF"), {}, "pdf", "report.pdf"});
    ASSERT_TRUE(stored.success);
    // The encoded key follows the base directly, with no bucket name in between.
    EXPECT_TRUE(stored.address.startsWith("https://cdn.example/objects/task_docs%22abcd2023-11-14%2022:13:20"))
        << stored.address.toStdString();
    EXPECT_TRUE(stored.address.endsWith("-report.pdf"));

    // A name longer than a file name may be still makes a key: staging does not use it.
    const Stored longName = upload({{}, QByteArray("%PDF"), {}, "pdf", QString(300, 'r') + ".pdf"});
    EXPECT_TRUE(longName.success);
    // All 300 letters reach the address, so the name is not shortened on the way.
    EXPECT_TRUE(longName.address.endsWith(QString(300, 'r') + ".pdf"));
}

// Stored objects are public: their keys cannot be guessed, and the console never shows one.
TEST_F(StorageUpload, KeysCannotBeGuessedAndNeverReachTheConsole)
{
    // Turns on debug output for the drovel categories so that the upload messages can reach the
    // capture; the rules are reset before the lines are examined.
    QLoggingCategory::setFilterRules(QStringLiteral("drovel.*.debug=true"));
    QStringList addresses;
    {
        test::ConsoleCapture console;
        // Two bases with two uploads each give the four addresses and the four console lines
        // counted below.
        for (const QString &base : {QString(), QStringLiteral("https://cdn.example/objects/")}) {
            agent->aws->s3_base_url = base;
            for (int i = 0; i < 2; ++i) {
                const Stored stored = upload({{}, QByteArray("%PDF"), {}, "pdf", "licence.pdf"});
                ASSERT_TRUE(stored.success);
                addresses << stored.address;
            }
        }
        // A transfer that breaks off reports its folder, not the object.
        sim.setFailure(QStringLiteral("*"), Failure::dropConnection);
        agent->aws->s3_base_url.clear();
        EXPECT_FALSE(upload({{}, QByteArray("%PDF"), {}, "pdf", "licence.pdf"}).success);
        // Lifts the failure again, since it was set for all paths.
        sim.setFailure(QStringLiteral("*"), std::nullopt);
        QLoggingCategory::setFilterRules(QString());
        const QStringList failures = console.lines().filter("Upload failed");
        ASSERT_EQ(failures.size(), 1);
        EXPECT_FALSE(failures.first().contains("licence")) << failures.first().toStdString();
        EXPECT_TRUE(failures.first().contains(sim.baseUrl() + "s3/drovel/")) << failures.first().toStdString();
        const QStringList lines = console.lines().filter("Uploaded to:");
        ASSERT_EQ(lines.size(), 4);
        for (const QString &line : lines) {
            EXPECT_FALSE(line.contains("licence")) << line.toStdString();
            EXPECT_FALSE(line.contains("task_docs")) << line.toStdString();
        }
        // Without a base address the line names the endpoint and bucket; with one it shows just
        // the base.
        EXPECT_TRUE(lines.contains("Uploaded to:" + sim.baseUrl() + "s3/drovel")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("Uploaded to:https://cdn.example/objects/")) << lines.join('\n').toStdString();
    }
    // Same name, same second: 128 random bits tell them apart.
    const QRegularExpression secret("abcd" + QRegularExpression::escape(QString(stamp).replace(' ', "%20"))
                                    + "([0-9a-f]{32})-licence\\.pdf$");
    QStringList secrets;
    for (const QString &address : addresses) {
        const auto match = secret.match(address);
        ASSERT_TRUE(match.hasMatch()) << address.toStdString();
        secrets << match.captured(1);
    }
    secrets.removeDuplicates();
    // A repeated value would have shrunk the list below four. The manual clock has not moved, so
    // the difference cannot come from the time.
    EXPECT_EQ(secrets.size(), 4);
}

TEST_F(StorageUpload, RefusedOrImpossibleUploadsFailOnceWithoutAnAddress)
{
    agent->aws->aws_secret_key = "wrong-secret";
    Stored refused = upload({smallImage(), {}, {}, "png", "a.png"}, 3);
    EXPECT_FALSE(refused.success);
    // A refusal still hands back the caller's tag, with an empty address in place of one that
    // leads nowhere.
    EXPECT_EQ(refused.address, "");
    EXPECT_EQ(refused.tag, 3);
    EXPECT_FALSE(refused.onMain);
    EXPECT_TRUE(sim.services().objectNames().isEmpty());
    EXPECT_TRUE(stagingIsEmpty());

    // The object would be stored with nobody told where: nothing is sent.
    agent->aws->aws_secret_key = sim::SimServices::storageSecretKey;
    agent->aws->s3_base_url = "not an address";
    // Forgets the refused upload's request, so the empty lists checked from here on prove that the
    // later failures happen before anything is sent.
    sim.clearRequests();
    EXPECT_FALSE(upload({smallImage(), {}, {}, "png", "a.png"}).success);
    EXPECT_TRUE(sim.requests().isEmpty());

    agent->aws->s3_base_url.clear();
    EXPECT_FALSE(upload({QImage(), {}, {}, "png", "empty.png"}).success) << "an image with no JPEG form";
    // With nobody signed in there are no storage settings to use, so the upload has to fail
    // through its completion and not crash.
    Singleton::shared().fleetDetails.reset();
    EXPECT_FALSE(upload({smallImage(), {}, {}, "png", "a.png"}).success);
    EXPECT_TRUE(sim.requests().isEmpty());
}

TEST_F(StorageUpload, WorksWhenAskedFromAWorker)
{
    test::Worker worker;
    // 0 means no completion yet, 1 success and -1 failure. It is shared because the completion may
    // run after the worker's block has returned.
    auto result = std::make_shared<std::atomic<int>>(0);
    worker.run([result] {
        uploadToS3(smallImage(), {}, {}, "png", "w.png", false, false, 1,
                   [result](bool success, const QString &, int) { *result = success ? 1 : -1; });
    });
    // This waits only for the call to return; the transfer itself may still be running, hence the
    // second wait.
    ASSERT_TRUE(worker.wait());
    ASSERT_TRUE(waitUntil([&] { return *result != 0; }));
    EXPECT_EQ(*result, 1);
}

// Uploads are session transfers: log-out cancels them, and an idle one ends after a minute.
TEST_F(StorageUpload, AHeldUploadEndsAtLogOutOrAfterAMinuteIdle)
{
    sim.setFailure(QStringLiteral("*"), Failure::timeout);
    const auto cancelled = start({smallImage(), {}, {}, "png", "a.png"}, 1);
    // The transfer must have reached the server before the log-out, so that there is something
    // running to cancel.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    Singleton::shared().cancelRunningRequests();
    const Stored atLogOut = finish(cancelled);
    EXPECT_EQ(atLogOut.calls, 1);
    EXPECT_FALSE(atLogOut.success);
    EXPECT_FALSE(atLogOut.onMain);

    const auto idle = start({smallImage(), {}, {}, "png", "b.png"}, 2);
    // The cancelled request still counts as held, so the second upload brings the number to 2.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 2; }));
    kit::Dispatch::drainMain();
    // The idle limit is reached at 59.9 + 0.1 = 60 seconds, so nothing may be reported before the
    // second step.
    kit::Clock::advance(59.9);
    kit::Dispatch::drainMain();
    EXPECT_FALSE(waitUntil([&] { return idle->get().calls > 0; }, 200)) << "still within the time-out";
    kit::Clock::advance(0.1);
    const Stored timedOut = finish(idle);
    EXPECT_EQ(timedOut.calls, 1);
    EXPECT_FALSE(timedOut.success);
    EXPECT_EQ(timedOut.tag, 2);
    // Neither the cancelled nor the timed-out upload leaves a staged copy or a stored object
    // behind.
    EXPECT_TRUE(stagingIsEmpty());
    EXPECT_TRUE(sim.services().objectNames().isEmpty());
}
