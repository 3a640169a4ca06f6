#include "platform/channels/binary_messenger.h"

#include <QCoreApplication>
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
        if (answered.exchange(true))
            return;
        if (!handler || !hasContext || !context)
            return;
        QMetaObject::invokeMethod(
            context.data(), [handler = handler, reply] { handler(reply); }, Qt::QueuedConnection);
    }

    ~State() { answer(QByteArray()); }
};

void BinaryReply::operator()(const QByteArray &reply) const
{
    if (m_state)
        m_state->answer(reply);
}

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

BinaryMessenger::~BinaryMessenger() = default;

BinaryMessenger &BinaryMessenger::instance()
{
    static BinaryMessenger *messenger = [] {
        auto *m = new BinaryMessenger;
        // Lives as long as the application object; replies still in flight are dropped with it.
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, m, [m] { m->m_handlers.clear(); });
        return m;
    }();
    return *messenger;
}

BinaryReply BinaryMessenger::makeReply(std::function<void(const QByteArray &)> handler, QObject *context)
{
    BinaryReply reply;
    reply.m_state = std::make_shared<BinaryReply::State>();
    reply.m_state->handler = std::move(handler);
    reply.m_state->context = context;
    reply.m_state->hasContext = context != nullptr;
    return reply;
}

void BinaryMessenger::send(const QString &channel, const QByteArray &message,
                           std::function<void(const QByteArray &)> replyHandler, QObject *replyContext)
{
    const BinaryReply reply = makeReply(std::move(replyHandler), replyContext ? replyContext : this);
    QObject *target = this;
    quint64 id = 0;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_handlers.constFind(channel);
        if (it != m_handlers.constEnd() && it->context) {
            target = it->context.data();
            id = it->id;
        }
    }
    // Looked up again on delivery: a handler removed meanwhile answers with no bytes.
    QPointer<BinaryMessenger> self(this);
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

void BinaryMessenger::deliver(const QString &channel, quint64 id, const QByteArray &message, const BinaryReply &reply)
{
    std::shared_ptr<BinaryMessageHandler> handler;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_handlers.constFind(channel);
        if (id != 0 && it != m_handlers.constEnd() && it->id == id && it->context)
            handler = it->handler;
    }
    if (handler)
        (*handler)(message, reply);
    else
        reply(QByteArray());
}

void BinaryMessenger::setMessageHandler(const QString &channel, BinaryMessageHandler handler, QObject *context)
{
    QMutexLocker lock(&m_mutex);
    if (!handler) {
        m_handlers.remove(channel);
        return;
    }
    Entry entry;
    entry.id = m_nextId++;
    entry.handler = std::make_shared<BinaryMessageHandler>(std::move(handler));
    entry.context = context ? context : this;
    m_handlers.insert(channel, entry);
}

} // namespace platform
