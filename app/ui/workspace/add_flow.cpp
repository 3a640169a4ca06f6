/*
 * Runs the add action as one coroutine: settle the source, await the capture service, then split
 * the result into a first file and the rest. In the sample workspace it asks about leaving and
 * captures nothing.
 */
#include "ui/workspace/add_flow.h"

#include "ui/workspace/capture_sheet.h"

#include <QFile>
#include <QPointer>
#include <QWidget>

namespace {

// For files a, b, c this returns a and appends b and c, keeping what further already held. An
// empty list gives no file and leaves further untouched.
std::optional<CapturedFile> firstAndRest(QList<CapturedFile> files, QList<CapturedFile> &further)
{
    if (files.isEmpty())
        return std::nullopt;
    CapturedFile first = files.takeFirst();
    further.append(files);
    return first;
}

} // namespace

QCoro::Task<std::optional<CapturedFile>>
chooseAndCapture(QWidget *context, CaptureService &service, bool inSampleWorkspace,
                 std::optional<QString> directSource, QList<CapturedFile> &furtherFiles,
                 SampleWorkspaceExit &sampleWorkspace, CaptureReport &report)
{
    // The widget may be destroyed while the coroutine is suspended; this pointer then turns null,
    // whereas context would dangle.
    QPointer<QWidget> screen = context;
    if (inSampleWorkspace) {
        // Without an ask function the answer counts as staying.
        const bool leave = sampleWorkspace.ask ? co_await sampleWorkspace.ask(context) : false;
        sampleWorkspace.leave = leave && screen;
        co_return std::nullopt;
    }

    // Stands when no direct source is recognised and the service offers neither paste nor photos,
    // so no sheet is needed for a single choice.
    QString source = QString::fromLatin1("file");
    if (directSource && (*directSource == u"scan" || *directSource == u"file" || *directSource == u"paste")) {
        source = *directSource;
    } else if (service.supportsPaste() || service.supportsPhotos()) {
        QCoro::Task<std::optional<QString>> showing =
            showCaptureSheet(context, service.supportsPaste(), service.supportsPhotos());
        const std::optional<QString> chosen = co_await std::move(showing);
        // A dismissed sheet and a vanished screen both end the action without a file.
        if (!chosen || !screen)
            co_return std::nullopt;
        source = *chosen;
    }

    if (source == u"scan") {
        std::optional<CapturedFile> scanned = co_await service.scan();
        co_return scanned;
    }
    QList<CapturedFile> files;
    if (source == u"paste")
        files = co_await service.paste(report.rejected);
    else if (source == u"photos")
        files = co_await service.pickPhotos(report.rejected);
    else
        files = co_await service.pickMany(report.rejected);
    co_return firstAndRest(std::move(files), furtherFiles);
}
