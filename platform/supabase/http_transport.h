#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform::supabase {

// One HTTP answer, or the reason there was none.
struct HttpResponse
{
    int status = 0; // 0: no HTTP answer
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool timedOut = false;
    bool tooLarge = false; // the answer outgrew its bound and was aborted
    // An error answer whose body outgrew the error bound: its status and headers stand, its
    // body was dropped unread and the request aborted.
    bool bodyDropped = false;
    QString transportError; // why there was no answer

    bool answered() const { return status > 0; }
    bool ok() const { return status >= 200 && status < 300; }
    QByteArray header(const QByteArray &name) const;
};

// One request. Redirects are never followed.
struct HttpRequest
{
    // A form's one file, sent as multipart/form-data under the name "file".
    struct FilePart
    {
        QByteArray fileName; // already escaped for the quoted string of its header
        QByteArray contentType;
        QByteArray bytes;
    };

    QByteArray verb = "GET";
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    // None: a request without a body. A HEAD, or a GET with an empty one, never sends one.
    std::optional<QByteArray> body;
    // Sent instead of the body, with POST.
    std::optional<FilePart> filePart;
    // Neither sends nor keeps cookies.
    bool withoutCookies = false;

    // Sets the header, replacing one of the same name.
    void setHeader(const QByteArray &name, const QByteArray &value);
};

// Starts a single-shot timer and answers the function that cancels it. Injected so that tests run
// time-outs in virtual time.
using StartTimer = std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;

// The bounds of one request. A request that runs out of time is aborted and answers timedOut; one
// whose answer grows beyond maxBodyBytes is aborted and answers tooLarge. An error answer (any
// status outside 200-299) is held to maxErrorBodyBytes instead: nothing reads more of an error
// than its code and a short message, and a large one would take memory for nothing. Past it the
// answer keeps its status, without a body (bodyDropped).
struct TransferLimits
{
    std::chrono::milliseconds timeout{30'000}; // the whole request; 0: none
    std::chrono::milliseconds idleTimeout{0}; // without bytes moving either way; 0: none
    qint64 maxBodyBytes = 8 * 1024 * 1024; // 0: none
    qint64 maxErrorBodyBytes = 64 * 1024;
};

// What sends the requests: Qt's network stack (network/qt_http_network.cpp).
class HttpNetwork
{
public:
    virtual ~HttpNetwork() = default;
    // Only a whole answer counts: one cut short, timed out or over its bound has no status. When
    // the network goes first, the wait resumes with "client disposed".
    virtual QCoro::Task<HttpResponse> send(HttpRequest request, TransferLimits limits) = 0;
    // Aborts every request in flight.
    virtual void abortAll() = 0;
};

// The network over Qt's network stack. TLS is verified as usual; the PEM certificates are trusted
// in addition to the system's.
std::unique_ptr<HttpNetwork> makeQtHttpNetwork(QList<QByteArray> extraCaPem, StartTimer startTimer);

// Sends the client's requests. extraCaCertificates (PEM) are trusted in addition to the system's
// (the local test server).
class HttpTransport : public QObject
{
    Q_OBJECT
public:
    HttpTransport(QList<QByteArray> extraCaCertificates, StartTimer startTimer = {},
                  QObject *parent = nullptr);
    ~HttpTransport() override;

    // A network that cannot be had answers with the reason as transportError.
    QCoro::Task<HttpResponse> send(HttpRequest request, TransferLimits limits = {});

    // Aborts every request in flight and refuses new ones.
    void dispose();
    // Disposes and lets Qt's network stack go with its connections, while the application that
    // its TLS backend lives in still exists.
    void release();

private:
    // Made with the first request: a start that sends nothing (the sample workspace) never makes
    // its network access manager.
    HttpNetwork *network();

    std::unique_ptr<HttpNetwork> made;
    QList<QByteArray> extraCa;
    StartTimer startTimer;
    bool disposed = false;
};

// The path segment, percent-encoded so that it cannot add segments or a query.
QByteArray encodeSegment(const QString &segment);
// A slash-separated object path, each segment encoded; empty, "." and ".." segments are refused
// with std::invalid_argument.
QByteArray encodeObjectPath(const QString &path);

} // namespace platform::supabase
