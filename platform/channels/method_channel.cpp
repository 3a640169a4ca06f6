#include "platform/channels/method_channel.h"

#include <coroutine>

namespace platform {

PlatformException::PlatformException(QString code, std::optional<QString> message, EncodableValue details)
    : std::runtime_error(("platform error " + code + (message ? ": " + *message : QString())).toStdString()),
      m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details))
{
}

MissingPluginException::MissingPluginException(const QString &channel, const QString &method)
    : std::runtime_error(QStringLiteral("no implementation for %1 on channel %2").arg(method, channel).toStdString())
{
}

void MethodResult::success(const EncodableValue &value) const
{
    m_reply(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodResult::error(const QString &code, const std::optional<QString> &message, const EncodableValue &details) const
{
    m_reply(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() const
{
    m_reply(QByteArray());
}

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger) : m_name(std::move(name)), m_messenger(messenger) {}

namespace {

// Suspends until the messenger delivers the reply.
struct ReplyAwaiter
{
    BinaryMessenger *messenger;
    QString channel;
    QByteArray message;
    std::shared_ptr<QByteArray> reply = std::make_shared<QByteArray>();

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        messenger->send(channel, message, [handle, reply = reply](const QByteArray &bytes) mutable {
            *reply = bytes;
            handle.resume();
        });
    }
    QByteArray await_resume() { return *reply; }
};

} // namespace

QCoro::Task<EncodableValue> MethodChannel::invokeMethod(QString method, EncodableValue arguments) const
{
    const QString channel = m_name;
    const QByteArray message = StandardMethodCodec::encodeMethodCall({method, std::move(arguments)});
    ReplyAwaiter awaiter{m_messenger, channel, message};
    const QByteArray reply = co_await awaiter;
    auto envelope = StandardMethodCodec::decodeEnvelope(reply);
    if (auto *error = std::get_if<ErrorEnvelope>(&envelope))
        throw PlatformException(error->code, error->message, error->details);
    if (std::holds_alternative<NotImplementedEnvelope>(envelope))
        throw MissingPluginException(channel, method);
    co_return std::get<EncodableValue>(std::move(envelope));
}

void MethodChannel::invokeMethodWithoutReply(const QString &method, const EncodableValue &arguments) const
{
    m_messenger->send(m_name, StandardMethodCodec::encodeMethodCall({method, arguments}));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler, QObject *context) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name,
        [handler = std::move(handler)](const QByteArray &message, const BinaryReply &reply) {
            const MethodResult result(reply);
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError &) {
                result.notImplemented();
                return;
            }
            handler(call, result);
        },
        context);
}

void MethodChannel::removeMethodCallHandler(QObject *context) const
{
    m_messenger->removeMessageHandler(m_name, context);
}

} // namespace platform
