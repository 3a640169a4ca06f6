#pragma once

#include "models/document.h"
#include "services/deadlines/deadline_calendar.h"
#include "ui/deadlines/deadline_env.h"
#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QTime>
#include <QWidget>

#include <functional>
#include <optional>

class OvraSheet;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class ReminderService;
class TapArea;

// The smaller sheet that turns a dated passage of a document into one calendar file, for when
// saved deadlines are not available.
class DocumentCalendarSheet : public LocalizedView
{
    Q_OBJECT
public:
    DocumentCalendarSheet(OvraSheet &sheet, QString documentId, QString title,
                          QList<DeadlineEvidence> evidence, std::function<bool()> stillCurrent,
                          DeadlineEnv env, QWidget *parent = nullptr);

    // The alarm of the export: the chosen time on the chosen day or the day before; none
    // without a day or when that time does not exist on it.
    std::optional<QDateTime> reminderInstant() const;
    std::optional<QDate> chosenDate() const { return date; }

private:
    void build();
    void render() override;
    bool busy() const { return exporting; }
    void choosePassage(int index);
    QCoro::Task<void> chooseDate();
    QCoro::Task<void> chooseTime();
    QCoro::Task<void> exportFile();

    OvraSheet *host;
    QString documentId;
    QString title;
    QList<DeadlineEvidence> evidence;
    std::function<bool()> stillCurrent;
    DeadlineEnv env;

    std::optional<int> chosen;
    std::optional<QDate> date;
    QTime time{9, 0};
    bool dayBefore = true;
    bool exporting = false;
    std::optional<QString> message;

    QLabel *heading = nullptr;
    QLabel *none = nullptr;
    QList<QLabel *> passageHeads;
    QButtonGroup *choices = nullptr;
    TapArea *dateRow = nullptr;
    QLabel *dateTitle = nullptr;
    QLabel *dateSubtitle = nullptr;
    TapArea *timeRow = nullptr;
    QLabel *timeTitle = nullptr;
    QLabel *timeSubtitle = nullptr;
    QCheckBox *dayBeforeSwitch = nullptr;
    QLabel *unavailable = nullptr;
    QLabel *messageLabel = nullptr;
    QWidget *footnote = nullptr;
    QPushButton *closeButton = nullptr;
    QPushButton *exportButton = nullptr;
};

// Opens the document calendar sheet. sessionId gives the backend's current session; a change
// between opening and export refuses the export. reminderService: none where device reminders
// cannot be scheduled (always here).
QCoro::Task<void> showDocumentDeadlineSheet(QWidget *context, OvraDocument document,
                                            ReminderService *reminderService,
                                            std::function<std::optional<QString>()> sessionId,
                                            DeadlineEnv env);
