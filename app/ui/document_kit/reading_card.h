/*
 * Declares a card that shows the reading steps and gets its texts through setCount.
 */
#pragma once

#include <QFrame>

class AppLocalizations;
class QLabel;

// The card while new documents are being read ("reading-card").
class ReadingCard : public QFrame
{
    Q_OBJECT
public:
    explicit ReadingCard(QWidget *parent = nullptr);
    void setCount(const AppLocalizations &l, int count);

private:
    QLabel *title = nullptr;
    QLabel *saved = nullptr;
    QLabel *reading = nullptr;
    QLabel *filing = nullptr;
    QLabel *body = nullptr;
    QLabel *more = nullptr;
    // Points to a ProgressRing held by its base type; setCount casts it back.
    QWidget *ring = nullptr;
};
