/*
 * Plays one text through SpeechClient and mirrors the reading on a button and an error line.
 * toggle is a coroutine: the first call raises reading and waits in speakAloud, while a call made
 * during that wait cancels the client and lowers reading, so the waiting call drops the failure it
 * may come back with. render turns reading and lastFailure into icon, texts and visibility and has
 * to follow changes of either. Going to the background and destruction send a cancel without
 * waiting for it.
 */
#include "ui/document/read_aloud_button.h"

#include "l10n/app_localizations.h"
#include "platform/async/for_owner.h"
#include "platform/channels/method_channel.h"
#include "services/speech/speech_client.h"
#include "ui/kit/icon_set.h"
#include "ui/kit/live_region.h"
#include "ui/kit/widgets.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"
#include "ui/kit/launch.h"

#include <QAccessible>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Stops the reading without waiting for the answer; the client lives until the answer comes.
QCoro::Task<void> cancelDetached(std::shared_ptr<SpeechClient> speech)
{
    try {
        co_await speech->cancel();
    } catch (...) {
        // Nothing is left to tell: the button that asked is gone or no longer reading.
    }
}

// Reads text aloud and answers how it failed, if it did: the host ends the reading also when
// the button that asked is gone, which is no failure of anyone's.
QCoro::Task<ReadAloudButton::Failure> speakAloud(std::shared_ptr<SpeechClient> speech, QString language,
                                                 QString text)
{
    using Failure = ReadAloudButton::Failure;
    try {
        QCoro::Task<void> speaking = speech->speak(language, text);
        co_await std::move(speaking);
    } catch (const platform::PlatformException &error) {
        // The host's code decides the message: "unavailable" becomes the missing voice line, while
        // other platform codes become the general error.
        co_return error.code() == u"unavailable" ? Failure::voiceUnavailable : Failure::generic;
    } catch (...) {
        // No speech channel, or anything else: no voice could read it here.
        co_return Failure::voiceUnavailable;
    }
    co_return Failure::none;
}

} // namespace

// With no client given it makes its own, so speechClient is set for the button's whole life and is
// used without null checks.
ReadAloudButton::ReadAloudButton(QString summary, std::shared_ptr<SpeechClient> speech, QWidget *parent)
    : LocalizedWidget(parent), summaryText(std::move(summary)),
      speechClient(speech ? std::move(speech) : std::make_shared<SpeechClient>())
{
    retextAlsoOn(RetextOn::scope);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    toggleButton = identified(QStringLiteral("read-aloud"), new QPushButton(this));
    toggleButton->setProperty("buttonStyle", QStringLiteral("text"));
    toggleButton->setIconSize(QSize(20, 20));
    column->addWidget(toggleButton, 0, Qt::AlignLeading);
    connect(toggleButton, &QPushButton::clicked, this, [this] { kit::launch(this, toggle()); });

    errorLabel = identified(QStringLiteral("read-aloud-failed"), new QLabel(this));
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setWordWrap(true);
    OvraType::bodyMedium().applyTo(errorLabel);
    kit::setSurfaceStyle(errorLabel, "dangerText");
    column->addWidget(errorLabel);

    if (qGuiApp) {
        // Hidden and suspended stop the speech; merely losing focus (inactive) lets it read on.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
                applicationPaused();
        });
    }
    render();
}

ReadAloudButton::~ReadAloudButton()
{
    // Launched without an owner because this object is going; the coroutine holds its own share of
    // the client.
    if (reading)
        kit::launch(nullptr, cancelDetached(speechClient));
}

QString ReadAloudButton::languageTag() const
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    return SpeechClient::speechLocale(l ? l->localeName() : QStringLiteral("en"));
}

QCoro::Task<void> ReadAloudButton::toggle()
{
    const std::shared_ptr<SpeechClient> speech = speechClient;
    if (reading) {
        // The reading ends all the same when the host answers its request, whatever the cancel answers.
        QCoro::Task<void> cancelling = forOwner(this, cancelDetached(speech));
        co_await std::move(cancelling);
        reading = false;
        render();
        co_return;
    }

    reading = true;
    // Forgets the failure of the last try, so the render below hides the error line as the new
    // reading starts.
    lastFailure = Failure::none;
    render();
    QCoro::Task<Failure> speaking = forOwner(this, speakAloud(speech, languageTag(), summaryText));
    const Failure failure = co_await std::move(speaking);
    // If the user stopped meanwhile, reading is already false, and an error caused by that cancel
    // is not shown.
    if (failure != Failure::none && reading)
        lastFailure = failure;
    reading = false;
    render();
    // Comes after render, which has set the text and shown the line; in a hidden window nothing is
    // announced.
    if (lastFailure != Failure::none && errorLabel->isVisible()) {
        kit::announce(errorLabel);
    }
}

void ReadAloudButton::applicationPaused()
{
    // reading stays true here: the toggle call waiting on the speech lowers it and renders once
    // the host ends the request.
    if (reading)
        kit::launch(nullptr, cancelDetached(speechClient));
}

void ReadAloudButton::render()
{
    // Without localizations the texts stay as they were, but the icon and the error line's
    // visibility still follow the state.
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    toggleButton->setIcon(kit::icon(reading ? KitIcon::stop : KitIcon::volumeUp, OvraColors::brand));
    if (l) {
        toggleButton->setText(reading ? l->stopReading() : l->readAloud());
        switch (lastFailure) {
        case Failure::none:
            break;
        case Failure::voiceUnavailable:
            errorLabel->setText(l->voiceUnavailable());
            break;
        case Failure::generic:
            errorLabel->setText(l->genericError());
            break;
        }
    }
    errorLabel->setVisible(lastFailure != Failure::none);
}

void ReadAloudButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render(); // the texts of the window it is shown in
    QWindow *handle = window()->windowHandle();
    // A second show in the same window adds no second connection; after a move to another window
    // the old one is dropped first.
    if (handle && handle != watchedWindow) {
        if (watchedWindow)
            disconnect(watchedWindow, nullptr, this, nullptr);
        watchedWindow = handle;
        connect(handle, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
            if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
                applicationPaused();
        });
    }
}

void ReadAloudButton::retext()
{
    render();
}
