/*
 * Connects the program to the Windows desktop: console output, COM for a thread, the window's icon
 * and a title bar that matches the user's light or dark mode. The mode is read from the registry
 * on each call of applyTitleBarTheme, and handleThemeMessage calls it again when a colour change
 * is announced, so no theme state is kept here.
 */
#include <QtGlobal>

#ifdef Q_OS_WIN

#include "host/win/win_host.h"
#include "host/win/resource.h"

#include <QImage>
#include <QPixmap>

#include <windows.h>
#include <dwmapi.h>
#include <objbase.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#pragma comment(lib, "dwmapi.lib")
#pragma comment(lib, "ole32.lib")

namespace winhost {

namespace {

constexpr DWORD immersiveDarkModeAttribute = 20;

} // namespace

void attachConsole()
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        createConsole();
}

void createConsole()
{
    // Fails when the process already has a console; the streams then stay as they are.
    if (!::AllocConsole())
        return;
    FILE *unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
}

ComApartment::ComApartment()
{
    // The result does not matter: Qt initialises OLE on this thread as well.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

ComApartment::~ComApartment()
{
    ::CoUninitialize();
}

void applyTitleBarTheme(void *window)
{
    DWORD light = 1;
    DWORD size = sizeof(light);
    const LSTATUS status =
        ::RegGetValueW(HKEY_CURRENT_USER,
                       L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // Without a readable value the title bar keeps its present look. Otherwise 0 gives dark and
    // any other number light.
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(static_cast<HWND>(window), immersiveDarkModeAttribute, &dark, sizeof(dark));
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        HICON handle =
            static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APP_ICON),
                                            IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        if (!handle)
            continue;
        // The image holds its own copy of the pixels, so the handle, which is not a shared one,
        // must be destroyed here. If no size loads, the icon stays null.
        icon.addPixmap(QPixmap::fromImage(QImage::fromHICON(handle)));
        ::DestroyIcon(handle);
    }
    return icon;
}

void handleThemeMessage(const QByteArray &eventType, void *message)
{
    // Only for this event type does message point to a MSG, so the test must come before the cast.
    if (eventType != "windows_generic_MSG")
        return;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED)
        applyTitleBarTheme(msg->hwnd);
}

} // namespace winhost

#endif
