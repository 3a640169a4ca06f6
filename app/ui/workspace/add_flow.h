#pragma once

#include "services/capture/capture_service.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// What the add action does in the sample workspace: asks whether to leave it, and answers the
// choice in leave.
struct SampleWorkspaceExit
{
    std::function<QCoro::Task<bool>(QWidget *context)> ask;
    bool leave = false; // the person chose to leave while the screen was still there
};

// The main screen's add action: picks the source ("scan", "photos", "file", "paste"; directly or
// from the capture sheet), lets the service capture and answers the first accepted file. Further
// accepted files are appended to furtherFiles, refusals to report.rejected. Failures of the source
// itself pass on as CaptureException. The caller keeps service, furtherFiles, sampleWorkspace and
// report alive until the task ends.
QCoro::Task<std::optional<CapturedFile>>
chooseAndCapture(QWidget *context, CaptureService &service, bool inSampleWorkspace,
                 std::optional<QString> directSource, QList<CapturedFile> &furtherFiles,
                 SampleWorkspaceExit &sampleWorkspace, CaptureReport &report);
