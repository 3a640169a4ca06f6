#pragma once

#include "ui/kit/surface.h"

#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

// One checkbox row: the box at the leading side, aligned with the top of its wrapping label;
// a click anywhere on the row toggles it. The checkbox carries the identifier.
class ConsentCheckbox : public QWidget
{
    Q_OBJECT
public:
    ConsentCheckbox(const QString &id, QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return box; }
    void setLabel(const QString &text);
    void setValue(bool value); // no signal
    bool value() const;
    // Without a change callback the row is disabled.
    void setChangeable(bool changeable);

signals:
    void toggled(bool value);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *box = nullptr;
    QLabel *text = nullptr;
};

// The white card that holds a consent; its content goes into body().
class ConsentCard : public Surface
{
    Q_OBJECT
public:
    explicit ConsentCard(QWidget *parent = nullptr);
    QWidget *body() const { return child(); }
};

// The terms of use: the tick, optionally the note for existing accounts, and the legal links.
class TermsConsentBox : public ConsentCard
{
    Q_OBJECT
public:
    TermsConsentBox(const QString &id, bool showExistingAccountNote, QWidget *parent = nullptr);

    ConsentCheckbox *checkbox() const { return row; }
    void refresh();

private:
    ConsentCheckbox *row = nullptr;
    QLabel *note = nullptr;
    bool showNote;
};

// The processing of health data and other specially protected information.
class HealthConsentBox : public ConsentCard
{
    Q_OBJECT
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
