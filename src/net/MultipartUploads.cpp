/*
 * Turns parameters, with optional files or images, into a POST and hands back the judged reply. A
 * form holds the parameters ahead of the attachments. The asynchronous calls go through sendForm
 * and the URL session to a completion; the blocking ones go through sendBlocking, which lets its
 * caller fill in body and headers, then waits for the answer's bytes.
 */
#include "net/MultipartUploads.h"

#include "net/Completion.h"
#include "net/MultipartFormData.h"
#include "net/NetworkingHelper.h"

#include <QBuffer>

namespace drovel {
namespace {

// QJsonObject iterates in key order, so the fields go out sorted by name, whatever order they were
// inserted in.
MultipartFormData formOf(const QJsonObject &parameters)
{
    MultipartFormData form;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        form.addField(it.key(), it.value());
    return form;
}

URLRequest formRequest(const QUrl &url, const MultipartFormData &form)
{
    URLRequest request;
    request.url = url;
    request.method = "POST";
    request.body = form.body();
    // Idle time, not total time: the session restarts it as bytes move, so an upload still
    // progressing after 60 seconds goes on, up to the deadline.
    request.timeoutInterval = 60;
    request.deadlineInterval = 600; // a photo on a slow network
    return request;
}

void sendForm(const QString &path, const MultipartFormData &form, ReplyCompletion completion, Ask context)
{
    // Wrapped before anything can fail, so the early failure below is delivered under the same
    // rules as a reply.
    completion = answeringOnMain(context, std::move(completion));
    const auto url = platformURL(path);
    if (!url) {
        // The failure is logged and completed from the session's thread, where a reply's
        // completion starts too, instead of inside this call.
        NSURLSession::shared().perform([path, completion = std::move(completion)] {
            logAPIEvent(false, path);
            completion(false, {});
        });
        return;
    }
    URLRequest request = formRequest(*url, form);
    request.setValue(form.contentType(), "Content-Type");
    request.setValue("v2", "version");
    // The session follows no redirect for a POST: a 3xx answer arrives here as an error without
    // data.
    NSURLSession::shared().dataTask(std::move(request),
                                    [path, completion = std::move(completion)](const DataTaskResult &r) {
                                        parseAPIReply(r.data, r.response, r.error, path, completion);
                                    });
}

// The blocking road: send, then judge the body alone, logging the outcome under the unchanged path.
std::optional<QJsonObject> sendBlocking(const QString &path, const std::optional<QUrl> &url,
                                        const std::function<void(URLRequest &)> &prepare)
{
    if (!url) {
        logAPIEvent(false, path);
        return std::nullopt;
    }
    URLRequest request;
    request.url = *url;
    request.method = "POST";
    request.timeoutInterval = 60;
    request.deadlineInterval = 600; // a photo on a slow network
    // Runs after the defaults are set, so it can replace them, and is skipped when there is no
    // URL, so no body is built for nothing.
    prepare(request);
    const auto body = requestSynchronousDataShowingActivity(request);
    const auto object = body ? replyObjectFromBody(*body) : std::nullopt;
    logAPIEvent(object.has_value(), path);
    return object;
}

std::optional<QJsonObject> sendFormBlocking(const QString &path, const MultipartFormData &form)
{
    // Capturing the form by reference holds because sendBlocking runs this function before it
    // returns.
    return sendBlocking(path, platformURL(percentEncodedPath(path)), [&form](URLRequest &request) {
        request.body = form.body();
        request.setValue("v2", "version");
        request.setValue(form.contentType(), "Content-Type");
    });
}

} // namespace

QByteArray jpegData(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save may have written some bytes already, so they are dropped rather than returned.
    if (image.isNull() || !image.save(&buffer, "JPEG", quality))
        return {};
    return bytes;
}

void postFormData(const QString &path, const QJsonObject &parameters, ReplyCompletion completion, Ask context)
{
    sendForm(path, formOf(parameters), std::move(completion), context);
}

void uploadFileMultipart(const QString &path, const QJsonObject &parameters, bool attach,
                         const QList<QByteArray> &contents, const QString &fieldName, const QString &fileName,
                         ReplyCompletion completion, Ask context)
{
    MultipartFormData form = formOf(parameters);
    // Without attach the contents are ignored and only the fields are sent.
    if (attach)
        for (const QByteArray &content : contents)
            form.addFile(fieldName, fileName, MultipartFormData::extensionOf(fileName), content);
    sendForm(path, form, std::move(completion), context);
}

void uploadImageMultipart(const QString &path, const QJsonObject &parameters, bool attach,
                          const QList<QImage> &images, const QString &fieldName, ReplyCompletion completion,
                          Ask context)
{
    MultipartFormData form = formOf(parameters);
    if (attach)
        for (const QImage &image : images)
            form.addImage(fieldName, jpegData(image, 50));
    sendForm(path, form, std::move(completion), context);
}

std::optional<QJsonObject> postFormDataSync(const QString &path, const QJsonObject &parameters)
{
    return sendFormBlocking(path, formOf(parameters));
}

std::optional<QJsonObject> postCustomFieldFormSync(const QString &path, const QJsonObject &parameters)
{
    return postFormDataSync(path, parameters);
}

std::optional<QJsonObject> uploadFileMultipartSync(const QString &path, const QJsonObject &parameters,
                                                   const std::optional<QByteArray> &content, const QString &fieldName,
                                                   const QString &fileName)
{
    MultipartFormData form = formOf(parameters);
    if (content) {
        // "scans/page.pdf" gives "page.pdf". Without a slash lastIndexOf returns -1, so the text
        // is taken from 0: the whole name.
        const QString lastComponent = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
        form.addFile(fieldName, lastComponent, MultipartFormData::extensionOf(fileName), *content);
    }
    return sendFormBlocking(path, form);
}

std::optional<QJsonObject> uploadImageMultipartSync(const QString &path, const QJsonObject &parameters,
                                                    const std::optional<QByteArray> &imageBytes,
                                                    const QString &fieldName, bool asJSON)
{
    if (!asJSON) {
        MultipartFormData form = formOf(parameters);
        if (imageBytes)
            form.addImage(fieldName, *imageBytes);
        return sendFormBlocking(path, form);
    }
    // imageBytes plays no part on this road: the body is made from the parameters alone.
    return sendBlocking(path, platformURL(percentEncodedPath(path)),
                        [&parameters](URLRequest &request) { setJSONBody(request, parameters); });
}

} // namespace drovel

