// The transport's requests over Qt's network stack.
#include "platform/supabase/http_transport.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <QCoroSignal>

#include <algorithm>
#include <memory>

namespace platform::supabase {
namespace {

// Signals that a reply has finished, or is gone. It outlives the reply, so that a wait for it
// resumes even when the network access manager deletes its replies first.
class ReplyDone : public QObject
{
    Q_OBJECT
public:
    explicit ReplyDone(QNetworkReply *reply)
    {
        connect(reply, &QNetworkReply::finished, this, &ReplyDone::finished);
        connect(reply, &QObject::destroyed, this, &ReplyDone::finished);
    }
Q_SIGNALS:
    void finished();
};

// What the watchers of one reply share. Timers and signal handlers hold it, never the frame of
// send(), so that one firing late touches nothing freed.
struct Watch
{
    QPointer<QNetworkReply> reply;
    QByteArray body;
    qint64 maxBodyBytes = 0;
    qint64 maxErrorBodyBytes = 0;
    int status = 0; // once the head has arrived
    bool errorAnswer = false;
    bool timedOut = false;
    bool tooLarge = false;
    bool bodyDropped = false;
    std::function<void()> cancelTotal;
    std::function<void()> cancelIdle;
};

// What Qt holds of an answer between two reads: without a bound it buffers everything that
// arrives meanwhile, far past the body's own bound.
constexpr qint64 readBufferBytes = 256 * 1024;
constexpr qint64 smallBodyBytes = 1024 * 1024;

// Takes what has arrived into the body; false, reading nothing, when that would pass the bound.
bool takeArrived(Watch &w)
{
    const qint64 available = w.reply->bytesAvailable();
    if (available <= 0)
        return true;
    const qint64 wanted = w.body.size() + available;
    if (w.maxBodyBytes > 0 && wanted > w.maxBodyBytes)
        return false;
    // Grown by hand: doubling could leave a block of twice the bound, and a copying reallocation
    // holds the old block beside the new one. A large answer of unknown length gets the bound's
    // block at once; only its pages that are written take memory.
    if (wanted > w.body.capacity()) {
        qint64 grown = std::max<qint64>(wanted, 2 * w.body.capacity());
        if (w.maxBodyBytes > 0)
            grown = grown > smallBodyBytes ? w.maxBodyBytes : std::min(grown, w.maxBodyBytes);
        w.body.reserve(grown);
    }
    w.body += w.reply->read(available);
    return true;
}

// Errors of the connection, the TLS layer or the HTTP framing, as opposed to an error status
// (400 arrives as ProtocolInvalidOperationError).
bool isTransportFault(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return code != 0 && error != QNetworkReply::ProtocolInvalidOperationError
           && (code < 200 || (code >= 300 && code < 400));
}

class QtHttpNetwork : public QObject, public HttpNetwork
{
public:
    QtHttpNetwork(QList<QByteArray> extraCaPem, StartTimer timers) : startTimer(std::move(timers))
    {
        for (const QByteArray &pem : extraCaPem)
            extraCa += QSslCertificate::fromData(pem, QSsl::Pem);
    }
    ~QtHttpNetwork() override { abortAll(); }

    QCoro::Task<HttpResponse> send(HttpRequest request, TransferLimits limits) override;
    void abortAll() override
    {
        const auto replies = inFlight;
        for (QNetworkReply *reply : replies)
            reply->abort();
    }

private:
    QNetworkReply *start(HttpRequest &request);

    QList<QSslCertificate> extraCa;
    StartTimer startTimer;
    QSet<QNetworkReply *> inFlight;
    // Declared last, so that it goes first: the waits its replies' deletion resumes still find
    // the rest.
    QNetworkAccessManager manager;
};

QNetworkReply *QtHttpNetwork::start(HttpRequest &request)
{
    QNetworkRequest sent(request.url);
    // Answers come as they are, never compressed: Qt would inflate them behind our back, where a
    // stream cut short passes as whole and a small one may inflate far past the body's bound.
    // What is sent is files already compressed (PDF, JPEG, ZIP) and short JSON, so little is lost.
    sent.setRawHeader("Accept-Encoding", "identity");
    for (const auto &[name, value] : request.headers)
        sent.setRawHeader(name, value);
    sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (request.withoutCookies) {
        sent.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        sent.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    }
    if (!extraCa.isEmpty()) {
        QSslConfiguration ssl = sent.sslConfiguration();
        ssl.addCaCertificates(extraCa);
        sent.setSslConfiguration(ssl);
    }

    if (request.filePart) {
        QHttpPart part;
        part.setRawHeader("Content-Disposition",
                          "form-data; name=\"file\"; filename=\"" + request.filePart->fileName + '"');
        part.setRawHeader("Content-Type", request.filePart->contentType);
        part.setBody(request.filePart->bytes);
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        multipart->append(part);
        QNetworkReply *reply = manager.post(sent, multipart);
        multipart->setParent(reply);
        return reply;
    }
    if (request.verb == "HEAD")
        return manager.head(sent);
    if (request.verb == "GET" && (!request.body || request.body->isEmpty()))
        return manager.get(sent);
    if (!request.body)
        return manager.sendCustomRequest(sent, request.verb);
    // The reply owns the buffer, so the bytes outlive this frame for as long as it reads them.
    auto *buffer = new QBuffer;
    buffer->setData(*request.body);
    buffer->open(QIODevice::ReadOnly);
    QNetworkReply *reply = manager.sendCustomRequest(sent, request.verb, buffer);
    buffer->setParent(reply);
    return reply;
}

QCoro::Task<HttpResponse> QtHttpNetwork::send(HttpRequest request, TransferLimits limits)
{
    HttpResponse response;
    QNetworkReply *reply = start(request);
    reply->setReadBufferSize(limits.maxBodyBytes > 0 ? std::min(readBufferBytes, limits.maxBodyBytes + 1)
                                                     : readBufferBytes);
    const QByteArray verb = request.verb;
    request = HttpRequest{};
    inFlight.insert(reply);
    QPointer<QObject> self(this);

    auto watch = std::make_shared<Watch>();
    watch->reply = reply;
    watch->maxBodyBytes = limits.maxBodyBytes;
    watch->maxErrorBodyBytes = limits.maxErrorBodyBytes;
    const std::weak_ptr<Watch> weak = watch;
    const auto expire = [weak] {
        if (const auto w = weak.lock(); w && w->reply && !w->reply->isFinished()) {
            w->timedOut = true;
            w->reply->abort();
        }
    };
    // Past its bound an answer is refused, an error answer only its body.
    const auto refuse = [](Watch &w) {
        if (w.errorAnswer)
            w.bodyDropped = true;
        else
            w.tooLarge = true;
        w.body.clear();
        w.reply->abort();
    };
    if (limits.timeout.count() > 0)
        watch->cancelTotal = startTimer(limits.timeout, expire);
    const StartTimer timers = startTimer;
    const auto rearmIdle = [weak, timers, expire, idle = limits.idleTimeout] {
        const auto w = weak.lock();
        if (!w || idle.count() <= 0)
            return;
        if (w->cancelIdle)
            w->cancelIdle();
        w->cancelIdle = timers(idle, expire);
    };
    rearmIdle();
    connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, refuse, head = verb == "HEAD"] {
        const auto w = weak.lock();
        if (!w || !w->reply)
            return;
        const QVariant status = w->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        w->status = status.isValid() ? status.toInt() : 0;
        if (w->status > 0 && (w->status < 200 || w->status > 299) && w->maxErrorBodyBytes > 0) {
            w->errorAnswer = true;
            w->maxBodyBytes = w->maxBodyBytes > 0 ? std::min(w->maxBodyBytes, w->maxErrorBodyBytes)
                                                  : w->maxErrorBodyBytes;
        }
        if (w->maxBodyBytes <= 0)
            return;
        const QVariant length = w->reply->header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid())
            return;
        if (length.toLongLong() > w->maxBodyBytes)
            refuse(*w);
        else if (!head && length.toLongLong() > w->body.capacity())
            w->body.reserve(length.toLongLong());
    });
    connect(reply, &QNetworkReply::readyRead, reply, [weak, refuse, rearmIdle] {
        const auto w = weak.lock();
        if (!w || !w->reply || w->tooLarge || w->bodyDropped)
            return;
        if (!takeArrived(*w))
            refuse(*w);
        else
            rearmIdle();
    });
    connect(reply, &QNetworkReply::uploadProgress, reply, [rearmIdle] { rearmIdle(); });

    if (!reply->isFinished()) {
        const std::unique_ptr<ReplyDone> done = std::make_unique<ReplyDone>(reply);
        co_await qCoro(done.get(), &ReplyDone::finished);
    }
    if (watch->cancelTotal)
        watch->cancelTotal();
    if (watch->cancelIdle)
        watch->cancelIdle();
    if (!watch->reply || !self) {
        // Deleted with the network access manager: the network is gone.
        response.transportError = QStringLiteral("client disposed");
        if (self)
            inFlight.remove(reply);
        co_return response;
    }

    if (!watch->tooLarge && !watch->bodyDropped && !watch->timedOut && !takeArrived(*watch)) {
        (watch->errorAnswer ? watch->bodyDropped : watch->tooLarge) = true;
        watch->body.clear();
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (watch->bodyDropped && !watch->timedOut && watch->status > 0) {
        // The head arrived whole; what the error says is its status alone.
        response.status = watch->status;
        response.bodyDropped = true;
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
        inFlight.remove(reply);
        reply->deleteLater();
        co_return response;
    }
    bool whole = status.isValid() && !watch->timedOut && !watch->tooLarge && !isTransportFault(error);
    // A body in an encoding that was not asked for is not an answer we can read.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    const bool encoded = verb != "HEAD" && !encoding.isEmpty() && encoding != "identity";
    if (encoded)
        whole = false;
    // A body shorter or longer than announced is not the answer, whatever the reply reports.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (whole && verb != "HEAD" && announced.isValid() && announced.toLongLong() != watch->body.size())
        whole = false;
    if (whole) {
        response.status = status.toInt();
        response.body = std::move(watch->body);
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
    } else {
        response.timedOut = watch->timedOut;
        response.tooLarge = watch->tooLarge;
        response.transportError = watch->tooLarge ? QStringLiteral("answer over its bound")
                                  : encoded       ? QStringLiteral("answer in an encoding not asked for")
                                  : error != QNetworkReply::NoError ? reply->errorString()
                                                                    : QStringLiteral("answer cut short");
    }
    watch->body.clear();
    inFlight.remove(reply);
    reply->deleteLater();
    co_return response;
}

} // namespace

std::unique_ptr<HttpNetwork> makeQtHttpNetwork(QList<QByteArray> extraCaPem, StartTimer startTimer)
{
    return std::make_unique<QtHttpNetwork>(std::move(extraCaPem), std::move(startTimer));
}

} // namespace platform::supabase

#include "qt_http_network.moc"
