#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Answers one message. Only the first call counts; a reply that is dropped without being called
// answers with no bytes (which a method channel reads as "not implemented"), so no sender waits
// forever.
class BinaryReply
{
public:
    BinaryReply() = default;
    void operator()(const QByteArray &reply) const;
    explicit operator bool() const { return bool(state); }

private:
    friend class BinaryMessenger;
    struct State;
    std::shared_ptr<State> state;
};

using BinaryMessageHandler = std::function<void(const QByteArray &message, const BinaryReply &reply)>;

// One end of a connection that routes messages by channel name inside the process: what one end
// sends reaches the handler that the other end installed for the channel. An end that is not
// linked to another talks to itself. Every message and every reply is delivered later, through
// the event loop of the thread of its receiver, never inside the call that sent it.
class BinaryMessenger : public QObject
{
    Q_OBJECT

public:
    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // The process's two ends: the application's and the host window's.
    static BinaryMessenger &instance();
    static BinaryMessenger &hostInstance();

    // Links two ends to each other.
    static void link(BinaryMessenger &a, BinaryMessenger &b);

    // replyHandler runs on the thread of replyContext (the messenger when none is given). A
    // message for a channel without a handler is answered with no bytes.
    void send(const QString &channel, const QByteArray &message,
              std::function<void(const QByteArray &)> replyHandler = {}, QObject *replyContext = nullptr);

    // The handler runs on the thread of context (the messenger when none is given) and is
    // dropped with it. An empty handler removes the channel's handler.
    void setMessageHandler(const QString &channel, BinaryMessageHandler handler, QObject *context = nullptr);
    // Removes the channel's handler only when it is the one installed with context, so an
    // owner that goes away never removes the handler of the owner that replaced it.
    void removeMessageHandler(const QString &channel, QObject *context);

private:
    struct Entry
    {
        quint64 id = 0;
        std::shared_ptr<BinaryMessageHandler> handler;
        QPointer<QObject> context;
    };

    void deliver(const QString &channel, quint64 id, const QByteArray &message, const BinaryReply &reply);
    static BinaryReply makeReply(std::function<void(const QByteArray &)> handler, QObject *context);

    QPointer<BinaryMessenger> peer;
    QMutex mutex;
    QHash<QString, Entry> handlers;
    quint64 nextId = 1;
};

} // namespace platform
