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
#include <functional>
#include <memory>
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
    bool tooLarge = false; // the answer outgrew its bound and was aborted
    QString transportError; // why there was no answer

    bool answered() const { return status > 0; }
    bool ok() const { return status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;
};

// Starts a single-shot timer and answers the function that cancels it. Injected so that tests run
// time-outs in virtual time.
using StartTimer =
    std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;

// The bounds of one request. A request that runs out of time is aborted and answers timedOut; one
// whose answer grows beyond maxBodyBytes is aborted and answers tooLarge.
struct TransferLimits
{
    std::chrono::milliseconds timeout{30'000}; // the whole request; 0: none
    std::chrono::milliseconds idleTimeout{0}; // without bytes moving either way; 0: none
    qint64 maxBodyBytes = 8 * 1024 * 1024; // 0: none
};

// Signals that a reply has finished, or is gone. It outlives the reply, so that a wait for it
// resumes even when the network access manager deletes its replies first.
class ReplyDone : public QObject
{
    Q_OBJECT
public:
    // Relays reply's end (finished or destroyed) as finished().
    explicit ReplyDone(QNetworkReply *reply);
Q_SIGNALS:
    void finished();
};

// Sends the client's requests over one network access manager. TLS is verified as usual;
// extraCaCertificates are trusted in addition to the system's (the local test server). Only a
// whole answer counts: one cut short, timed out or over its bound has no status.
class HttpTransport : public QObject
{
    Q_OBJECT
public:
    HttpTransport(QList<QSslCertificate> extraCaCertificates, StartTimer startTimer = {},
                  QObject *parent = nullptr);
    ~HttpTransport() override;

    QCoro::Task<HttpResponse> send(QByteArray verb, QNetworkRequest request, QByteArray body = {},
                                   TransferLimits limits = {});

    // Aborts every request in flight and refuses new ones.
    void dispose();

private:
    // Made with the first request: a sample workspace never sends one, and a start does not wait
    // for it.
    QNetworkAccessManager &network();

    std::unique_ptr<QNetworkAccessManager> manager;
    QList<QSslCertificate> extraCa;
    StartTimer startTimer;
    QSet<QNetworkReply *> inFlight;
    bool disposed = false;
};

// The path segment, percent-encoded so that it cannot add segments or a query.
QByteArray encodeSegment(const QString &segment);
// A slash-separated object path, each segment encoded; empty, "." and ".." segments are refused
// with std::invalid_argument.
QByteArray encodeObjectPath(const QString &path);

} // namespace platform::supabase
