#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class QLabel;

// The add sheet's rows: scan, photos (when offered), file, paste (when offered). Choosing a row
// tells its source name ("scan", "photos", "file", "paste").
class CaptureSheet : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    CaptureSheet(const AppLocalizations &l, bool pasteOffered, bool photosOffered, QWidget *parent = nullptr);

signals:
    void chosen(const QString &source);

protected:
    // Writes its texts anew in the language chosen while it is open.
    void retext() override;

private:
    void retranslate(const AppLocalizations &l);

    QLabel *title = nullptr;
};

// Shows the sheet with showOvraSheet; the chosen source name, or none when it was dismissed.
QCoro::Task<std::optional<QString>> showCaptureSheet(QWidget *context, bool pasteOffered, bool photosOffered);
