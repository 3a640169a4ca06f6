#pragma once

#include "services/backend/backend_results.h"
#include "ui/account/account_screen.h"

#include <QCoroAsyncGenerator>
#include <QObject>

#include <memory>

// The parts as they pass from the server to the saver, counting each one the saver asks past
// (it asks for the next part only once it saved the one before), and ending the stream when
// the person stopped the export.
class PartCounter : public QObject
{
    Q_OBJECT
public:
    int saved = 0;
    int total = 0;
    bool stopRequested = false;

signals:
    void changed();
};

// The parts, counted into counter; ends early once the person stopped the export.
QCoro::AsyncGenerator<ExportPart> countedParts(QCoro::AsyncGenerator<ExportPart> parts,
                                               std::shared_ptr<PartCounter> counter);

// A running export as the screen shows it.
struct AccountScreen::ExportProgress
{
    std::shared_ptr<PartCounter> counter = std::make_shared<PartCounter>();
    bool parted = false;
};
