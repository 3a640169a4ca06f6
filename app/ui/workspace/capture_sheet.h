#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class AppLocalizations;
class QLabel;

// The add sheet's rows: scan, photos (when offered), file, paste (when offered). Choosing a row
// hands its source name ("scan", "photos", "file", "paste") to onChoice.
class CaptureSheet : public QWidget
{
    Q_OBJECT
public:
    CaptureSheet(const AppLocalizations &l, bool pasteOffered, bool photosOffered,
                 std::function<void(const QString &)> onChoice, QWidget *parent = nullptr);

signals:
    void chosen(const QString &source);

protected:
    // Writes its texts anew in the language chosen while it is open.
    void changeEvent(QEvent *event) override;

private:
    void retranslate(const AppLocalizations &l);

    QLabel *title = nullptr;
};

// Shows the sheet with showOvraSheet; the chosen source name, or none when it was dismissed.
QCoro::Task<std::optional<QString>> showCaptureSheet(QWidget *context,
                                                     std::function<void(const QString &)> onChoice,
                                                     bool pasteOffered, bool photosOffered);
