/*
 * Declares a card for one document at a time, which setDocument can refill without building it
 * anew.
 */
#pragma once

#include "models/document.h"
#include "services/backend/backend_results.h"

#include <QFrame>

class AppLocalizations;
class QLabel;
class QPushButton;

// The card for a document the server could not read ("unreadable-card").
class UnreadableCard : public QFrame
{
    Q_OBJECT
public:
    explicit UnreadableCard(QWidget *parent = nullptr);
    // Keeps no reference to the document or the localizations; a later change shows only after
    // another call.
    void setDocument(const AppLocalizations &l, const OvraDocument &document, bool retryEnabled);

signals:
    void retryRequested();
    void closeRequested();

private:
    QLabel *title = nullptr;
    QLabel *body = nullptr;
    QPushButton *retry = nullptr;
    QWidget *closeButton = nullptr;
};
