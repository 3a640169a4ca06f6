#pragma once

#include "services/backend/turnstile.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <utility>

// Lies around the application's content and keeps one invisible captcha view per pending job
// above it.
class TurnstileHost : public QWidget
{
    Q_OBJECT
public:
    // child: the content; none puts an empty element of zero size in its place.
    explicit TurnstileHost(QWidget *child = nullptr, QWidget *parent = nullptr);

    int viewCount() const { return views.size(); }

private:
    void rebuild();

    QWidget *content;
    QList<std::pair<QPointer<CaptchaJob>, QPointer<QWidget>>> views;
};
