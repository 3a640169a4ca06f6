#pragma once

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// Offers a retry to the build-error fallbacks below a widget (the root view installs one).
class BuildErrorRetry : public QObject
{
    Q_OBJECT
public:
    // Attaches a retry to widget, replacing one attached before.
    static BuildErrorRetry *install(QWidget *widget, std::function<void()> onRetry);
    // The retry attached to widget or to the nearest widget above it; nullptr when there is none.
    static BuildErrorRetry *maybeOf(const QWidget *widget);

    const std::function<void()> &onRetry() const { return retry; }
    void setOnRetry(std::function<void()> onRetry) { retry = std::move(onRetry); }

private:
    explicit BuildErrorRetry(QWidget *widget) : QObject(widget) {}
    std::function<void()> retry;
};

// Shown in place of a view whose building failed. It relies on nothing it cannot read: it
// starts from German texts and no retry and takes from its surroundings (parent chain) what it
// can — the texts of the localisation scope, the layout direction, the theme and a retry.
class BuildErrorFallback : public QWidget
{
    Q_OBJECT
public:
    static inline const QString defaultMessage =
        QStringLiteral("Das hat nicht geklappt. Versuche es bitte erneut.");
    static inline const QString defaultRetryLabel = QStringLiteral("Erneut versuchen");
    static constexpr int maxBlockWidth = 320;

    explicit BuildErrorFallback(QWidget *parent);

    QString message() const { return messageText; }
    QString retryLabel() const { return retryText; }
    bool offersRetry() const { return bool(retry); }

private:
    QString messageText = defaultMessage;
    QString retryText = defaultRetryLabel;
    std::function<void()> retry;
};

// Makes building through buildGuarded show BuildErrorFallback in place of a view whose build
// throws. Stays in force for the whole run.
void installBuildErrorFallback();

// Builds a view for parent. When build throws and the fallback is installed, the fallback (a
// child of parent) takes the view's place; otherwise the exception passes on.
QWidget *buildGuarded(QWidget *parent, const std::function<QWidget *()> &build);
