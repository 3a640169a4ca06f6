/*
 * Fills the exceptions so that what() gives UTF-8 text and message() the QString. Only
 * ArgumentError differs: its what() puts the parameter name first.
 */
#include "models/errors.h"

TypeError::TypeError(const QString &message) : std::runtime_error(message.toStdString()), messageText(message)
{
}

FormatError::FormatError(const QString &message, const QString &source)
    : std::runtime_error(message.toStdString()), messageText(message), sourceText(source)
{
}

ArgumentError::ArgumentError(const QString &name, const QString &message)
    : std::logic_error((name + QStringLiteral(": ") + message).toStdString()), argumentName(name),
      messageText(message)
{
}
