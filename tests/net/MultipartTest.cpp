/*
 * Checks how multipart/form-data bodies are built and how the calls that send them behave. The
 * MultipartBody tests compare the encoder's bytes with literals and touch no network, while the
 * Multipart fixture runs the post and upload functions against a simulated server and reads back
 * the requests it recorded. Asynchronous calls report through an Outcome that the test waits on;
 * synchronous ones run on a worker and return an optional reply object. Analytics events and the
 * activity indicator are checked as side effects of those calls.
 */
#include "support/NetTest.h"

#include "net/MultipartFormData.h"
#include "net/MultipartUploads.h"
#include "net/NetworkingHelper.h"

#include "kit/core/Analytics.h"
#include "kit/core/Clock.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonDocument>

using namespace drovel;
using drovel::sim::Failure;
using drovel::test::Outcome;
using drovel::test::onWorker;
using drovel::test::waitUntil;

namespace {

// The boundary a form uses as long as its content does not contain it. Expected bodies are built
// from this constant, and the first test pins its literal text.
const QByteArray B(MultipartFormData::fixedBoundary);

class Multipart : public test::SimTest {};

} // namespace

TEST(MultipartBody, IsAssembledByteForByte)
{
    EXPECT_EQ(B, "----WebKitFormBoundarycC4YiaUFwM44F6rT");
    // A form with no parts still gets its closing line, which has two dashes on both sides of the
    // boundary.
    EXPECT_EQ(MultipartFormData().body(), "--" + B + "--\r\n");

    MultipartFormData form;
    form.addField("job_id", 42);
    // Line breaks in a value go out unescaped, because a value ends only at the next delimiter
    // line. Names are treated differently, as the next test shows.
    form.addField("caption", "two\r\nlines");
    form.addFile("doc", "report.final.pdf", MultipartFormData::extensionOf("report.final.pdf"), "PDF");
    // With no dot in the name, extensionOf returns the whole name and the type becomes
    // application/README, whereas report.final.pdf gives application/pdf from its last piece. An
    // empty file still gets its headers, the blank line and a closing CRLF.
    form.addFile("doc", "README", MultipartFormData::extensionOf("README"), "");
    // Empty image data still makes a part, and the file name and type are the same fixed ones that
    // a real picture gets.
    form.addImage("fleet_image", QByteArray());
    EXPECT_EQ(form.body(), "--" + B + "\r\nContent-Disposition: form-data; name=\"job_id\"\r\n\r\n42\r\n"
                            "--" + B + "\r\nContent-Disposition: form-data; name=\"caption\"\r\n\r\ntwo\r\nlines\r\n"
                            "--" + B + "\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"report.final.pdf\"\r\n"
                            "Content-Type: application/pdf\r\n\r\nPDF\r\n"
                            "--" + B + "\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"README\"\r\n"
                            "Content-Type: application/README\r\n\r\n\r\n"
                            "--" + B + "\r\nContent-Disposition: form-data; name=\"fleet_image\"; filename=\"photoName.jpeg\"\r\n"
                            "Content-Type: image/jpeg\r\n\r\n\r\n"
                            "--" + B + "--\r\n");
    EXPECT_EQ(form.contentType(), "multipart/form-data; boundary=" + B);
}

TEST(MultipartBody, NamesCannotForgeAFieldAndTheBoundaryNeverOccursInside)
{
    MultipartFormData names;
    // Quotes, CR and LF in a name become %22, %0D and %0A, so the text stays inside the quoted
    // name and cannot start a header line. Semicolons, colons and equals signs stay as they are.
    names.addField("a\"; name=\"x\r\nX-Evil: 1", "v");
    // The extension ends up in the Content-Type line, so its CRLF must be encoded as well;
    // otherwise "X: y" would become a header of its own.
    names.addFile("f", "b\".pdf\r\nContent-Type: text/html", "pdf\r\nX: y", "c");
    EXPECT_EQ(names.body(), "--" + B + "\r\nContent-Disposition: form-data; name=\"a%22; name=%22x%0D%0AX-Evil: 1\"\r\n\r\nv\r\n"
                             "--" + B + "\r\nContent-Disposition: form-data; name=\"f\"; "
                             "filename=\"b%22.pdf%0D%0AContent-Type: text/html\"\r\n"
                             "Content-Type: application/pdf%0D%0AX: y\r\n\r\nc\r\n"
                             "--" + B + "--\r\n");

    // A trailing backslash must not turn the closing quote into an escaped one.
    MultipartFormData slashes;
    slashes.addFile("f\\", "c:\\x\\\"; name=\"y", "pdf", "c");
    EXPECT_EQ(slashes.body(), "--" + B + "\r\nContent-Disposition: form-data; name=\"f%5C\"; "
                               "filename=\"c:%5Cx%5C%22; name=%22y\"\r\nContent-Type: application/pdf\r\n\r\nc\r\n"
                               "--" + B + "--\r\n");

    MultipartFormData forged;
    // The value holds a complete delimiter line and a second field called status. Under the fixed
    // boundary a receiver would see two parts, so the form has to choose another boundary with the
    // same prefix.
    forged.addField("note", QString::fromLatin1("hi\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\n2"));
    const QByteArray boundary = forged.boundary();
    EXPECT_NE(boundary, B);
    EXPECT_TRUE(boundary.startsWith("----WebKitFormBoundary"));
    // The delimiter copied into the value still carries the fixed boundary and so is not counted
    // here.
    EXPECT_EQ(forged.body().count("--" + boundary), 2) << "one part and the closing line";
}

TEST_F(Multipart, PostFormDataSendsTheFormAsItIs)
{
    const QJsonObject parameters = withToken({{"job_id", 42}, {"custom_field_label", "Notes"}, {"data", "a&b=c"}});
    MultipartFormData expected;
    // QJsonObject iterates in key order, not in the order written above. The byte comparison below
    // therefore needs postFormData to add its fields in key order too.
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        expected.addField(it.key(), it.value());

    Outcome out;
    QObject screen;
    postFormData(QStringLiteral("update_custom_fields"), parameters, out.completion(), &screen);
    ASSERT_TRUE(out.wait());
    EXPECT_TRUE(out.success);
    EXPECT_TRUE(out.onMain);
    EXPECT_EQ(out.reply.value("status").toInt(), 200);

    // value(0) yields a default-built request when none was recorded, so a missing request shows
    // up as failed comparisons and not as an out-of-range access.
    const auto r = sim.requests().value(0);
    EXPECT_EQ(r.target, "/update_custom_fields");
    EXPECT_EQ(r.body, expected.body());
    EXPECT_EQ(r.header("Content-Type"), "multipart/form-data; boundary=" + B);
    EXPECT_EQ(r.header("version"), "v2");
    EXPECT_FALSE(r.hasHeader("Accept"));
    // The ampersand and equals sign would split a URL-encoded form; in a multipart value they need
    // no escaping and come back whole.
    EXPECT_EQ(r.parameters.value("data").toString(), "a&b=c");
    EXPECT_EQ(kit::Analytics::events().last().parameters.value("API").toString(), "update_custom_fields");
}

TEST_F(Multipart, FileAndImagePartsFollowTheAttachFlag)
{
    const QList<QByteArray> contents{"one", "two", "three"};
    // The parts are what is tested here, not what the path's own handler accepts.
    sim.setReply(QStringLiteral("update_stripe_docs_fleet"), sim::SimReply::json({{"status", 200}, {"message", "ok"}}));
    // With attach false the request still goes out and succeeds, but none of the three contents
    // becomes a part. With true each of them does, all under the same file name.
    for (const bool attach : {false, true}) {
        // Drops the previous round's request so that value(0) below is the one from this round.
        sim.clearRequests();
        Outcome out;
        uploadFileMultipart(QStringLiteral("update_stripe_docs_fleet"), withToken(), attach, contents, "document",
                            "id.png", out.completion());
        ASSERT_TRUE(out.wait());
        EXPECT_TRUE(out.success);
        const QByteArray body = sim.requests().value(0).body;
        EXPECT_EQ(body.count("filename=\"id.png\"\r\nContent-Type: application/png"), attach ? 3 : 0);
    }

    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    sim.clearRequests();
    Outcome out;
    uploadImageMultipart(QStringLiteral("edit_profile_information2"), withToken(), true, {image}, "fleet_image",
                         out.completion());
    ASSERT_TRUE(out.wait());
    const QByteArray body = sim.requests().value(0).body;
    const QByteArray head = "filename=\"photoName.jpeg\"\r\nContent-Type: image/jpeg\r\n\r\n";
    // Cuts the picture out of the body: it starts after the blank line that ends the part's
    // headers and runs up to the CRLF before the closing line. This works only while the image is
    // the last part.
    const qsizetype start = body.indexOf(head) + head.size();
    const QByteArray jpeg = body.mid(start, body.indexOf("\r\n--" + B + "--", start) - start);
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer, "jpeg");
    // JPEG is lossy, so the decoded size is compared and not the pixels.
    EXPECT_EQ(reader.read().size(), QSize(8, 8));
}

TEST_F(Multipart, AsynchronousFormsAppendThePathUnchangedSynchronousOnesEncodeIt)
{
    Outcome out;
    postFormData(QStringLiteral("update custom_fields"), withToken(), out.completion());
    ASSERT_TRUE(out.wait());
    EXPECT_FALSE(out.success) << "a space makes no valid address";
    // The completion has run with success false although nothing was sent, so a caller waiting for
    // it is not left hanging.
    EXPECT_TRUE(sim.requests().isEmpty());

    // The synchronous call percent-encodes the same text, so this request does reach the server.
    onWorker([] { postFormDataSync(QStringLiteral("update custom_fields"), {}); });
    EXPECT_EQ(sim.requests().value(0).target, "/update%20custom_fields");
}

TEST_F(Multipart, SynchronousUploadsReturnTheReplyObject)
{
    std::optional<QJsonObject> file, json, array;
    // Valid JSON with status 200, but an array: the synchronous calls return an object, so this
    // reply has to come back as no result.
    sim.setReply(QStringLiteral("ostrel/get_languages"), {200, "[1]"});
    onWorker([&] {
        // Only the last piece of docs/scan.pdf is sent as the file name, and the type follows from
        // its extension.
        file = uploadFileMultipartSync(QStringLiteral("update_custom_fields"),
                                       withToken({{"job_id", 7}, {"custom_field_label", "Scan"}}), QByteArray("%PDF"),
                                       "file", "docs/scan.pdf");
        // With the last argument true, the parameters go out as compact JSON, and the body holds
        // neither the image bytes nor the field name.
        json = uploadImageMultipartSync(QStringLiteral("delete_task_detail"),
                                        withToken({{"job_id", 7}, {"type", "image_deleted"}}), QByteArray("jpg"),
                                        "image", true);
        array = postCustomFieldFormSync(QStringLiteral("ostrel/get_languages"), {});
    });
    ASSERT_TRUE(file && json);
    EXPECT_EQ(file->value("status").toInt(), 200);
    EXPECT_EQ(json->value("status").toInt(), 200);
    EXPECT_FALSE(array);

    const auto upload = sim.requests(QStringLiteral("update_custom_fields")).value(0);
    EXPECT_TRUE(upload.body.contains("name=\"file\"; filename=\"scan.pdf\"\r\nContent-Type: application/pdf\r\n\r\n%PDF\r\n"));
    EXPECT_EQ(upload.header("version"), "v2");

    const auto asJson = sim.requests(QStringLiteral("delete_task_detail")).value(0);
    EXPECT_EQ(asJson.body, QJsonDocument(withToken({{"job_id", 7}, {"type", "image_deleted"}})).toJson(QJsonDocument::Compact));
    EXPECT_EQ(asJson.header("Content-Type"), "application/json");
    EXPECT_EQ(asJson.header("Accept"), "application/json");
    EXPECT_EQ(asJson.header("accept-language"), "en");

    QStringList names;
    for (const auto &e : kit::Analytics::events())
        names << e.name;
    // Events come in call order. The array counts as a failure despite its status of 200.
    EXPECT_EQ(names, (QStringList{"API_SUCCESS", "API_SUCCESS", "API_FAILURE"}));
    EXPECT_FALSE(NetworkingHelper::shared().isNetworkActivityIndicatorVisible());
}

TEST_F(Multipart, ASilentServerEndsASynchronousUploadAfterSixtySeconds)
{
    sim.setFailure(QStringLiteral("add_task_details"), Failure::timeout);
    test::Worker worker;
    // Starts with an empty object so that losing the value marks the call's return without a
    // reply. Had it started empty, the check at 59 seconds could not tell waiting from finished.
    std::optional<QJsonObject> result{QJsonObject()};
    worker.run([&] { result = postFormDataSync(QStringLiteral("add_task_details"), withToken()); });
    // The request must be held by the server before the clock moves, or the advance could pass
    // before the time-out has begun to count.
    ASSERT_TRUE(waitUntil([&] { return sim.heldCount() == 1; }));
    kit::Dispatch::drainMain();
    EXPECT_TRUE(NetworkingHelper::shared().isNetworkActivityIndicatorVisible());
    kit::Clock::advance(59);
    // The time-out falls at 59 + 1 = 60 seconds. This short wait gives one that comes too early
    // the chance to show itself.
    EXPECT_FALSE(waitUntil([&] { return !result.has_value(); }, 200));
    kit::Clock::advance(1);
    ASSERT_TRUE(worker.wait());
    kit::Dispatch::drainMain();
    EXPECT_FALSE(result);
    EXPECT_EQ(kit::Analytics::events().last().name, "API_FAILURE");
    EXPECT_FALSE(NetworkingHelper::shared().isNetworkActivityIndicatorVisible());
}
