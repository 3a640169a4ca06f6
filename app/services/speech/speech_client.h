#pragma once

#include "platform/channels/method_channel.h"

#include <QCoroTask>
#include <QString>

// The application's end of the speech channel: reads a text aloud with the system's voice.
class SpeechClient
{
public:
    explicit SpeechClient(platform::BinaryMessenger *messenger = &platform::BinaryMessenger::instance());

    // Completes when the reading has ended: spoken to the end, stopped at the host's time limit,
    // or ended by "Stop reading" or a newer reading ("cancelled" is a normal end, not an error).
    // Throws platform::PlatformException with code "unavailable" when no voice fits or speech
    // cannot start (also for an answer of false), with the host's code for other errors, and
    // platform::MissingPluginException when the host has no speech channel.
    QCoro::Task<void> speak(QString languageTag, QString text) const;
    // Stops the current reading. A host without the speech channel is not an error.
    QCoro::Task<void> cancel() const;

    // The language tag that "speak" asks for, from the interface language's locale name.
    static QString speechLocale(const QString &localeName);

private:
    platform::MethodChannel channel;
};
