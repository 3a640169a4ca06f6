#pragma once

#include "ui/auth/consent_card.h"
#include "ui/auth/consent_checkbox.h"
#include "ui/kit/localized_view.h"

#include <QString>
#include <QWidget>

class QLabel;

// The terms of use: the tick, optionally the note for existing accounts, and the legal links.
class TermsConsentBox : public LocalizedWidget<ConsentCard>
{
    Q_OBJECT
protected:
    void retext() override { refresh(); }

public:
    TermsConsentBox(const QString &id, bool showExistingAccountNote, QWidget *parent = nullptr);

    ConsentCheckbox *checkbox() const { return row; }
    void refresh();

private:
    ConsentCheckbox *row = nullptr;
    QLabel *note = nullptr;
    bool showNote;
};
