/*
 * Stands in for a view whose build threw, using whatever the surroundings can still supply.
 * buildGuarded() runs the builder and, once installBuildErrorFallback() has set the flag, turns an
 * exception into a BuildErrorFallback. Its constructor first gathers texts, direction, theme and
 * retry, then lays out the message and, if a retry was found, a button.
 */
#include "ui/root/build_error_fallback.h"

#include "l10n/app_localizations.h"
#include "ui/kit/centred_column.h"
#include "ui/kit/theme.h"
#include "ui/kit/type_tokens.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <atomic>

namespace {

std::atomic_bool fallbackInstalled = false;

} // namespace

BuildErrorFallback::BuildErrorFallback(QWidget *parent) : QWidget(parent)
{
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool themed = false;

    // Each look-up may fail; a failure skips the ones after it and keeps what was found.
    const std::function<void()> steps[] = {
        [&] {
            if (const AppLocalizations *texts = parent ? AppLocalizations::maybeOf(parent) : nullptr) {
                messageText = texts->genericError();
                retryText = texts->retry();
            }
        },
        [&] {
            if (parent)
                direction = parent->layoutDirection();
        },
        [&] { themed = OvraTheme::isApplied(); },
        [&] {
            if (BuildErrorRetry *found = parent ? BuildErrorRetry::maybeOf(parent) : nullptr)
                retry = found;
        },
    };
    // If reading the layout direction throws, for example, the texts from the first step stay,
    // while direction, theme and retry keep their defaults: left to right, unthemed, no button.
    for (const auto &step : steps) {
        try {
            step();
        } catch (...) {
            retry = nullptr;
            break;
        }
    }

    setObjectName(QStringLiteral("build-error-fallback"));
    setLayoutDirection(direction);
    // Without the theme the colours come from the style's standard palette, with its Base colour
    // as the background.
    QPalette surface = themed ? palette() : QApplication::style()->standardPalette();
    surface.setColor(QPalette::Window, themed ? QColor(Qt::white) : surface.color(QPalette::Base));
    setPalette(surface);
    // A plain child widget does not paint its background by itself, so the Window colour set above
    // would not show.
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    QVBoxLayout *column = kit::addCentredColumn(outer, maxBlockWidth);
    QWidget *block = column->parentWidget();

    auto *label = new QLabel(block);
    label->setTextFormat(Qt::PlainText);
    label->setText(messageText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    if (themed)
        OvraType::bodyMedium().applyTo(label);
    column->addWidget(label);

    if (retry) {
        auto *button = new QPushButton(retryText, block);
        button->setObjectName(QStringLiteral("build-error-retry"));
        button->setProperty("buttonStyle", QStringLiteral("text"));
        // The retry rebuilds the views around this one, so it runs after the click is over.
        connect(button, &QPushButton::clicked, retry, [to = retry] {
            // Queued on the retry object itself, so a pending call is dropped if that object is
            // destroyed first.
            QMetaObject::invokeMethod(to, &BuildErrorRetry::retryRequested, Qt::QueuedConnection);
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    outer->addStretch();
}

void installBuildErrorFallback()
{
    fallbackInstalled = true;
}

QWidget *buildGuarded(QWidget *parent, const std::function<QWidget *()> &build)
{
    // Catches exceptions of every type. The fallback is built after the handler has ended, so an
    // exception from its own constructor would reach the caller.
    try {
        return build();
    } catch (...) {
        if (!fallbackInstalled)
            throw;
        // The error's text may carry user data; it is not logged.
        qWarning("building a view failed; showing the fallback");
    }
    return new BuildErrorFallback(parent);
}
