#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <utility>

class QNetworkReply;

namespace platform::supabase {

// One HTTP answer, or the reason there was none.
struct HttpResponse
{
    int status = 0; // 0: no HTTP answer
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool timedOut = false;
    QString transportError; // why there was no answer

    bool answered() const { return status > 0; }
    bool ok() const { return status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;
};

// Sends the client's requests over one network access manager. TLS is verified as usual;
// extraCaCertificates are trusted in addition to the system's (the local test server).
class HttpTransport : public QObject
{
    Q_OBJECT
public:
    HttpTransport(QList<QSslCertificate> extraCaCertificates, QObject *parent = nullptr);

    // timeout 0: none. A request that runs out of time is aborted and answers timedOut.
    QCoro::Task<HttpResponse> send(QByteArray verb, QNetworkRequest request, QByteArray body = {},
                                   std::chrono::milliseconds timeout = {});

    // Aborts every request in flight and refuses new ones.
    void dispose();

private:
    QNetworkAccessManager manager;
    QList<QSslCertificate> extraCa;
    QSet<QNetworkReply *> inFlight;
    bool disposed = false;
};

// The path segment, percent-encoded so that it cannot add segments or a query.
QByteArray encodeSegment(const QString &segment);
// A slash-separated object path, each segment encoded; empty, "." and ".." segments are refused
// with std::invalid_argument.
QByteArray encodeObjectPath(const QString &path);

} // namespace platform::supabase
