#pragma once

#include "platform/diagnostics/throw_site.h"

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/standard_codec.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace platform {

// The other end answered a call with an error.
class PlatformException : public std::runtime_error, public ThrowSite
{
public:
    PlatformException(QString code, std::optional<QString> message = std::nullopt,
                      EncodableValue details = {});

    const QString &code() const { return errorCode; }
    const std::optional<QString> &message() const { return messageText; }
    const EncodableValue &details() const { return errorDetails; }

private:
    QString errorCode;
    std::optional<QString> messageText;
    EncodableValue errorDetails;
};

// Nobody serves the channel, or its handler does not know the method.
class MissingPluginException : public std::runtime_error, public ThrowSite
{
public:
    explicit MissingPluginException(const QString &channel, const QString &method);
};

// The answer to one incoming call. Only the first answer counts; one that is dropped unanswered
// answers "not implemented".
class MethodResult
{
public:
    MethodResult() = default;
    explicit MethodResult(BinaryReply reply) : reply(std::move(reply)) {}

    void success(const EncodableValue &value = {}) const;
    void error(const QString &code, const std::optional<QString> &message = std::nullopt,
               const EncodableValue &details = {}) const;
    void notImplemented() const;

private:
    BinaryReply reply;
};

using MethodCallHandler = std::function<void(const MethodCall &call, const MethodResult &result)>;

// A named channel of method calls over a messenger, with the standard method codec.
class MethodChannel
{
public:
    MethodChannel(QString name, BinaryMessenger *messenger);

    const QString &name() const { return channelName; }

    // The success value of the call. Throws PlatformException for an error answer,
    // MissingPluginException when nobody serves the channel or the method, CodecError for a
    // reply that is not well formed.
    QCoro::Task<EncodableValue> invokeMethod(QString method, EncodableValue arguments = {}) const;
    // Sends the call without waiting for, or reading, any answer.
    void invokeMethodWithoutReply(const QString &method, const EncodableValue &arguments = {}) const;

    // Calls that cannot be decoded are answered "not implemented". context bounds the handler's
    // life and picks its thread. An empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler, QObject *context = nullptr) const;
    // Removes the handler only when it is the one installed with context.
    void removeMethodCallHandler(QObject *context) const;

private:
    QString channelName;
    BinaryMessenger *messenger;
};

} // namespace platform
