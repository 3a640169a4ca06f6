#pragma once

#include "platform/diagnostics/throw_site.h"

#include <QString>

#include <stdexcept>

// Programming and data errors raised by the record readers and the contract's own checks. They are
// not failures of the backend: the backends turn the reader errors into their own failure, and the
// argument errors pass through unchanged. Messages are meant for developers (German).

// A JSON value is missing or has the wrong type.
class TypeError : public std::runtime_error, public ThrowSite
{
public:
    explicit TypeError(const QString &message);
    QString message() const { return messageText; }

private:
    QString messageText;
};

// A text does not have the expected form; source is the text that was read.
class FormatError : public std::runtime_error, public ThrowSite
{
public:
    FormatError(const QString &message, const QString &source);
    QString message() const { return messageText; }
    QString source() const { return sourceText; }

private:
    QString messageText;
    QString sourceText;
};

// A caller passed an argument that the operation does not accept; name is the parameter's name.
class ArgumentError : public std::logic_error, public ThrowSite
{
public:
    ArgumentError(const QString &name, const QString &message);
    QString name() const { return argumentName; }
    QString message() const { return messageText; }

private:
    QString argumentName;
    QString messageText;
};
