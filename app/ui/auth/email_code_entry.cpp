/*
 * Runs the code field: a person's edit is formatted by edited, a program's change is taken as it
 * is, and both end in changed, which emits codeChanged. With autoSubmit on, a code of autoLength
 * then leads to complete and the completed signal. Four members keep this in step: lastText and
 * lastCursor hold the accepted field state, previous the last normalised code, and completedCode
 * the code that must not complete again. Code that sets the field with signals blocked has to
 * update them itself.
 */
#include "ui/auth/email_code_entry.h"

#include "l10n/app_localizations.h"
#include "ui/kit/auth_parts.h"
#include "ui/auth/email_code.h"
#include "ui/kit/controls.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/tokens.h"
#include "ui/kit/widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

EmailCodeEntry::EmailCodeEntry(const QString &id, int autoLength, bool autoSubmit, QWidget *parent)
    : LocalizedWidget(parent), autoLength(autoLength), autoSubmit(autoSubmit)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(OvraSpace::xs);
    fieldLabel = kit::label(QString(), OvraType::labelLarge(), OvraColors::ink, this);
    layout->addWidget(fieldLabel);
    edit = identified(id, new QLineEdit(this));
    kit::leftToRightField(edit);
    edit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData
                              | Qt::ImhNoAutoUppercase);
    edit->setMinimumHeight(OvraSpace::target);
    OvraType::titleLarge().applyTo(edit);
    fieldLabel->setBuddy(edit);
    layout->addWidget(edit);
    problem = auth_ui::liveLabel(auth_ui::errorInk, this);
    // Caps the error at three text lines plus 4 pixels: with a line spacing of 17 that is 55.
    problem->setMaximumHeight(problem->fontMetrics().lineSpacing() * 3 + 4);
    kit::bindFieldError(edit, problem);
    layout->addWidget(problem);

    auto *pasteRow = new QHBoxLayout;
    pasteButton = identified(id + QStringLiteral("-paste"), kit::textButton(QString(), this));
    pasteButton->setIcon(kit::icon(KitIcon::paste, OvraColors::brand, 20));
    pasteRow->addWidget(pasteButton);
    pasteRow->addStretch(1);
    layout->addLayout(pasteRow);
    pasteEmptyNotice = auth_ui::liveLabel(auth_ui::mutedInk, this);
    layout->addWidget(pasteEmptyNotice);

    connect(edit, &QLineEdit::textEdited, this, &EmailCodeEntry::edited);
    // A person's edit is formatted first (edited); a program's change is taken as it is.
    connect(edit, &QLineEdit::textChanged, this, [this] {
        // Qt sets the modified flag on a person's edit and clears it in setText, which tells the
        // two kinds of change apart. If a code reaches changed by both handlers, previous stops
        // the second announcement.
        if (edit->isModified())
            return;
        lastText = edit->text();
        lastCursor = edit->cursorPosition();
        changed();
    });
    connect(edit, &QLineEdit::cursorPositionChanged, this, [this](int, int now) {
        // Records only cursor moves within the accepted text. While an edit is pending the text
        // differs, and lastCursor must keep the old position, which is restored if a paste is
        // refused.
        if (edit->text() == lastText)
            lastCursor = now;
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] {
        // Return is checked against busy here because setBusy makes the field read-only but does
        // not disable it.
        if (!busy)
            emit submitted();
    });
    connect(pasteButton, &QPushButton::clicked, this, &EmailCodeEntry::paste);

    previous = normalizeEmailCode(edit->text());
    retextInScope();
    // Focused as soon as it is shown.
    QTimer::singleShot(0, edit, [field = QPointer<QLineEdit>(edit)] {
        // An entry that is not visible by then leaves the focus where it is.
        if (field && field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void EmailCodeEntry::refresh()
{
    AppLocalizations *l = auth_ui::textsOf(this);
    if (!l)
        return;
    fieldLabel->setText(l->authEmailCode());
    edit->setAccessibleName(l->authEmailCode());
    pasteButton->setText(l->authPasteCode());
    // Only a notice that is showing is rewritten, so a language change does not bring it up.
    if (pasteEmpty)
        auth_ui::setLiveText(pasteEmptyNotice, l->authPasteCodeEmpty());
}

QString EmailCodeEntry::text() const
{
    return edit->text();
}

void EmailCodeEntry::setText(const QString &text)
{
    edit->setText(text);
}

// Fills the field silently: with signals blocked neither codeChanged nor completed follows, so the
// members the handlers would update are set by hand.
void EmailCodeEntry::setInitialText(const QString &text)
{
    const QSignalBlocker blocker(edit);
    edit->setText(text);
    lastText = text;
    lastCursor = int(text.size());
    previous = normalizeEmailCode(text);
    // A prefilled full code counts as completed already and does not submit itself: with
    // autoLength 8, "12345678" is marked, while "123456" leaves the mark empty.
    completedCode = previous.size() == autoLength ? previous : QString();
}

// Applies from the next change on; the text already in the field is not looked at again.
void EmailCodeEntry::setAutoLength(int length)
{
    autoLength = length;
}

void EmailCodeEntry::setBusy(bool value)
{
    busy = value;
    edit->setReadOnly(value);
    pasteButton->setEnabled(!value);
}

void EmailCodeEntry::setValidator(std::function<std::optional<QString>(const QString &)> check)
{
    validator = std::move(check);
}

// Shows the validator's message, or clears the old one when there is none. Without a validator the
// text passes. The validator gets the field's text as it stands, not normalised.
bool EmailCodeEntry::validate()
{
    const std::optional<QString> message = validator ? validator(edit->text()) : std::nullopt;
    auth_ui::setLiveText(problem, message.value_or(QString()));
    return !message;
}

void EmailCodeEntry::clearValidation()
{
    auth_ui::setLiveText(problem, QString());
}

void EmailCodeEntry::edited(const QString &newText)
{
    // The old value must still be the state before this edit, so lastText and lastCursor are
    // updated only after formatting.
    const CodeFieldValue result =
        formatEmailCodeEdit({lastText, lastCursor}, {newText, edit->cursorPosition()});
    if (result.text != newText) {
        const QSignalBlocker blocker(edit); // the formatted text below is the one change
        edit->setText(result.text);
        edit->setCursorPosition(result.cursor);
    }
    lastText = result.text;
    lastCursor = edit->cursorPosition();
    changed();
}

void EmailCodeEntry::changed()
{
    const QString code = normalizeEmailCode(edit->text());
    // Compares normalised codes, so a change that leaves the code the same, such as a digit in
    // another script, is not announced.
    if (code == previous)
        return;
    // Set before the signal, so that a listener that changes the field re-enters here with the
    // right state.
    previous = code;
    if (pasteEmpty)
        setPasteEmpty(false);
    if (problem->isVisible())
        clearValidation();
    emit codeChanged();
    if (autoSubmit && code.size() == autoLength) {
        // The completed code is not submitted again until the length has changed or another code
        // has been completed.
        if (code == completedCode)
            return;
        // Completed once the current change has been applied completely.
        QTimer::singleShot(0, this, [self = QPointer<EmailCodeEntry>(this), code] {
            if (self)
                self->complete(code);
        });
        return;
    }
    // At any other length the mark goes, so deleting a digit and typing it again completes the
    // same code once more. Without autoSubmit this point is reached at every length.
    completedCode.clear();
}

void EmailCodeEntry::complete(const QString &code)
{
    // The call from changed comes later through the event loop, so the entry may have been hidden,
    // become busy or hold another code by now. Such a completion is dropped, not kept for later.
    if (!isVisible() || busy || normalizeEmailCode(edit->text()) != code)
        return;
    if (code == completedCode)
        return;
    // Marked before the signal, so a listener that leads back here cannot complete the same code
    // twice.
    completedCode = code;
    emit completed();
}

void EmailCodeEntry::paste()
{
    const QString clip = QGuiApplication::clipboard()->text();
    // autoLength picks the code when the clipboard holds several: with length 8, an 8-digit run
    // wins over a 6-digit one.
    const std::optional<QString> code =
        extractEmailCode(clip.isNull() ? std::nullopt : std::optional(clip), autoLength);
    if (!code) {
        setPasteEmpty(true);
        return;
    }
    setPasteEmpty(false);
    // Compared before setText, which would make the two equal. A new code completes through
    // changed; the same code again is no change there, so it is completed directly below.
    const bool same = normalizeEmailCode(edit->text()) == *code;
    setText(*code);
    edit->setCursorPosition(int(code->size()));
    if (autoSubmit && same && code->size() == autoLength) {
        // Clears the mark so that pasting the same code again is a deliberate retry; complete
        // would otherwise return early.
        completedCode.clear();
        complete(*code);
    }
}

void EmailCodeEntry::setPasteEmpty(bool empty)
{
    // The flag is kept apart from the label's text so that refresh can supply the notice later,
    // even if no localisations are in reach now.
    pasteEmpty = empty;
    AppLocalizations *l = auth_ui::textsOf(this);
    auth_ui::setLiveText(pasteEmptyNotice, empty && l ? l->authPasteCodeEmpty() : QString());
}
