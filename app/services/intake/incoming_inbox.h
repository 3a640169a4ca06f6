#pragma once

#include "platform/diagnostics/throw_site.h"

#include "platform/channels/method_channel.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A result map of the incoming-files channel that is not of the agreed shape.
class IncomingFormatError : public std::runtime_error, public ThrowSite
{
public:
    using std::runtime_error::runtime_error;
};

// One file handed over by the host: its copy's path, or the host's failure code.
struct IncomingFile
{
    std::optional<QString> path;
    QString name;
    std::optional<QString> error;

    // Reads "path", "name" and "error" of one result map. Throws IncomingFormatError when the
    // value is not a map or one of the keys holds something other than a string.
    static IncomingFile fromChannel(const platform::EncodableValue &value);

    friend bool operator==(const IncomingFile &, const IncomingFile &) = default;
};

using IncomingFiles = QList<IncomingFile>;

// The application's side of the incoming-files channel.
class IncomingChannel
{
public:
    virtual ~IncomingChannel() = default;

    // The files dropped before the application was ready; tells the host it now is.
    virtual QCoro::Task<IncomingFiles> takePending() = 0;
    // handler receives the files of every later drop.
    virtual void listen(std::function<void(IncomingFiles)> handler) = 0;
    virtual QCoro::Task<IncomingFiles> readClipboard(qint64 limit) = 0;
    virtual QCoro::Task<void> discard(QStringList paths) = 0;
    virtual QCoro::Task<std::optional<QString>> convertToJpeg(QString path) = 0;
};

class MethodIncomingChannel : public IncomingChannel
{
public:
    explicit MethodIncomingChannel(
        platform::BinaryMessenger *messenger = &platform::BinaryMessenger::instance());
    ~MethodIncomingChannel() override;

    // A host that does not serve the channel, an error answer or an answer of the wrong shape
    // reads as no files (or no path); nothing of the host's making fails the caller.
    QCoro::Task<IncomingFiles> takePending() override;
    void listen(std::function<void(IncomingFiles)> handler) override;
    QCoro::Task<IncomingFiles> readClipboard(qint64 limit) override;
    QCoro::Task<void> discard(QStringList paths) override;
    QCoro::Task<std::optional<QString>> convertToJpeg(QString path) override;

private:
    // Throws IncomingFormatError.
    static IncomingFiles files(const platform::EncodableValue &value);

    platform::MethodChannel channel;
    // Bounds the life of the installed handler.
    std::unique_ptr<QObject> listenContext;
};

// Holds the files handed over by the host until the main screen takes them.
class IncomingInbox : public QObject
{
    Q_OBJECT

public:
    explicit IncomingInbox(std::unique_ptr<IncomingChannel> channel, QObject *parent = nullptr);
    ~IncomingInbox() override;

    static std::unique_ptr<IncomingInbox> forPlatform();

    IncomingChannel &channel() const { return *incoming; }

    // On the first call only: listens for drops, then adds what the host held from before.
    QCoro::Task<void> start();
    void add(const IncomingFiles &files);
    IncomingFiles take();
    bool hasHeld() const { return !held.isEmpty(); }
    void dispose();

signals:
    void changed();

private:
    std::unique_ptr<IncomingChannel> incoming;
    IncomingFiles held;
    bool started = false;
};
