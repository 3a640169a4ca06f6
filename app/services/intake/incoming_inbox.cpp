/*
 * Turns what the host sends over a method channel into lists of IncomingFile and keeps them until
 * the application takes them. IncomingInbox::start() first installs a listener and then asks for
 * the files that were waiting; both routes end in add(), which appends to held and emits
 * changed(), and take() empties held again. MethodIncomingChannel does the parsing and catches the
 * channel, codec and format errors of its requests, so the inbox sees a failed takePending() as an
 * empty list.
 */
#include "services/intake/incoming_inbox.h"

#include "platform/async/for_owner.h"
#include "platform/channels/channel_names.h"
#include "services/logging.h"

#include <QPointer>

using platform::EncodableList;
using platform::EncodableMap;
using platform::EncodableValue;

namespace {

// A missing key and a key that holds null read alike as none. The caller must already know that
// map is a map, as fromChannel checks before its first lookup.
std::optional<QString> optionalString(const EncodableValue &map, const char *key)
{
    const EncodableValue *value = map.find(QString::fromLatin1(key));
    if (!value || value->isNull())
        return std::nullopt;
    const auto *text = value->getIf<QString>();
    if (!text)
        throw IncomingFormatError(std::string("incoming file: ") + key + " is not a string");
    return *text;
}

} // namespace

// An absent name becomes an empty string, while an absent path or error stays none. A map with
// just "path" set to "a.pdf" gives that path, an empty name and no error. Other keys are ignored.
IncomingFile IncomingFile::fromChannel(const EncodableValue &value)
{
    if (!value.is<EncodableMap>())
        throw IncomingFormatError("incoming file is not a map");
    IncomingFile file;
    file.path = optionalString(value, "path");
    file.name = optionalString(value, "name").value_or(QString());
    file.error = optionalString(value, "error");
    return file;
}

MethodIncomingChannel::MethodIncomingChannel(platform::BinaryMessenger *messenger)
    : channel(platform::incomingChannelName(), messenger)
{
}

MethodIncomingChannel::~MethodIncomingChannel()
{
    // There is a handler to remove only once listen() has run. It is removed here, while the
    // channel and the context it was registered with both still exist.
    if (listenContext)
        channel.removeMethodCallHandler(listenContext.get());
}

// One malformed element fails the whole list: the exception leaves the loop and the elements read
// before it are dropped. Null counts as an empty list, not as an error.
IncomingFiles MethodIncomingChannel::files(const EncodableValue &value)
{
    if (value.isNull())
        return {};
    const auto *list = value.getIf<EncodableList>();
    if (!list)
        throw IncomingFormatError("incoming files are not a list");
    IncomingFiles files;
    for (const auto &element : *list)
        files << IncomingFile::fromChannel(element);
    return files;
}

QCoro::Task<IncomingFiles> MethodIncomingChannel::takePending()
{
    try {
        const EncodableValue answer = co_await channel.invokeMethod(QStringLiteral("takePending"));
        // Parsed inside the try block, so that an answer of the wrong shape lands in the
        // IncomingFormatError branch below and not with the caller.
        co_return files(answer);
    } catch (const platform::PlatformException &error) {
        qCWarning(servicesLog) << "incoming files: takePending failed:" << error.code();
    } catch (const platform::MissingPluginException &) {
        // a host without the incoming channel has no files to hand over
    } catch (const platform::CodecError &) {
        qCWarning(servicesLog) << "incoming files: the answer to takePending was not readable";
    } catch (const IncomingFormatError &) {
        qCWarning(servicesLog) << "incoming files: the answer to takePending was no list of files";
    }
    // Reached after each of the handled failures, so a caller cannot tell them from a host that
    // had nothing waiting.
    co_return IncomingFiles{};
}

void MethodIncomingChannel::listen(std::function<void(IncomingFiles)> handler)
{
    // A repeated call replaces the context, and with it the handler that was bound to the earlier
    // one.
    listenContext = std::make_unique<QObject>();
    channel.setMethodCallHandler(
        [handler = std::move(handler)](const platform::MethodCall &call,
                                       const platform::MethodResult &result) {
            if (call.method == QLatin1String("files")) {
                IncomingFiles received;
                try {
                    // files is static, so the lambda needs no this and holds nothing but the
                    // handler.
                    received = files(call.arguments);
                } catch (const IncomingFormatError &) {
                    // A malformed drop carries no files.
                    received.clear();
                }
                // Runs for a malformed drop too, then with an empty list; IncomingInbox::add
                // ignores that.
                handler(received);
            }
            // Methods other than "files" are answered with success as well, so the host gets no
            // error for a call this side does not know.
            result.success();
        },
        listenContext.get());
}

QCoro::Task<IncomingFiles> MethodIncomingChannel::readClipboard(qint64 limit)
{
    EncodableMap arguments;
    // qint64 and std::int64_t can be distinct types of the same width, such as long long and long
    // on 64-bit Linux. The cast hands EncodableValue the standard type.
    arguments.emplace(QStringLiteral("maxBytes"), EncodableValue(std::int64_t(limit)));
    try {
        const EncodableValue answer =
            co_await channel.invokeMethod(QStringLiteral("readClipboard"), std::move(arguments));
        co_return files(answer);
    } catch (const platform::PlatformException &error) {
        qCWarning(servicesLog) << "incoming files: readClipboard failed:" << error.code();
    } catch (const platform::MissingPluginException &) {
        // a host without the incoming channel has no files to hand over
    } catch (const platform::CodecError &) {
        qCWarning(servicesLog) << "incoming files: the answer to readClipboard was not readable";
    } catch (const IncomingFormatError &) {
        qCWarning(servicesLog) << "incoming files: the answer to readClipboard was no list of files";
    }
    co_return IncomingFiles{};
}

// The paths come by value, so they live in the coroutine's frame. An empty list is still sent as a
// call.
QCoro::Task<void> MethodIncomingChannel::discard(QStringList paths)
{
    EncodableList list;
    for (const QString &path : paths)
        list.emplace_back(path);
    EncodableMap arguments;
    arguments.emplace(QStringLiteral("paths"), EncodableValue(std::move(list)));
    try {
        // The answer's content is not used, which is why no format error is caught here.
        co_await channel.invokeMethod(QStringLiteral("discard"), std::move(arguments));
    } catch (const platform::PlatformException &error) {
        qCWarning(servicesLog) << "incoming files: discard failed:" << error.code();
    } catch (const platform::MissingPluginException &) {
        // a host without the incoming channel has nothing to do here
    } catch (const platform::CodecError &) {
        qCWarning(servicesLog) << "incoming files: the answer to discard was not readable";
    }
}

QCoro::Task<std::optional<QString>> MethodIncomingChannel::convertToJpeg(QString path)
{
    EncodableMap arguments;
    arguments.emplace(QStringLiteral("path"), EncodableValue(path));
    try {
        const EncodableValue answer =
            co_await channel.invokeMethod(QStringLiteral("convertToJpeg"), std::move(arguments));
        // An answer that is null or not a string falls through to the final return and reads as no
        // path, without a log entry.
        if (const auto *converted = answer.getIf<QString>())
            co_return *converted;
    } catch (const platform::PlatformException &error) {
        qCWarning(servicesLog) << "incoming files: convertToJpeg failed:" << error.code();
    } catch (const platform::MissingPluginException &) {
        // a host without the incoming channel has nothing to do here
    } catch (const platform::CodecError &) {
        qCWarning(servicesLog) << "incoming files: the answer to convertToJpeg was not readable";
    }
    co_return std::nullopt;
}

// Takes ownership of the channel, which must not be null: start() and channel() dereference it
// unchecked.
IncomingInbox::IncomingInbox(std::unique_ptr<IncomingChannel> channel, QObject *parent)
    : QObject(parent), incoming(std::move(channel))
{
}

IncomingInbox::~IncomingInbox() = default;

std::unique_ptr<IncomingInbox> IncomingInbox::forPlatform()
{
    return std::make_unique<IncomingInbox>(std::make_unique<MethodIncomingChannel>());
}

QCoro::Task<void> IncomingInbox::start()
{
    if (started)
        co_return;
    // Set before the first suspension, so a second call made while the first still waits returns
    // at once. That second call does not wait for the pending files.
    started = true;
    QPointer<IncomingInbox> self(this);
    // The handler is in place before "takePending" tells the host that drops may come as calls.
    incoming->listen([self](IncomingFiles files) {
        // The QPointer reads as null once the inbox is destroyed, so a late call from the channel
        // does nothing.
        if (self)
            self->add(files);
    });
    QCoro::Task<IncomingFiles> taking = forOwner(this, incoming->takePending());
    const IncomingFiles pending = co_await std::move(taking);
    // Drops that arrived during the wait are already in held, so the files from before the start
    // are placed after them.
    add(pending);
}

// An empty list leaves held alone and emits nothing. Files are appended without a check for
// duplicates.
void IncomingInbox::add(const IncomingFiles &files)
{
    if (files.isEmpty())
        return;
    held << files;
    // Emitted after held has grown, so a connected slot may call take() straight away and gets the
    // new files.
    emit changed();
}

// The swap leaves held empty, so each file is handed out once and a second call returns an empty
// list. changed() is not emitted for this.
IncomingFiles IncomingInbox::take()
{
    IncomingFiles files;
    files.swap(held);
    return files;
}

void IncomingInbox::dispose()
{
    // Cuts every receiver off from changed(). The listener and held stay as they are, so files can
    // still be added and taken afterwards.
    disconnect(this, &IncomingInbox::changed, nullptr, nullptr);
}
