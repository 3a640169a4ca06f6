#pragma once

#include "ui/auth/consent_card.h"
#include "ui/auth/consent_checkbox.h"
#include "ui/kit/localized_view.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The processing of health data and other specially protected information.
class HealthConsentBox : public LocalizedWidget<ConsentCard>
{
    Q_OBJECT
protected:
    void retext() override { refresh(); }

public:
    explicit HealthConsentBox(QWidget *parent = nullptr);

    ConsentCheckbox *checkbox() const { return row; }
    void refresh();

private:
    QLabel *intro = nullptr;
    ConsentCheckbox *row = nullptr;
    QPushButton *more = nullptr;
};

// Opens a page of the product's web site; without a web site, or when it cannot be opened, the
// page's message bar says so.
void openWebsitePage(QWidget *context, const QString &path);
