#pragma once

#include <QString>

namespace platform {

// The application's reverse-domain prefix of its own channels between host and application.
inline QString channelPrefix()
{
    return QStringLiteral("app.vorlind");
}
inline QString incomingChannelName()
{
    return channelPrefix() + QStringLiteral("/incoming");
}
inline QString speechChannelName()
{
    return channelPrefix() + QStringLiteral("/speech");
}

} // namespace platform
