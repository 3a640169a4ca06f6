#pragma once

#include "ui/kit/localized_view.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class AppController;
class QComboBox;
class QLabel;

// One interface language: its code and its name in itself.
struct LanguageChoice
{
    QString code;
    QString name;
};

// The eleven interface languages in the order the lists show them.
const QList<LanguageChoice> &languageChoices();
// The controller's language as one of those codes (deprecated codes replaced).
QString currentLanguageCode(const AppController &controller);
// Whether the language is written right to left.
bool isRightToLeftLanguage(const QString &code);

// The drop-down field of the onboarding and sign-in screens ("language-picker"): the label
// "Language" with the language icon, the eleven languages; a choice goes to the controller.
class LanguagePicker : public LocalizedWidget<QWidget>
{
    Q_OBJECT
public:
    // The data role under which each item carries its identifier ("language-de").
    static constexpr int identifierRole = Qt::UserRole + 1;

    explicit LanguagePicker(AppController &controller, QWidget *parent = nullptr);

    QComboBox *field() const { return combo; }

protected:
    void retext() override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();
    void choose(int index);

    AppController &controller;
    QLabel *caption = nullptr;
    QComboBox *combo = nullptr;
};

// The language sheet of the account screen ("language-sheet"): one row per language
// ("language-<code>"), the current one selected and ticked; a tap chooses and closes.
QCoro::Task<void> showLanguageSheet(QWidget *context, AppController &controller);
