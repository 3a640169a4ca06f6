#pragma once

#include "platform/diagnostics/throw_site.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

// Captcha tokens for code requests. The token comes from the captcha service's page in a web
// view (ui/platform/turnstile_host.h keeps one per pending job); this build has no web view, so
// every request fails at once and the caller goes on without a token.

// Why a token request failed.
class CaptchaError : public std::runtime_error, public ThrowSite
{
public:
    using std::runtime_error::runtime_error;
};

// One pending token request. Completed at most once, with a token or an error.
class CaptchaJob : public QObject
{
    Q_OBJECT
public:
    CaptchaJob(QString siteKey, QString baseUrl) : siteKey(std::move(siteKey)), baseUrl(std::move(baseUrl)) {}

    const QString siteKey;
    const QString baseUrl;

    bool isCompleted() const { return completed; }
    // Later attempts after the first completion are ignored.
    void succeed(const QString &token);
    void fail(const QString &error);

    std::optional<QString> token;
    std::optional<QString> error;

Q_SIGNALS:
    void finished();

private:
    bool completed = false;
};

// The process-wide list of pending jobs; every change publishes a new list.
class CaptchaQueue : public QObject
{
    Q_OBJECT
public:
    static CaptchaQueue &instance();
    const QList<QPointer<CaptchaJob>> &jobs() const { return pending; }
    void publish(QList<QPointer<CaptchaJob>> jobs);

Q_SIGNALS:
    void changed();

private:
    QList<QPointer<CaptchaJob>> pending;
};

// Asks for a captcha token and waits for it at most timeout. Throws CaptchaError (the view's
// error or "timeout").
QCoro::Task<QString> turnstileToken(std::optional<QString> siteKey = std::nullopt,
                                    std::optional<QString> baseUrl = std::nullopt,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(20));
