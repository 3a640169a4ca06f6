/*
 * Sends web addresses to one process-wide opener: the installed one, else the system's.
 */
#include "ui/kit/link_opener.h"

#include <QDesktopServices>

namespace {

std::shared_ptr<LinkOpener> &installed()
{
    static std::shared_ptr<LinkOpener> opener;
    return opener;
}

} // namespace

// A reference to an installed opener holds only until install replaces it.
LinkOpener &LinkOpener::current()
{
    static SystemLinkOpener system;
    if (const auto &opener = installed())
        return *opener;
    return system;
}

void LinkOpener::install(std::shared_ptr<LinkOpener> opener)
{
    installed() = std::move(opener);
}

bool SystemLinkOpener::open(const QUrl &address)
{
    return QDesktopServices::openUrl(address);
}

bool openLink(const QUrl &address)
{
    if (!address.isValid() || address.isEmpty())
        return false;
    // The desktop service would also take other schemes, such as file or mailto, so they are
    // turned away here.
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    try {
        return LinkOpener::current().open(address);
    } catch (...) {
        return false;
    }
}
