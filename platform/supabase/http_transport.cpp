#include "platform/supabase/http_transport.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <QCoroSignal>

#include <memory>
#include <stdexcept>

namespace platform::supabase {

QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

ReplyDone::ReplyDone(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::finished, this, &ReplyDone::finished);
    connect(reply, &QObject::destroyed, this, &ReplyDone::finished);
}

HttpTransport::HttpTransport(QList<QSslCertificate> extraCaCertificates, StartTimer timers,
                             QObject *parent)
    : QObject(parent), extraCa(std::move(extraCaCertificates)), startTimer(std::move(timers))
{
    if (!startTimer) {
        startTimer = [this](std::chrono::milliseconds delay, std::function<void()> callback) {
            auto *timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, timer, [timer, callback = std::move(callback)] {
                timer->deleteLater();
                callback();
            });
            timer->start(delay);
            QPointer<QTimer> guard(timer);
            return std::function<void()>([guard] {
                if (guard) {
                    guard->stop();
                    guard->deleteLater();
                }
            });
        };
    }
}

QNetworkAccessManager &HttpTransport::network()
{
    if (!manager)
        manager = std::make_unique<QNetworkAccessManager>();
    return *manager;
}

HttpTransport::~HttpTransport()
{
    // Waiting callers resume with a failure instead of never.
    dispose();
}

namespace {

// What the watchers of one reply share. Timers and signal handlers hold it, never the frame of
// send(), so that one firing late touches nothing freed.
struct Watch
{
    QPointer<QNetworkReply> reply;
    QByteArray body;
    qint64 maxBodyBytes = 0;
    bool timedOut = false;
    bool tooLarge = false;
    std::function<void()> cancelTotal;
    std::function<void()> cancelIdle;
};

// Errors of the connection, the TLS layer or the HTTP framing, as opposed to an error status
// (400 arrives as ProtocolInvalidOperationError).
bool isTransportFault(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return code != 0 && error != QNetworkReply::ProtocolInvalidOperationError &&
           (code < 200 || (code >= 300 && code < 400));
}

} // namespace

QCoro::Task<HttpResponse> HttpTransport::send(QByteArray verb, QNetworkRequest request,
                                              QByteArray body, TransferLimits limits)
{
    HttpResponse response;
    if (disposed) {
        response.transportError = QStringLiteral("client disposed");
        co_return response;
    }
    if (!extraCa.isEmpty()) {
        QSslConfiguration ssl = request.sslConfiguration();
        ssl.addCaCertificates(extraCa);
        request.setSslConfiguration(ssl);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    QNetworkReply *reply = nullptr;
    if (verb == "HEAD") {
        reply = network().head(request);
    } else if (verb == "GET" && body.isEmpty()) {
        reply = network().get(request);
    } else {
        // The reply owns the buffer, so the bytes outlive this frame for as long as it reads them.
        auto *buffer = new QBuffer;
        buffer->setData(body);
        buffer->open(QIODevice::ReadOnly);
        reply = network().sendCustomRequest(request, verb, buffer);
        buffer->setParent(reply);
    }
    body.clear();
    inFlight.insert(reply);
    QPointer<HttpTransport> self(this);

    auto watch = std::make_shared<Watch>();
    watch->reply = reply;
    watch->maxBodyBytes = limits.maxBodyBytes;
    const std::weak_ptr<Watch> weak = watch;
    const auto expire = [weak] {
        if (const auto w = weak.lock(); w && w->reply && !w->reply->isFinished()) {
            w->timedOut = true;
            w->reply->abort();
        }
    };
    const auto refuse = [](Watch &w) {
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
    connect(reply, &QNetworkReply::metaDataChanged, reply, [weak, refuse] {
        const auto w = weak.lock();
        if (!w || !w->reply || w->maxBodyBytes <= 0)
            return;
        const QVariant length = w->reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > w->maxBodyBytes)
            refuse(*w);
    });
    connect(reply, &QNetworkReply::readyRead, reply, [weak, refuse, rearmIdle] {
        const auto w = weak.lock();
        if (!w || !w->reply || w->tooLarge)
            return;
        w->body += w->reply->readAll();
        if (w->maxBodyBytes > 0 && w->body.size() > w->maxBodyBytes)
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
    if (!watch->reply) {
        // Deleted with the network access manager: the transport is gone.
        response.transportError = QStringLiteral("client disposed");
        if (self)
            inFlight.remove(reply);
        co_return response;
    }

    if (!watch->tooLarge && !watch->timedOut)
        watch->body += reply->readAll();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    bool whole = status.isValid() && !watch->timedOut && !watch->tooLarge && !isTransportFault(error);
    // A body shorter or longer than announced is not the answer, whatever the reply reports.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    if (whole && verb != "HEAD" && announced.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
        && announced.toLongLong() != watch->body.size())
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
                                  : error != QNetworkReply::NoError
                                      ? reply->errorString()
                                      : QStringLiteral("answer cut short");
    }
    watch->body.clear();
    if (self)
        inFlight.remove(reply);
    reply->deleteLater();
    co_return response;
}

void HttpTransport::dispose()
{
    disposed = true;
    const auto replies = inFlight;
    for (QNetworkReply *reply : replies)
        reply->abort();
}

QByteArray encodeSegment(const QString &segment)
{
    return QUrl::toPercentEncoding(segment);
}

QByteArray encodeObjectPath(const QString &path)
{
    QByteArray encoded;
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments) {
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw std::invalid_argument("object path with an empty or relative segment");
        if (!encoded.isEmpty())
            encoded += '/';
        encoded += encodeSegment(segment);
    }
    return encoded;
}

} // namespace platform::supabase
