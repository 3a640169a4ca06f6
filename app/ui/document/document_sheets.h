#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class OvraSheet;

// The sheet in which the document screen shows information, explanations and deadlines:
// the body (made once; it keeps itself current) and an optional footer under a divider. With
// ownMessenger the sheet has its own message area (ReaderSheet::messages). Completes when the
// sheet is closed.
QCoro::Task<void> showReaderSheet(QWidget *context, QString label, std::function<QWidget *(OvraSheet &)> body,
                                  std::function<QWidget *(OvraSheet &)> footer, bool ownMessenger);
