#pragma once

#include <QCoroTask>

#include <functional>

class QWidget;

// Asks before the health-data consent is withdrawn, which deletes the account: the dialog
// offers the export of all documents first. True when the person chose to continue to the
// deletion; false when cancelled or dismissed. onExport runs the account screen's export,
// which reports its own outcome.
QCoro::Task<bool> confirmHealthConsentWithdraw(QWidget *context, std::function<QCoro::Task<void>()> onExport);
