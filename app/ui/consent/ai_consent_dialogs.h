#pragma once

#include <QCoroTask>
#include <QWidget>

class AppController;

// Shows the consent dialog over context's window; true only when the person agreed.
QCoro::Task<bool> askAiConsent(QWidget *context);

// Shows the full text in the app's sheet; completes when it closes.
QCoro::Task<void> showAiConsentLong(QWidget *context);

// ensureAiConsent for a screen: its dialog, its message bar, its language.
QCoro::Task<bool> ensureAiConsent(QWidget *context, AppController &app);
