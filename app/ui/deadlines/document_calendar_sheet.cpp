/*
 * Lets the user turn a deadline passage found in a document into a calendar file with a reminder.
 * The entry function at the end searches the document's text, remembers the current session and
 * opens the sheet with the passages found. The sheet builds its widgets once; from then on each
 * input changes a field, such as the chosen passage, date or time, and calls render(), which
 * rewrites texts and enabled states from those fields. The reminder moment is computed afresh from
 * date, time and the day-before switch whenever it is needed, and export is possible only while
 * there is one.
 */
#include "ui/deadlines/document_calendar_sheet.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/number_format.h"
#include "platform/async/for_owner.h"
#include "ui/domain/deadline_icons.h"
#include "ui/deadlines/deadline_labels.h"
#include "ui/deadlines/deadline_widgets.h"
#include "ui/kit/tap_area.h"
#include "ui/kit/controls.h"
#include "ui/kit/notice_footnote.h"
#include "ui/kit/surface.h"
#include "ui/kit/launch.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/kit/ovra_sheet.h"
#include "ui/domain/text_helpers.h"
#include "ui/kit/theme.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

QString passageHead(const AppLocalizations &l, const DeadlineEvidence &passage)
{
    // A passage without a page is headed as recognised text instead of by a page number.
    if (!passage.page)
        return l.recognizedText();
    return l.searchTextPage(formatDecimal(l.localeName(), *passage.page));
}

// The text of a passage choice: wraps, and a click on it chooses the passage.
class PassageLabel : public QLabel
{
public:
    PassageLabel(const QString &text, QAbstractButton *choice, QWidget *parent)
        : QLabel(parent), choice(choice)
    {
        // The passage comes from the document, so characters such as "<b>" must appear as they are
        // and not be read as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        kit::alignToLayout(this);
        setText(text);
        OvraType::bodyMedium().applyTo(this);
        kit::setTextColor(this, OvraColors::ink);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        // Letting go outside the label chooses nothing, as with a button. click() is used because
        // the button group reports idClicked for clicks, not for a mere setChecked().
        if (choice && choice->isEnabled() && rect().contains(event->position().toPoint()))
            choice->click();
    }

private:
    // The radio button is not owned here; the guarded pointer turns null if it is destroyed before
    // the label.
    QPointer<QAbstractButton> choice;
};

} // namespace

DocumentCalendarSheet::DocumentCalendarSheet(OvraSheet &sheet, QString documentId, QString title,
                                             QList<DeadlineEvidence> evidence,
                                             std::function<bool()> stillCurrent, DeadlineEnv env,
                                             QWidget *parent)
    : LocalizedView(false, parent ? parent : &sheet), host(&sheet), documentId(std::move(documentId)),
      title(std::move(title)), evidence(std::move(evidence)), stillCurrent(std::move(stillCurrent)),
      env(std::move(env))
{
    setObjectName(QStringLiteral("document-calendar-sheet"));
    // The parameter of the same name has been moved from, so the member must be read through
    // this->. A single passage is chosen at once together with its date; with several, both stay
    // unset until the user picks.
    if (this->evidence.size() == 1) {
        chosen = 0;
        date = this->evidence.first().date;
    }
    // The widgets must exist first, because render() writes to them without checking most of the
    // pointers.
    build();
    render();
}

// None when no date is set, and also when the date and time yield no moment. render() tells the
// two apart by looking at the date.
std::optional<QDateTime> DocumentCalendarSheet::reminderInstant() const
{
    if (!date)
        return std::nullopt;
    return localDeadlineReminder(*date, dayBefore ? 1 : 0, time.hour(), time.minute());
}

// Called once, from the constructor. Most texts are left blank for render(), which can then fill
// them again at any time. The number of passages decides the top part: a notice for none, a plain
// surface for one, radio buttons for several.
void DocumentCalendarSheet::build()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    QVBoxLayout *column =
        deadlineSheetColumn(this, QStringLiteral("calendar-sheet-title"), OvraType::headlineSmall(), heading);

    // Only the passage part is missing here: the date and time rows follow all the same, so the
    // user can choose a day and export without any passage.
    if (evidence.isEmpty()) {
        none = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted, this);
        identified(QStringLiteral("calendar-no-deadline"), none);
        column->addWidget(none);
    } else if (evidence.size() == 1) {
        auto *passage = new QWidget;
        auto *inner = new QVBoxLayout(passage);
        inner->setContentsMargins(0, 0, 0, 0);
        QLabel *head = kit::label(QString(), OvraType::labelMedium(), OvraColors::muted, passage);
        passageHeads.append(head);
        inner->addWidget(head);
        QLabel *quote = kit::label(evidence.first().quote, OvraType::bodyMedium(), OvraColors::ink, passage);
        inner->addWidget(quote);
        auto *surface = new Surface(passage, QMargins(16, 12, 16, 12), this);
        identified(QStringLiteral("calendar-passage-0"), surface);
        column->addWidget(surface);
    } else {
        choices = new QButtonGroup(this);
        for (int i = 0; i < evidence.size(); ++i) {
            auto *row = new QWidget(this);
            auto *inner = new QVBoxLayout(row);
            inner->setContentsMargins(0, 0, 0, 0);
            inner->setSpacing(OvraSpace::xxs);
            QLabel *head = kit::label(QString(), OvraType::labelMedium(), OvraColors::muted, row);
            // Heads are added in the order of the evidence, because render() pairs the two lists
            // by index.
            passageHeads.append(head);
            // A radio button's own text never wraps, and a long passage would widen the sheet
            // past its edge: the passage is a wrapped label beside a radio without text.
            auto *choice = new QWidget(row);
            auto *line = new QHBoxLayout(choice);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(OvraSpace::xs);
            auto *radio = kit::radioButton(QString(), choice);
            identified(QStringLiteral("calendar-passage-") + QString::number(i), radio);
            // The radio button has no text of its own, so without this name assistive technology
            // could not tell the passages apart.
            radio->setAccessibleName(evidence[i].quote);
            // The button's id is the passage's index, which idClicked later hands to
            // choosePassage().
            choices->addButton(radio, i);
            auto *quote = new PassageLabel(evidence[i].quote, radio, choice);
            line->addWidget(radio, 0, Qt::AlignTop);
            line->addWidget(quote, 1);
            // The head stands over the passage, past the radio button at the leading end.
            auto *headLine = new QHBoxLayout;
            headLine->setContentsMargins(0, 0, 0, 0);
            // Indents by the radio button's width plus the gap after it: a button 20 wide with a
            // gap of 4 puts the head 24 in, level with the passage.
            headLine->addSpacing(radio->sizeHint().width() + line->spacing());
            headLine->addWidget(head, 1);
            inner->addLayout(headLine);
            inner->addWidget(choice);
            column->addWidget(row);
        }
        // idClicked follows user clicks only. The setChecked() in render() does not emit it, so
        // rendering does not lead back into choosePassage().
        connect(choices, &QButtonGroup::idClicked, this, [this](int id) { choosePassage(id); });
    }

    dateRow = deadlineFieldRow(QStringLiteral("calendar-deadline-date"), DeadlineIcon::calendar, dateTitle,
                               dateSubtitle, false, this);
    connect(dateRow, &TapArea::tapped, this, [this] {
        if (!busy())
            kit::launch(this, chooseDate());
    });
    column->addWidget(dateRow);
    timeRow = deadlineFieldRow(QStringLiteral("calendar-reminder-time"), DeadlineIcon::clock, timeTitle,
                               timeSubtitle, false, this);
    connect(timeRow, &TapArea::tapped, this, [this] {
        if (!busy())
            kit::launch(this, chooseTime());
    });
    column->addWidget(timeRow);
    dayBeforeSwitch = kit::switchButton(QString(), this);
    identified(QStringLiteral("calendar-day-before"), dayBeforeSwitch);
    // Set before the signal is connected: toggled would call render(), which needs labels and
    // buttons that are created further down.
    dayBeforeSwitch->setChecked(dayBefore);
    connect(dayBeforeSwitch, &QCheckBox::toggled, this, [this](bool on) {
        dayBefore = on;
        render();
    });
    column->addWidget(dayBeforeSwitch);
    unavailable = liveErrorLabel(this);
    identified(QStringLiteral("calendar-unavailable-time"), unavailable);
    column->addWidget(unavailable);
    // In the ordinary text colour, since it carries the outcome of an export, successful or not.
    // setLiveText makes it a live region.
    messageLabel = kit::label(QString(), OvraType::bodyMedium(), OvraColors::ink, this);
    identified(QStringLiteral("calendar-message"), messageLabel);
    messageLabel->hide();
    column->addWidget(messageLabel);
    // The reminder to check the source makes sense only when a passage is shown.
    if (!evidence.isEmpty()) {
        footnote = identified(QStringLiteral("calendar-check-source"),
                              new NoticeFootnote(l.calendarCheckSource(), OvraSpace::s, this));
        column->addWidget(footnote);
    }
    closeButton = kit::textButton(QString(), this);
    identified(QStringLiteral("calendar-close"), closeButton);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (!busy())
            host->finish();
    });
    exportButton = kit::filledButton(QString(), this);
    identified(QStringLiteral("calendar-export-ics"), exportButton);
    exportButton->setIcon(deadlineIcon(DeadlineIcon::download, Qt::white, 20));
    connect(exportButton, &QPushButton::clicked, this, [this] { kit::launch(this, exportFile()); });
    // The row takes the column's spacing, as a row without its own would.
    addDeadlineSheetButtons(column, closeButton, exportButton, column->spacing());
}

// Safe to repeat: it reads the fields and writes the widgets, and changes no choice itself. Every
// handler that changes a field must call it afterwards.
void DocumentCalendarSheet::render()
{
    const AppLocalizations *found = AppLocalizations::maybeOf(this);
    // Without localizations in reach there are no texts to set, so everything stays as it is until
    // a later call.
    if (!found)
        return;
    const AppLocalizations &l = *found;
    const QString lang = l.localeName();
    heading->setText(l.calendarDeadlineAction());
    if (none)
        none->setText(l.noDeadline());
    for (int i = 0; i < passageHeads.size(); ++i)
        passageHeads[i]->setText(passageHead(l, evidence[i]));
    if (choices) {
        for (QAbstractButton *button : choices->buttons())
            button->setEnabled(!busy());
        // Also puts the mark back on the chosen passage after a click that choosePassage() turned
        // down.
        if (chosen && choices->button(*chosen))
            choices->button(*chosen)->setChecked(true);
    }
    setDeadlineField(dateRow, dateTitle, dateSubtitle, l.calendarDeadlineDate(),
                     date ? formatDay(lang, *date, DateSkeleton::yMMMMd) : l.calendarChooseDate(), !busy());
    // Computed once, so that the time row, the warning and the export button all go by the same
    // moment.
    const std::optional<QDateTime> instant = reminderInstant();
    QString timeText = formatTimeOfDay(lang, time);
    // The zone name is asked for this very moment, so it can differ between a summer and a winter
    // date.
    if (instant)
        timeText += QStringLiteral(" · ")
                    + instant->timeZone().displayName(*instant, QTimeZone::LongName, QLocale(lang));
    setDeadlineField(timeRow, timeTitle, timeSubtitle, l.calendarReminderTime(), timeText, !busy());
    dayBeforeSwitch->setText(l.calendarDayBefore());
    dayBeforeSwitch->setEnabled(!busy());
    // The warning needs a date: before one is chosen, the missing moment is not an error, and only
    // the export button stays disabled.
    setLiveText(unavailable,
                date && !instant ? std::optional<QString>(l.calendarUnavailableTime()) : std::nullopt);
    setLiveText(messageLabel, message);
    closeButton->setText(l.close());
    closeButton->setEnabled(!busy());
    exportButton->setText(exporting ? l.loading() : l.calendarExportFile());
    exportButton->setEnabled(instant.has_value() && !busy());
}

void DocumentCalendarSheet::choosePassage(int index)
{
    // By now the radio button has already moved its mark, so even a refused choice renders, to
    // restore the earlier one if there is one.
    if (busy() || index < 0 || index >= evidence.size()) {
        render();
        return;
    }
    chosen = index;
    // Takes the place of a date the user picked by hand before.
    date = evidence[index].date;
    render();
}

QCoro::Task<void> DocumentCalendarSheet::chooseDate()
{
    // The picker opens on the current date, or on today when none is set. The chosen passage stays
    // chosen even if the new date differs from the one it names.
    auto pending1 = forOwner(this, pickDeadlineDay(env, this, date.value_or(env.now().date())));
    const std::optional<QDate> picked = co_await std::move(pending1);
    // Closing the picker without a choice leaves date and screen untouched.
    if (!picked)
        co_return;
    date = *picked;
    render();
}

QCoro::Task<void> DocumentCalendarSheet::chooseTime()
{
    auto pending2 = forOwner(this, pickDeadlineTime(env, this, time));
    const std::optional<QTime> picked = co_await std::move(pending2);
    if (!picked)
        co_return;
    // Keeps only hours and minutes, the parts reminderInstant() uses: 09:30:45 becomes 09:30.
    time = QTime(picked->hour(), picked->minute());
    render();
}

QCoro::Task<void> DocumentCalendarSheet::exportFile()
{
    const std::optional<QDateTime> instant = reminderInstant();
    // The conditions are checked again here instead of relying on the disabled button alone.
    if (!date || !instant || busy())
        co_return;
    const AppLocalizations &l = AppLocalizations::of(this);
    // The session may have changed while the sheet was open. In that case nothing is exported and
    // the sheet says so; without a check function the export goes ahead.
    if (stillCurrent && !stillCurrent()) {
        message = l.sessionExpired();
        render();
        co_return;
    }
    // The button is disabled while it waits, which sends the focus on; it comes back after.
    const bool focused = window()->focusWidget() == exportButton;
    // Set and rendered before the wait, so the button shows the loading text and a previous
    // outcome disappears while the new export runs.
    exporting = true;
    message.reset();
    render();
    auto adding = forOwner(this, exportDeadlineEvent(env, *date, title, l.calendarEventNote(), instant));
    const CalendarOutcome outcome = co_await std::move(adding);
    exporting = false;
    // The localizations are looked up again instead of using the reference from before the wait,
    // as the language may have changed meanwhile.
    message = calendarFeedback(AppLocalizations::of(this), outcome);
    render();
    // Must follow render(), which enables the button again. Focus returns only if the button had
    // it before and can take it now.
    if (focused && exportButton->isVisible() && exportButton->isEnabled())
        exportButton->setFocus(Qt::OtherFocusReason);
}

// The arguments are taken by value because a coroutine can outlive the caller's variables while it
// is suspended.
QCoro::Task<void> showDocumentDeadlineSheet(QWidget *context, OvraDocument document,
                                            ReminderService *reminderService,
                                            std::function<std::optional<QString>()> sessionId,
                                            DeadlineEnv env)
{
    // No device reminders on this platform: the service is neither read nor offered.
    Q_UNUSED(reminderService);
    // Remembered at opening as the value to compare with: if it was "A" and the session is "B" at
    // export, stillCurrent returns false. Without a sessionId function it always returns true.
    const std::optional<QString> token = sessionId ? sessionId() : std::nullopt;
    const QList<DeadlineEvidence> evidence =
        findDeadlineEvidence(shownDocumentText(document), int(document.pageCount));
    const AppLocalizations *l = AppLocalizations::maybeOf(context);
    // Falls back to the document's own title when the context has no localizations.
    const QString title = l ? documentTitle(*l, document) : document.title;
    const QString id = document.id;
    std::function<bool()> stillCurrent = [sessionId, token] { return !sessionId || sessionId() == token; };
    auto pending4 =
        showOvraSheetResult(context, [id, title, evidence, stillCurrent, env](OvraSheet &sheet) -> QWidget * {
            // The captures are copies, so the sheet does not depend on this function's locals.
            return new DocumentCalendarSheet(sheet, id, title, evidence, stillCurrent, env);
        });
    co_await std::move(pending4);
}
