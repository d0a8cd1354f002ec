/*
 * Tests the NetworkingHelper functions that turn a raw reply into the answer a caller gets. Each
 * handler is called directly, with no request sent, on a worker queue through Delivery, which
 * records success, reply, thread and number of calls. The handlers share one rule, a single answer
 * on the main thread after they return, but differ in which statuses they accept and which keys
 * they add, so their answers are compared as whole objects.
 */
#include "support/NetTest.h"

#include "net/NetworkingHelper.h"

#include <QJsonDocument>

using namespace drovel;
using drovel::test::Outcome;

namespace {

const QString kGeneric = QStringLiteral("Unable to process the request. Please try again");
using H = NetworkingHelper;

// Text that is not a JSON object gives an empty object here, so a typing slip in a literal shows
// up as a reply without a status.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Calls a handler on a worker thread, as the transport does, and collects what it delivers.
struct Delivery {
    Outcome out;
    bool early = false; // answered before the handler returned

    explicit Delivery(const std::function<void(const ReplyCompletion &)> &call)
    {
        // The main thread waits without running its loop, so nothing it was sent can run meanwhile.
        kit::SerialQueue transport(QStringLiteral("transport"));
        // sync blocks until the handler has returned, so the references captured by call remain
        // valid while it runs.
        transport.sync([&] { call(out.completion()); });
        // This has to be read before wait(), which lets the main thread take its queued work. An
        // answer counted by now can only have been given directly from within the handler.
        early = out.calls > 0;
        out.wait();
    }
    // Once, on the main thread, after the handler returned.
    bool answeredOnMainOnce() const { return !early && out.calls == 1 && out.onMain; }
};

} // namespace

TEST(ReplyHandlers, CustomFieldUploadRemovesARefusedImageOnTheMainThread)
{
    // The path a.jpg is listed twice to show that a refusal clears both entries and leaves b.jpg
    // alone.
    QStringList images{"a.jpg", "b.jpg", "a.jpg"};
    bool removedOnMain = false;
    // The handler decides whether and where this runs. It may capture locals by reference because
    // Delivery does not finish before it has waited for the answer.
    auto remove = [&](const QString &path) {
        removedOnMain = kit::Dispatch::isMainThread();
        images.removeAll(path);
    };
    auto upload = [&](const QJsonObject &reply) {
        return Delivery([&](const ReplyCompletion &c) {
            H::onCustomFieldUploadReply(true, reply, c, "Photos", 2, "a.jpg", 77, remove);
        });
    };

    const Delivery refused = upload(object(R"({"status":500})"));
    EXPECT_EQ(images, QStringList{"b.jpg"});
    EXPECT_TRUE(removedOnMain);
    EXPECT_TRUE(refused.answeredOnMainOnce()) << "the completion sees the list already changed";
    EXPECT_FALSE(refused.out.success);
    // The refused status 500 is not passed on: the answer says 0, and the generic text fills in
    // for the message the reply lacks. The label, index, path and job id handed to the handler
    // come back with it, so the caller can tell which image was meant.
    EXPECT_EQ(refused.out.reply, (QJsonObject{{"CustomField", "Photos"}, {"Index", 2}, {"imagePath", "a.jpg"},
                                              {"status", 0}, {"message", kGeneric}, {"jobId", 77}}));

    images = {"a.jpg"};
    // A status of 201 counts as taken here, so the image stays in the list, and the reply's own
    // status and message reach the caller unchanged.
    const Delivery taken = upload(object(R"({"status":201,"message":"x"})"));
    EXPECT_EQ(images, QStringList{"a.jpg"});
    EXPECT_TRUE(taken.answeredOnMainOnce());
    EXPECT_EQ(taken.out.reply.value("status").toInt(), 201);
    EXPECT_EQ(taken.out.reply.value("message").toString(), "x");

    // False with an empty reply stands for a failed transport. The answer then carries 999 and no
    // message, which sets it apart from a platform refusal with its 0 and text.
    const Delivery failed = Delivery([&](const ReplyCompletion &c) {
        H::onCustomFieldUploadReply(false, {}, c, "Photos", 2, "a.jpg", 77, remove);
    });
    EXPECT_TRUE(failed.answeredOnMainOnce());
    EXPECT_EQ(failed.out.reply, (QJsonObject{{"CustomField", "Photos"}, {"Index", 2}, {"imagePath", "a.jpg"},
                                             {"status", 999}, {"jobId", 77}}));
}

TEST(ReplyHandlers, EachHandlerJudgesStatusesItsOwnWay)
{
    // The handlers take different extra arguments, so each case wraps its own in a lambda with one
    // common shape; fixed values such as "p" and 9 must then reappear in expected.
    struct Case {
        const char *name;
        std::function<void(bool, const QJsonObject &, const ReplyCompletion &)> handler;
        const char *reply;
        bool success;
        QJsonObject expected;
    };
    // An accepted reply is handed on whole inside the answer: under responseData when a task
    // detail is added, under response when one is deleted or a custom field is updated.
    const QJsonObject r101 = object(R"({"status":101,"message":"bye"})");
    const QJsonObject r500 = object(R"({"status":500})");
    // The same status means different things by handler. 101 is a success for task details, custom
    // field updates and locations, but a failure reading "Invalid Access Token" for file and
    // custom field uploads. A 500 turns into 201 when adding a task detail and into 0 for file
    // uploads and custom field updates. A refused attachment keeps its own 201 and message. A
    // location reply without data still succeeds with a null in its place, while one without a
    // status fails with 0.
    const QList<Case> cases = {
        {"task detail add 101",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onTaskDetailAddReply(s, r, c, "t", "ts", "text_added", "p", 9); },
         R"({"status":101,"message":"bye"})", true,
         {{"responseData", r101}, {"text", "t"}, {"timeStamp", "ts"}, {"type", "text_added"}, {"imagePath", "p"}, {"jobId", 9}}},
        {"task detail add 500",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onTaskDetailAddReply(s, r, c, "t", "ts", "text_added", "p", 9); },
         R"({"status":500})", false,
         {{"message", kGeneric}, {"text", "t"}, {"timeStamp", "ts"}, {"status", 201}, {"type", "text_added"}, {"imagePath", "p"}, {"jobId", 9}}},
        {"task detail delete 101",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onTaskDetailDeleteReply(s, r, c, "p", 9); },
         R"({"status":101,"message":"bye"})", true, {{"response", r101}, {"imagePath", "p"}, {"jobId", 9}}},
        {"custom field update 101",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onCustomFieldUpdateReply(s, r, c, "p", 3, 9); },
         R"({"status":101,"message":"bye"})", true,
         {{"response", r101}, {"imagePath", "p"}, {"collectionIndex", 3}, {"jobId", 9}}},
        {"custom field update 500",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onCustomFieldUpdateReply(s, r, c, "p", 3, 9); },
         R"({"status":500,"message":"no"})", false, {{"collectionIndex", 3}, {"status", 0}, {"message", "no"}, {"jobId", 9}}},
        {"file upload 101",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onFileUploadResponse(s, r, c, "p"); },
         R"({"status":101})", false, {{"imagePath", "p"}, {"status", 101}, {"message", "Invalid Access Token"}}},
        {"file upload 500",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onFileUploadResponse(s, r, c, "p"); },
         R"({"status":500})", false, {{"imagePath", "p"}, {"status", 0}, {"message", kGeneric}}},
        {"file upload 200",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onFileUploadResponse(s, r, c, "p"); },
         R"({"status":200})", true, {{"status", 200}, {"json", QJsonObject{{"status", 200}}}, {"imagePath", "p"}}},
        {"custom field upload 101",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onCustomFieldUploadReply(s, r, c, "L", 1, "p", 9, {}); },
         R"({"status":101})", false,
         {{"CustomField", "L"}, {"Index", 1}, {"imagePath", "p"}, {"status", 101}, {"message", "Invalid Access Token"}, {"jobId", 9}}},
        {"location 101",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onLocationUploadReply(s, r, "[1,2]", c); },
         R"({"status":101,"data":{"x":1}})", true, {{"data", QJsonObject{{"x", 1}}}, {"status", 101}, {"location", "[1,2]"}}},
        {"location 200 without data",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onLocationUploadReply(s, r, "[]", c); },
         R"({"status":200})", true, {{"data", QJsonValue::Null}, {"status", 200}, {"location", "[]"}}},
        {"location without status",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onLocationUploadReply(s, r, "[]", c); },
         R"({"message":"odd"})", false, {{"status", 0}, {"message", "odd"}}},
        {"attachment 200",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onAttachmentFieldReply(s, r, c, "Doc", 9); },
         R"({"status":200,"data":{}})", true, object(R"({"status":200,"data":{}})")},
        {"attachment refused",
         [](bool s, const QJsonObject &r, const ReplyCompletion &c) { H::onAttachmentFieldReply(s, r, c, "Doc", 9); },
         R"({"status":201,"message":"Not allowed"})", false,
         {{"CustomField", "Doc"}, {"Index", ""}, {"imagePath", ""}, {"status", 201}, {"message", "Not allowed"}, {"jobId", 9}}},
    };
    for (const Case &c : cases) {
        // The transport is reported as successful in each case, so the verdict compared below
        // comes from the reply body alone.
        const Delivery d([&](const ReplyCompletion &completion) { c.handler(true, object(c.reply), completion); });
        EXPECT_TRUE(d.answeredOnMainOnce()) << c.name;
        EXPECT_EQ(d.out.success, c.success) << c.name;
        EXPECT_EQ(d.out.reply, c.expected) << c.name;
        // The text status is tried only with the cases a handler refuses. Location cases are
        // passed over by the start of their name, so a new one has to keep that prefix to be
        // treated alike.
        if (c.success || std::string(c.name).starts_with("location"))
            continue;

        // A status written as text is no status: no handler accepts it.
        const Delivery text([&](const ReplyCompletion &completion) { c.handler(true, object(R"({"status":"200"})"), completion); });
        EXPECT_FALSE(text.out.success) << c.name;
    }
}

// There is no platform status to pass on here, and each handler fills the gap differently: 999 for
// an added task detail, 0 for a deleted one and for an attachment, and no status key at all for a
// location. Callers that read status have to know which handler answered.
TEST(ReplyHandlers, TransportFailuresCarryEachHandlersOwnKeys)
{
    const Delivery location([](const ReplyCompletion &c) { H::onLocationUploadReply(false, {}, "[]", c); });
    EXPECT_EQ(location.out.reply, (QJsonObject{{"message", kGeneric}}));
    const Delivery add([](const ReplyCompletion &c) { H::onTaskDetailAddReply(false, {}, c, "t", "ts", "ty", "p", 9); });
    EXPECT_EQ(add.out.reply.value("status").toInt(), 999);
    const Delivery del([](const ReplyCompletion &c) { H::onTaskDetailDeleteReply(false, {}, c, "p", 9); });
    EXPECT_EQ(del.out.reply, (QJsonObject{{"imagePath", "p"}, {"status", 0}, {"message", kGeneric}, {"jobId", 9}}));
    const Delivery attachment([](const ReplyCompletion &c) { H::onAttachmentFieldReply(false, {}, c, "Doc", 9); });
    EXPECT_EQ(attachment.out.reply, (QJsonObject{{"message", kGeneric}, {"CustomField", "Doc"}, {"Index", ""},
                                                 {"imagePath", ""}, {"status", 0}, {"jobId", 9}}));
    // Pointers let one loop check the four deliveries without copying them.
    for (const Delivery *d : {&location, &add, &del, &attachment}) {
        EXPECT_FALSE(d->out.success);
        EXPECT_TRUE(d->answeredOnMainOnce());
    }
}

// These two handlers take the raw body instead of a parsed object and have no status to judge by.
// [1] is valid JSON yet fails in both, because the outermost value must be an object.
TEST(ReplyHandlers, MapServiceRepliesAreReadAsJsonObjects)
{
    const Delivery search([](const ReplyCompletion &c) { H::onPlaceSearchReply(QByteArray("[1]"), c); });
    EXPECT_FALSE(search.out.success);
    EXPECT_TRUE(search.answeredOnMainOnce());
    // An empty result list is still a success: finding no place is an answer, not an error.
    const Delivery found([](const ReplyCompletion &c) { H::onPlaceSearchReply(QByteArray(R"({"data":[]})"), c); });
    EXPECT_TRUE(found.out.success);

    const Delivery garbage([](const ReplyCompletion &c) { H::onGeocodeReply(QByteArray("abc"), c); });
    EXPECT_FALSE(garbage.out.success);
    EXPECT_TRUE(garbage.answeredOnMainOnce());
    const Delivery list([](const ReplyCompletion &c) { H::onGeocodeReply(QByteArray("[1]"), c); });
    EXPECT_FALSE(list.out.success);
    EXPECT_TRUE(list.answeredOnMainOnce());
    // nullopt stands for no body at all, and even then the caller has to be answered, once and on
    // the main thread.
    const Delivery none([](const ReplyCompletion &c) { H::onGeocodeReply(std::nullopt, c); });
    EXPECT_FALSE(none.out.success);
    EXPECT_TRUE(none.answeredOnMainOnce());
    // After the failures as well as the success, the activity indicator must not be left showing.
    EXPECT_FALSE(NetworkingHelper::shared().isNetworkActivityIndicatorVisible());
}
