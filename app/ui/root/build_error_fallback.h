#pragma once

#include "ui/root/build_error_retry.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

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
    QPointer<BuildErrorRetry> retry;
};

// Makes building through buildGuarded show BuildErrorFallback in place of a view whose build
// throws. Stays in force for the whole run.
void installBuildErrorFallback();

// Builds a view for parent. When build throws and the fallback is installed, the fallback (a
// child of parent) takes the view's place; otherwise the exception passes on.
QWidget *buildGuarded(QWidget *parent, const std::function<QWidget *()> &build);
