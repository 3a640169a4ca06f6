/*
 * Passes each request to a network object that it owns and creates on first use. send() checks the
 * disposed flag before it asks for that network, so a transport already disposed never builds one.
 * dispose() sets the flag and aborts what is in flight, and release() then destroys the network as
 * well. The helpers at the end build URL paths.
 */
#include "platform/supabase/http_transport.h"

#include <QTimer>

#include <stdexcept>

namespace platform::supabase {

// The first match wins, and an absent header looks the same as one with an empty value.
QByteArray HttpResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    for (auto &[key, existing] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return;
        }
    }
    headers.append({name, value});
}

HttpTransport::HttpTransport(QList<QByteArray> extraCaCertificates, StartTimer timers, QObject *parent)
    : QObject(parent), extraCa(std::move(extraCaCertificates)), startTimer(std::move(timers))
{
    if (!startTimer) {
        startTimer = [this](std::chrono::milliseconds delay, std::function<void()> callback) {
            auto *timer = new QTimer(this);
            timer->setSingleShot(true);
            connect(timer, &QTimer::timeout, timer, [timer, callback = std::move(callback)] {
                // Deletion waits for the event loop, so the timer outlives the callback, which may
                // itself call the cancel function.
                timer->deleteLater();
                callback();
            });
            timer->start(delay);
            // The guard turns null with the timer, so cancelling after it has fired or gone does
            // nothing.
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

HttpTransport::~HttpTransport()
{
    // Waiting callers resume with a failure instead of never.
    dispose();
}

HttpNetwork *HttpTransport::network()
{
    if (!made)
        made = makeQtHttpNetwork(extraCa, startTimer);
    return made.get();
}

QCoro::Task<HttpResponse> HttpTransport::send(HttpRequest request, TransferLimits limits)
{
    HttpResponse response;
    if (disposed) {
        response.transportError = QStringLiteral("client disposed");
        co_return response;
    }
    HttpNetwork *to = network();
    // The network answers "client disposed" itself when this transport, and with it the network,
    // goes while the request is in flight.
    response = co_await to->send(std::move(request), limits);
    co_return response;
}

void HttpTransport::dispose()
{
    // Set before the abort, since callers resumed by it may send again at once and must be
    // refused.
    disposed = true;
    if (made)
        made->abortAll();
}

void HttpTransport::release()
{
    dispose();
    made.reset();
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
        // Dots pass percent-encoding unchanged, so they are caught here. "a//b", a leading or
        // trailing slash and an empty path each yield an empty segment and throw.
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            throw std::invalid_argument("object path with an empty or relative segment");
        if (!encoded.isEmpty())
            encoded += '/';
        // A slash between segments stays: "a b/c" becomes "a%20b/c".
        encoded += encodeSegment(segment);
    }
    return encoded;
}

} // namespace platform::supabase
