/*
 * Builds the document dialogs and the two cards that show how the reading of documents stands.
 * Both dialogs take their layout from dialogFrame, and each has a coroutine that opens it and
 * suspends until it closes. The cards are built with empty labels, so setCount or setDocument has
 * to run before they say anything; calling it again replaces the words. The cards take no action
 * of their own: a click on a button of the unreadable card leaves as a signal.
 */
#include "ui/document_kit/document_dialogs.h"

#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "ui/domain/account_icons.h"
#include "ui/kit/await_dialog.h"
#include "ui/kit/elided_label.h"
#include "ui/kit/dialog_frame.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/line_icon.h"
#include "ui/kit/localization_scope.h"
#include "ui/kit/message_host.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"
#include "ui/document_kit/library_rules.h"
#include "ui/domain/text_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// English is the fallback for a widget outside any localization scope.
QString languageOf(const QWidget *widget)
{
    LocalizationScope *scope = LocalizationScope::nearest(widget);
    return scope ? scope->locale() : QStringLiteral("en");
}

// A dialog's scrollable body and its row of actions.
QVBoxLayout *dialogFrame(QDialog *dialog, const QString &title, QHBoxLayout **actions)
{
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(320);
    dialog->setMaximumWidth(560);
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(OvraSpace::sheetInset, OvraSpace::xl, OvraSpace::sheetInset, OvraSpace::l);
    outer->setSpacing(OvraSpace::l);
    QLabel *heading = kit::heading(title, OvraType::headlineSmall());
    // DeleteConfirmDialog looks its heading up by this name to set the title later, so a change
    // here must be made there too.
    heading->setObjectName(QStringLiteral("dialog-heading"));
    outer->addWidget(heading);
    auto *scroll = new QScrollArea(dialog);
    scroll->setObjectName(QStringLiteral("dialog-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(OvraSpace::m);
    scroll->setWidget(content);
    // The body alone takes the stretch, so a long text scrolls between a fixed heading and a fixed
    // button row.
    outer->addWidget(scroll, 1);
    *actions = new QHBoxLayout;
    (*actions)->addStretch();
    // From here the outer layout owns the row; the caller adds its buttons after the stretch,
    // which keeps them at the end.
    outer->addLayout(*actions);
    return column;
}

} // namespace

void styleCard(QFrame *frame)
{
    // Style sheets do not paint the background of a custom widget subclass by themselves; the two
    // cards below are such subclasses of QFrame.
    frame->setAttribute(Qt::WA_StyledBackground, true);
    kit::setSurfaceStyle(frame, "card");
}

DeleteConfirmDialog::DeleteConfirmDialog(const std::optional<DuplicateSide> &target, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("document-delete-dialog"));
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *column = dialogFrame(this, QString(), &actions);
    QLabel *body = kit::label(QString(), OvraType::bodyLarge());
    column->addWidget(body);
    column->addStretch();
    auto *cancel = identified(QStringLiteral("document-delete-cancel"), kit::textButton(QString()));
    auto *confirm = identified(QStringLiteral("document-delete-confirm"), kit::dangerButton(QString()));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(confirm);
    auto *heading = findChild<QLabel *>(QStringLiteral("dialog-heading"));
    // The buttons and labels above start empty and get their words here, so they can follow a
    // change of language while the dialog is open. The callback owns a copy of target.
    LocalizationScope::follow(this, [=, this](const AppLocalizations &texts) {
        setWindowTitle(texts.deleteTitle());
        heading->setText(texts.deleteTitle());
        QString said = texts.deleteBody();
        // For one side of a duplicate, its name and creation time come first, then a blank line,
        // then the general warning.
        if (target)
            said = texts.duplicateDeleteBody(isolated(target->name),
                                             formatLocalDayAndTime(languageOf(this),
                                                                   target->createdAt.toDateTime()))
                   + QStringLiteral("\n\n") + said;
        body->setText(said);
        cancel->setText(texts.cancel());
        confirm->setText(texts.deleteAction());
    });
}

QCoro::Task<bool> confirmAndDeleteDocument(QWidget *context,
                                           std::function<QCoro::Task<DeletionResult>()> action,
                                           std::optional<DuplicateSide> target)
{
    // context is a bare pointer and may be destroyed while the dialog is open; the guard tells,
    // after the wait, whether it can still be used.
    QPointer<QWidget> guard(context);
    const AppLocalizations &l = AppLocalizations::of(context);
    auto *dialog = new DeleteConfirmDialog(target, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const std::optional<int> answer = co_await awaitDialog(dialog);
    // The guard is tested before context is touched again. An empty answer is unequal to Accepted,
    // so it also ends here, before the action runs.
    if (!guard || answer != QDialog::Accepted)
        co_return false;
    // The action may take long enough for the screen to close, so what the message needs is
    // fetched before it: a guarded pointer to the host and copies of both texts.
    QPointer<MessageHost> host(MessageHost::of(context));
    const QString pending = l.deletionPending();
    const QString referenceLabel = l.deletionReference();
    const DeletionResult result = co_await action();
    // A finished deletion shows no message here. A pending one gives the notice and, if there is a
    // reference, a second line with the label, a colon and the reference inside a left-to-right
    // isolate.
    if (result.pending && host) {
        QString text = pending;
        if (result.reference)
            text += QStringLiteral("\n") + referenceLabel + QStringLiteral(": ") + QChar(0x2066)
                    + *result.reference + QChar(0x2069);
        host->show(text, nullptr, std::chrono::seconds(8));
    }
    // True means that the action ran to its end, which includes a deletion that is still pending.
    co_return true;
}

// The words are taken once, from l, and do not follow a later change of language. With at least
// one import the title states the counts, such as 3 of 5; with none it uses a title of its own.
ImportReportDialog::ImportReportDialog(const AppLocalizations &l, int imported, int total,
                                       const CaptureRejections &failed, const std::optional<QString> &note,
                                       const std::function<QString(const QString &)> &reasonText,
                                       QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("import-report"));
    QHBoxLayout *actions = nullptr;
    QVBoxLayout *column =
        dialogFrame(this, imported > 0 ? l.importReportTitle(imported, total) : l.importReportNone(),
                    &actions);
    column->addWidget(kit::label(l.importReportFailedIntro(), OvraType::bodyLarge()));
    for (int i = 0; i < failed.size(); ++i) {
        // At most two lines, the second cut with an ellipsis.
        auto *name = new ElidedLabel(isolated(failed[i].name), 2);
        OvraType::bodyLarge().applyTo(name);
        // The index ties a name to its reason: entry 0 has "import-report-name-0" and
        // "import-report-reason-0".
        column->addWidget(identified(QStringLiteral("import-report-name-%1").arg(i), name));
        // reasonText turns the rejection code into words during construction and is not kept, so
        // it need not outlive this call.
        QLabel *reason = kit::label(reasonText(failed[i].code), OvraType::bodyMedium(), OvraColors::muted);
        column->addWidget(identified(QStringLiteral("import-report-reason-%1").arg(i), reason));
    }
    if (note)
        column->addWidget(identified(QStringLiteral("import-report-note"), kit::label(*note)));
    column->addStretch();
    auto *close = identified(QStringLiteral("import-report-close"), kit::filledButton(l.close()));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(close);
}

// The size is fitted just before the dialog goes from hidden to shown, when all its texts are in
// place. The isVisible() test keeps a repeated show from resizing a dialog that is already open.
void ImportReportDialog::setVisible(bool visible)
{
    if (visible && !isVisible())
        kit::fitDialogToText(this);
    QDialog::setVisible(visible);
}

QCoro::Task<void> showImportReport(QWidget *context, int imported, CaptureRejections failed,
                                   std::optional<QString> note,
                                   std::function<QString(const QString &)> reasonText, int total)
{
    auto *dialog = new ImportReportDialog(AppLocalizations::of(context), imported, total, failed, note,
                                          reasonText, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is ignored, as closing the report in any way means the same. context is not used
    // after this wait, so it needs no guard.
    co_await awaitDialog(dialog);
}

namespace {

// A 16 by 16 mark before a line of text.
QWidget *statusRow(QWidget *mark, QLabel *text)
{
    // The row has no parent yet; it gets one when the card adds it to its layout.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::s);
    // One fixed size for check, ring and circle lets the three texts start at the same place.
    mark->setFixedSize(16, 16);
    // Top alignment keeps the mark beside the first line when the text takes several.
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

// The marks of the reading steps come from the icon set, drawn at the ring's size: a check for
// a step done, an empty round for one to come.
QLabel *markLabel(const QPixmap &pixmap)
{
    auto *mark = new QLabel;
    mark->setAlignment(Qt::AlignCenter);
    mark->setAccessibleName(QString());
    mark->setPixmap(pixmap);
    return mark;
}

QPixmap stepToCome(int size)
{
    // The circle has its centre at 12, 12 and a radius of 8, so it spans 4 to 20 on both axes in
    // the painter's coordinates, whatever size is asked for.
    return paintLineIcon(OvraColors::muted, size, false,
                         [](QPainter &p) { p.drawEllipse(QPointF(12, 12), 8, 8); });
}

} // namespace

// The three rows show fixed stages, saved, reading and filing, marked with a check, a turning ring
// and an empty circle. Nothing moves a mark from one row to another; setCount changes the words
// alone.
ReadingCard::ReadingCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reading-card"));
    styleCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::l, OvraSpace::l);
    layout->setSpacing(OvraSpace::s);
    title = kit::heading(QString(), OvraType::titleMedium());
    layout->addWidget(title);
    saved = kit::label(QString());
    reading = kit::label(QString());
    filing = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted);
    auto *progress = new ProgressRing(QString(), 16);
    ring = identified(QStringLiteral("reading-card-progress"), progress);
    layout->addWidget(statusRow(identified(QStringLiteral("reading-card-done"),
                                           markLabel(kit::iconPixmap(KitIcon::check, OvraColors::brand, 16))),
                                saved));
    layout->addWidget(statusRow(progress, reading));
    layout->addWidget(
        statusRow(identified(QStringLiteral("reading-card-next"), markLabel(stepToCome(16))), filing));
    body = kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted);
    layout->addWidget(body);
    more = identified(QStringLiteral("reading-card-more"),
                      kit::label(QString(), OvraType::bodyMedium(), OvraColors::muted));
    layout->addWidget(more);
}

void ReadingCard::setCount(const AppLocalizations &l, int count)
{
    title->setText(l.uploading());
    saved->setText(l.readingStepSaved());
    reading->setText(l.readingStepRead());
    // The cast is unchecked and relies on the constructor, which sets ring from a ProgressRing.
    static_cast<ProgressRing *>(ring)->setLabel(l.loading());
    filing->setText(l.readingStepFile());
    body->setText(l.readingCardBody());
    // The title and steps stand for one document, and this line counts the others: a count of 3
    // shows readingMore(2), while 1 or less hides the line. Hiding the card itself at 0 is left to
    // the caller.
    more->setVisible(count > 1);
    if (count > 1)
        more->setText(l.readingMore(count - 1));
}

UnreadableCard::UnreadableCard(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("unreadable-card"));
    styleCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(OvraSpace::l, OvraSpace::l, OvraSpace::s, OvraSpace::l);
    auto *top = new QHBoxLayout;
    title = kit::heading(QString(), OvraType::titleMedium());
    top->addWidget(title, 1);
    auto *close = kit::closeButton(QString());
    closeButton = identified(QStringLiteral("reading-card-close"), close);
    // The card does not hide itself on a click; whoever listens to closeRequested decides what
    // happens.
    connect(close, &QToolButton::clicked, this, &UnreadableCard::closeRequested);
    top->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(top);
    body = kit::label(QString());
    layout->addWidget(body);
    retry = identified(QStringLiteral("reading-card-retry"), kit::filledButton(QString()));
    QIcon camera = accountIcon(AccountIcon::camera, Qt::white, 20);
    // Without a pixmap for the disabled state, Qt would derive a greyed one from the white camera;
    // this one uses the theme's disabled ink.
    camera.addPixmap(accountPixmap(AccountIcon::camera, OvraColors::disabledInk, 20), QIcon::Disabled);
    retry->setIcon(camera);
    retry->setIconSize(QSize(20, 20));
    connect(retry, &QPushButton::clicked, this, &UnreadableCard::retryRequested);
    layout->addWidget(retry, 0, Qt::AlignLeading);
}

// The body depends on the document, through unreadableBodyText, while the other words are the same
// for all. Call it again when the document, the language or the right to retry changes.
void UnreadableCard::setDocument(const AppLocalizations &l, const OvraDocument &document, bool retryEnabled)
{
    title->setText(l.unreadableTitle());
    body->setText(unreadableBodyText(l, document));
    retry->setText(l.unreadableRetry());
    // While disabled, the button shows the second camera pixmap and sends no click, so
    // retryRequested is not emitted.
    retry->setEnabled(retryEnabled);
    // The close button gets its word as a tooltip for the mouse and as an accessible name for
    // screen readers, not as visible text.
    closeButton->setToolTip(l.close());
    closeButton->setAccessibleName(l.close());
}
