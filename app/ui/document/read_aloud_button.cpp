#include "ui/document/read_aloud_button.h"

#include "l10n/app_localizations.h"
#include "platform/channels/method_channel.h"
#include "services/speech/speech_client.h"
#include "ui/kit/icon_set.h"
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

} // namespace

ReadAloudButton::ReadAloudButton(QString summary, std::shared_ptr<SpeechClient> speech,
                                 QWidget *parent)
    : QWidget(parent),
      m_summary(std::move(summary)),
      m_speech(speech ? std::move(speech) : std::make_shared<SpeechClient>())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_button = identified(QStringLiteral("read-aloud"), new QPushButton(this));
    m_button->setProperty("buttonStyle", QStringLiteral("text"));
    m_button->setIconSize(QSize(20, 20));
    column->addWidget(m_button, 0, Qt::AlignLeading);
    connect(m_button, &QPushButton::clicked, this, [this] { kit::launch(this, toggle()); });

    m_error = identified(QStringLiteral("read-aloud-failed"), new QLabel(this));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    OvraType::bodyMedium().applyTo(m_error);
    kit::setSurfaceStyle(m_error, "dangerText");
    column->addWidget(m_error);

    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
                applicationPaused();
        });
    }
    render();
}

ReadAloudButton::~ReadAloudButton()
{
    if (m_speaking)
        kit::launch(nullptr, cancelDetached(m_speech));
}

QString ReadAloudButton::languageTag() const
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    return SpeechClient::speechLocale(l ? l->localeName() : QStringLiteral("en"));
}

QCoro::Task<void> ReadAloudButton::toggle()
{
    QPointer<ReadAloudButton> self(this);
    const std::shared_ptr<SpeechClient> speech = m_speech;
    if (m_speaking) {
        try {
            co_await speech->cancel();
        } catch (...) {
            // The reading ends all the same when the host answers its request.
        }
        if (!self)
            co_return;
        m_speaking = false;
        render();
        co_return;
    }

    m_speaking = true;
    m_failure = Failure::none;
    render();
    Failure failure = Failure::none;
    try {
        QCoro::Task<void> speaking = speech->speak(languageTag(), m_summary);
        co_await std::move(speaking);
    } catch (const platform::PlatformException &error) {
        failure = error.code() == u"unavailable" ? Failure::voiceUnavailable : Failure::generic;
    } catch (...) {
        // No speech channel, or anything else: no voice could read it here.
        failure = Failure::voiceUnavailable;
    }
    if (!self)
        co_return;
    if (failure != Failure::none && m_speaking)
        m_failure = failure;
    m_speaking = false;
    render();
    if (m_failure != Failure::none && m_error->isVisible()) {
        QAccessibleEvent event(m_error, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void ReadAloudButton::applicationPaused()
{
    if (m_speaking)
        kit::launch(nullptr, cancelDetached(m_speech));
}

void ReadAloudButton::render()
{
    const AppLocalizations *l = AppLocalizations::maybeOf(this);
    m_button->setIcon(kit::icon(m_speaking ? KitIcon::stop : KitIcon::volumeUp, OvraColors::brand));
    if (l) {
        m_button->setText(m_speaking ? l->stopReading() : l->readAloud());
        switch (m_failure) {
        case Failure::none:
            break;
        case Failure::voiceUnavailable:
            m_error->setText(l->voiceUnavailable());
            break;
        case Failure::generic:
            m_error->setText(l->genericError());
            break;
        }
    }
    m_error->setVisible(m_failure != Failure::none);
}

void ReadAloudButton::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    render(); // the texts of the window it is shown in
    QWindow *handle = window()->windowHandle();
    if (handle && handle != m_watchedWindow) {
        if (m_watchedWindow)
            disconnect(m_watchedWindow, nullptr, this, nullptr);
        m_watchedWindow = handle;
        connect(handle, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
            if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
                applicationPaused();
        });
    }
}

void ReadAloudButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)
        render();
}
