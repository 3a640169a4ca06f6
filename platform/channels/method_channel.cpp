/*
 * Turns method calls into messages on a named channel and replies back into values or exceptions.
 * An outgoing call is encoded, sent, and suspends its coroutine until the reply arrives, whose
 * envelope then decides between returning and throwing. An incoming message is decoded and handed
 * to the handler with a result object that encodes the answer.
 */
#include "platform/channels/method_channel.h"

#include <coroutine>

namespace platform {

// The base class is initialized before the members, so the text is built before code and message
// are moved from. Code "busy" with message "try later" reads "platform error busy: try later".
PlatformException::PlatformException(QString code, std::optional<QString> message, EncodableValue details)
    : std::runtime_error(("platform error " + code + (message ? ": " + *message : QString())).toStdString()),
      errorCode(std::move(code)), messageText(std::move(message)), errorDetails(std::move(details))
{
}

MissingPluginException::MissingPluginException(const QString &channel, const QString &method)
    : std::runtime_error(
        QStringLiteral("no implementation for %1 on channel %2").arg(method, channel).toStdString())
{
}

void MethodResult::success(const EncodableValue &value) const
{
    // Even a null value encodes to two bytes, so a success is not mistaken for the empty reply
    // that means "not implemented".
    reply(StandardMethodCodec::encodeSuccessEnvelope(value));
}

void MethodResult::error(const QString &code, const std::optional<QString> &message,
                         const EncodableValue &details) const
{
    reply(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented() const
{
    reply(QByteArray());
}

MethodChannel::MethodChannel(QString name, BinaryMessenger *messenger)
    : channelName(std::move(name)), messenger(messenger)
{
}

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
        // No reply context is passed, so the coroutine resumes on the messenger's thread. The
        // lambda shares the byte buffer with the awaiter, which reads it in await_resume.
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
    // Copied into the coroutine frame, as the arguments are by value: the channel object may be
    // gone when the reply arrives, and nothing after the co_await touches a member.
    const QString channel = channelName;
    const QByteArray message = StandardMethodCodec::encodeMethodCall({method, std::move(arguments)});
    ReplyAwaiter awaiter{messenger, channel, message};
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
    messenger->send(channelName, StandardMethodCodec::encodeMethodCall({method, arguments}));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler, QObject *context) const
{
    if (!handler) {
        // This removes the channel's handler whatever context it was installed with, unlike
        // removeMethodCallHandler.
        messenger->setMessageHandler(channelName, {});
        return;
    }
    messenger->setMessageHandler(
        channelName,
        [handler = std::move(handler)](const QByteArray &message, const BinaryReply &reply) {
            const MethodResult result(reply);
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const CodecError &) {
                result.notImplemented();
                return;
            }
            // Called outside the try block, so a CodecError thrown by the handler itself is not
            // answered as an undecodable call. A handler that answers later must keep a copy of
            // the result, since dropping the last one answers at once.
            handler(call, result);
        },
        context);
}

void MethodChannel::removeMethodCallHandler(QObject *context) const
{
    messenger->removeMessageHandler(channelName, context);
}

} // namespace platform
