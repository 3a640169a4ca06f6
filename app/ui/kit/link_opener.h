#pragma once

#include <QUrl>

#include <memory>

// Opens web addresses in the system browser. Screens use the current one; tests install their
// own, so they never start a browser.
class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    // True when the address was handed to the browser. May throw; callers treat that as false.
    virtual bool open(const QUrl &address) = 0;

    static LinkOpener &current();
    // Installs an opener for the whole process; none restores the system's.
    static void install(std::shared_ptr<LinkOpener> opener);
};

// QDesktopServices::openUrl.
class SystemLinkOpener final : public LinkOpener
{
public:
    bool open(const QUrl &address) override;
};

// Opens the address with the current opener; false when it throws or declines, or when the
// address is empty or not http(s).
bool openLink(const QUrl &address);
