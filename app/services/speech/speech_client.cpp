/*
 * Sends "speak" and "cancel" over a platform method channel and turns the host's answer into a
 * plain return or an exception. A reading that was cancelled returns normally, while an answer of
 * false becomes an "unavailable" error. A fixed table supplies the language tags for known locale
 * names.
 */
#include "services/speech/speech_client.h"

#include "platform/channels/channel_names.h"

using platform::EncodableMap;
using platform::EncodableValue;

SpeechClient::SpeechClient(platform::BinaryMessenger *messenger)
    : channel(platform::speechChannelName(), messenger)
{
}

QCoro::Task<void> SpeechClient::speak(QString languageTag, QString text) const
{
    EncodableMap arguments;
    arguments.emplace(QStringLiteral("locale"), EncodableValue(languageTag));
    arguments.emplace(QStringLiteral("text"), EncodableValue(text));
    EncodableValue answer;
    try {
        answer = co_await channel.invokeMethod(QStringLiteral("speak"), std::move(arguments));
    } catch (const platform::PlatformException &error) {
        // The person stopped reading, or started another reading: not a failure.
        if (error.code() == QLatin1String("cancelled"))
            co_return;
        throw;
    }
    // Only an explicit false is a refusal; an answer that holds no bool counts as success.
    if (const auto *flag = answer.getIf<bool>(); flag && !*flag)
        throw platform::PlatformException(QStringLiteral("unavailable"));
}

QCoro::Task<void> SpeechClient::cancel() const
{
    try {
        co_await channel.invokeMethod(QStringLiteral("cancel"));
    } catch (const platform::MissingPluginException &) {
        // a host without speech has nothing to cancel
    }
}

QString SpeechClient::speechLocale(const QString &localeName)
{
    static const std::pair<const char *, const char *> tags[] = {
        {"de", "de-DE"}, {"tr", "tr-TR"}, {"ar", "ar-SA"}, {"pl", "pl-PL"}, {"ro", "ro-RO"},
        {"ru", "ru-RU"}, {"uk", "uk-UA"}, {"hu", "hu-HU"}, {"bg", "bg-BG"}, {"fa", "fa-IR"},
    };
    for (const auto &[name, tag] : tags) {
        // The whole name has to match: "de" gives "de-DE", but "de_AT" falls through to "en-US".
        if (localeName == QLatin1String(name))
            return QString::fromLatin1(tag);
    }
    return QStringLiteral("en-US");
}
