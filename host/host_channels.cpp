/*
 * Supplies the makers a window calls with itself as argument; both kinds of handler share the
 * host's messenger, and the returned unique_ptr makes the caller the owner of each handler.
 */
#include "host/host_window.h"

#include "host/incoming_files_handler.h"
#include "host/speech_handler.h"
#include "platform/channels/binary_messenger.h"

HostWindow::Channels HostWindow::systemChannels()
{
    Channels channels;
    channels.speech = [](QWidget *window) -> std::unique_ptr<QObject> {
        return std::make_unique<SpeechHandler>(&platform::BinaryMessenger::hostInstance(), window);
    };
    channels.incomingFiles = [](QWidget *window) -> std::unique_ptr<QObject> {
        return std::make_unique<IncomingFilesHandler>(&platform::BinaryMessenger::hostInstance(), window);
    };
    return channels;
}
