#pragma once

#include "models/document.h"
#include "ui/kit/localized_view.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppController;
class DuplicateHint;
class FiledCardFlow;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
namespace kit {
class CrossFade;
class GrowFade;
} // namespace kit

// The card about a freshly filed document: where it went, its title, the duplicate question and
// the first deadline found in it ("filed-card").
class FiledCardView : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    // Closing the card dismisses the controller's filed card while it is still this document.
    FiledCardView(AppController &controller, OvraDocument document, QWidget *parent = nullptr);
    ~FiledCardView() override;

    void setCard(const OvraDocument &document, int readingCount);
    FiledCardFlow &flow() const { return *cardFlow; }
    // The entrance and exit ("filed-card-fade"), and the change between offer and result.
    kit::GrowFade *fade() const { return fader; }
    kit::CrossFade *bodies() const { return bodySwitch; }

    static constexpr int entranceMs = 240;
    static constexpr int exitMs = 180;
    static constexpr int crossFadeMs = 180;

signals:
    void openRequested(const OvraDocument &document);
    // Opens the document with its deadline sheet, where every suggestion is offered.
    void openSuggestionsRequested(const OvraDocument &document);
    void deadlinesRequested();
    void focusAddRequested();
    // The card begins to shrink away (its close, animated).
    void leaving();

protected:
    void retext() override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void offerUndo(const QString &quote);
    void focusDeadlinePart();

    AppController &controller;
    FiledCardFlow *cardFlow = nullptr;
    int othersReading = 0;
    bool resultLeft = false;

    QWidget *surface = nullptr;
    kit::GrowFade *fader = nullptr;
    kit::CrossFade *bodySwitch = nullptr;
    QWidget *offer = nullptr;
    QWidget *resultBody = nullptr;
    QLabel *heading = nullptr;
    QPushButton *title = nullptr;
    QToolButton *closeButton = nullptr;
    QVBoxLayout *hintSlot = nullptr;
    QPointer<DuplicateHint> hint;
    QWidget *deadlinePart = nullptr;
    QVBoxLayout *deadlineLayout = nullptr;
    QLabel *more = nullptr;
    QPushButton *moreSuggestions = nullptr;
    QLabel *resultText = nullptr;
    QToolButton *resultClose = nullptr;
    QPushButton *goToDeadlines = nullptr;
};
