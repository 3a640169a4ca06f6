#include "platform/supabase/http_transport.h"

#include <QBuffer>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <QCoroSignal>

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

HttpTransport::HttpTransport(QList<QSslCertificate> extraCaCertificates, QObject *parent)
    : QObject(parent), extraCa(std::move(extraCaCertificates))
{
}

QCoro::Task<HttpResponse> HttpTransport::send(QByteArray verb, QNetworkRequest request,
                                              QByteArray body, std::chrono::milliseconds timeout)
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
        reply = manager.head(request);
    } else if (verb == "GET" && body.isEmpty()) {
        reply = manager.get(request);
    } else {
        // The reply owns the buffer, so the bytes outlive this frame for as long as it reads them.
        auto *buffer = new QBuffer;
        buffer->setData(body);
        buffer->open(QIODevice::ReadOnly);
        reply = manager.sendCustomRequest(request, verb, buffer);
        buffer->setParent(reply);
    }
    inFlight.insert(reply);
    QPointer<HttpTransport> self(this);

    bool timedOut = false;
    QTimer timer;
    if (timeout.count() > 0) {
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, reply, [&timedOut, reply] {
            timedOut = true;
            reply->abort();
        });
        timer.start(timeout);
    }
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !timedOut) {
        response.status = status.toInt();
        response.body = reply->readAll();
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append({pair.first, pair.second});
    } else {
        response.timedOut = timedOut;
        response.transportError = reply->errorString();
    }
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
