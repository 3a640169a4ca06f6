/*
 * Declares a step that is drawn from a View and answers only through signals: the caller passes a
 * fresh View to render(), and the ticks, the submit and the way back are reported as signals. A
 * language change reaches the texts through retext().
 */
#pragma once

#include "ui/kit/localized_view.h"

#include <QString>
#include <QWidget>

#include <optional>

// Only pointers to these types are held here, so code that uses the boxes must include their
// headers itself.
class HealthConsentBox;
class QLabel;
class QScrollArea;
class QToolButton;
class TermsConsentBox;

namespace auth_ui {
class BusyButton;
}

// The consents: terms of use and health data, each ticked on its own; the main button checks
// both and points at the first one missing.
class AuthConsentStep : public LocalizedWidget<QWidget>
{
    Q_OBJECT
protected:
    void retext() override { retranslate(); }

public:
    enum class Missing { none, terms, health };

    explicit AuthConsentStep(QWidget *parent = nullptr);

    struct View
    {
        QString stepLabel;
        // A default View counts nothing as accepted, so a field left unset cannot pass for
        // consent.
        bool termsAccepted = false;
        bool healthAccepted = false;
        bool canAcceptTerms = false;
        bool busy = false;
        std::optional<QString> error;
    };
    void render(const View &view);
    Missing missing() const { return missingBox; }
    QScrollArea *scrollArea() const { return scroll; }

signals:
    void termsChanged(bool accepted);
    void healthChanged(bool accepted);
    void submitted();
    void backRequested();

private:
    void retranslate();
    void trySubmit();
    void pointAt(Missing missing, QWidget *box, const QString &id);

    QScrollArea *scroll = nullptr;
    QToolButton *back = nullptr;
    QLabel *step = nullptr;
    QLabel *title = nullptr;
    TermsConsentBox *terms = nullptr;
    HealthConsentBox *health = nullptr;
    QLabel *notice = nullptr;
    QLabel *error = nullptr;
    auth_ui::BusyButton *submit = nullptr;
    View current;
    Missing missingBox = Missing::none;
};
