/*
 * Routes byte messages between two linked ends inside one process and carries the replies back.
 * Sending looks up the receiver's handler under its mutex and queues a delivery on the thread of
 * the handler's context; the delivery checks the handler's id again before running it. The copies
 * of a reply share one state, which accepts a single answer and queues the reply handler on that
 * handler's own context.
 */
#include "platform/channels/binary_messenger.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <atomic>

namespace platform {

struct BinaryReply::State
{
    std::function<void(const QByteArray &)> handler;
    QPointer<QObject> context;
    bool hasContext = false;
    std::atomic_bool answered{false};

    void answer(const QByteArray &reply)
    {
        // The atomic exchange lets one caller through, even when copies of the reply are called
        // from several threads.
        if (answered.exchange(true))
            return;
        if (!handler || !hasContext || !context)
            return;
        QMetaObject::invokeMethod(
            context.data(), [handler = handler, reply] { handler(reply); }, Qt::QueuedConnection);
    }

    // Runs when the last copy of the reply goes, also when Qt discards a queued delivery because
    // its target was destroyed, so that message is still answered.
    ~State() { answer(QByteArray()); }
};

void BinaryReply::operator()(const QByteArray &reply) const
{
    if (state)
        state->answer(reply);
}

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() = default;

namespace {

struct ProcessEnds
{
    BinaryMessenger *application;
    BinaryMessenger *host;
};

ProcessEnds &processEnds()
{
    // Never deleted: handlers and replies may still be in flight while the process ends.
    static ProcessEnds ends = [] {
        // Both ends belong to the thread that first gets here, so handlers installed without a
        // context run on that thread.
        ProcessEnds e{new BinaryMessenger, new BinaryMessenger};
        BinaryMessenger::link(*e.application, *e.host);
        return e;
    }();
    return ends;
}

} // namespace

BinaryMessenger &BinaryMessenger::instance()
{
    return *processEnds().application;
}

BinaryMessenger &BinaryMessenger::hostInstance()
{
    return *processEnds().host;
}

void BinaryMessenger::link(BinaryMessenger &a, BinaryMessenger &b)
{
    a.peer = &b;
    b.peer = &a;
}

BinaryReply BinaryMessenger::makeReply(std::function<void(const QByteArray &)> handler, QObject *context)
{
    BinaryReply reply;
    reply.state = std::make_shared<BinaryReply::State>();
    reply.state->handler = std::move(handler);
    reply.state->context = context;
    reply.state->hasContext = context != nullptr;
    return reply;
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message,
                           std::function<void(const QByteArray &)> replyHandler, QObject *replyContext)
{
    const BinaryReply reply = makeReply(std::move(replyHandler), replyContext ? replyContext : this);
    BinaryMessenger *receiver = peer ? peer.data() : this;
    QObject *target = receiver;
    // Ids start at 1, so 0 tells deliver that no live handler was found.
    quint64 id = 0;
    {
        QMutexLocker lock(&receiver->mutex);
        const auto it = receiver->handlers.constFind(channel);
        if (it != receiver->handlers.constEnd() && it->context) {
            target = it->context.data();
            id = it->id;
        }
    }
    // Looked up again on delivery: a handler removed meanwhile answers with no bytes.
    QPointer<BinaryMessenger> self(receiver);
    QMetaObject::invokeMethod(
        target,
        [self, channel, id, message, reply] {
            if (self)
                self->deliver(channel, id, message, reply);
            else
                reply(QByteArray());
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString &channel, quint64 id, const QByteArray &message,
                              const BinaryReply &reply)
{
    std::shared_ptr<BinaryMessageHandler> handler;
    {
        QMutexLocker lock(&mutex);
        const auto it = handlers.constFind(channel);
        // If handler 1 was replaced by handler 2 after the send, the ids differ and the message is
        // answered with no bytes: the new handler's context may live on another thread than this
        // one.
        if (id != 0 && it != handlers.constEnd() && it->id == id && it->context)
            handler = it->handler;
    }
    // Called with the lock released, because a handler may install or remove handlers and the
    // mutex is not recursive. The shared pointer keeps a handler alive while it replaces itself.
    if (handler)
        (*handler)(message, reply);
    else
        reply(QByteArray());
}

void BinaryMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler,
                                        QObject *context)
{
    QMutexLocker lock(&mutex);
    if (!handler) {
        handlers.remove(channel);
        return;
    }
    Entry entry;
    entry.id = nextId++;
    entry.handler = std::make_shared<BinaryMessageHandler>(std::move(handler));
    entry.context = context ? context : this;
    handlers.insert(channel, entry);
}

void BinaryMessenger::removeMessageHandler(const QString &channel, QObject *context)
{
    QMutexLocker lock(&mutex);
    const auto it = handlers.find(channel);
    // A handler installed without a context is stored under the messenger, so removing it here
    // takes the messenger as context.
    if (it != handlers.end() && it->context == context)
        handlers.erase(it);
}

} // namespace platform
