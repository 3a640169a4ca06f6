#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>

class AppLocalizations;

// A plain information dialog ("information-dialog") with the body scrollable and one button
// "Understood" ("information-close"); title and body are read from the language in force, again
// when it changes.
using InformationText = std::function<QString(const AppLocalizations &)>;

// Opened through awaitDialog, which gives it the direction of its language.
class InformationDialog : public QDialog
{
public:
    InformationDialog(InformationText title, InformationText body, QWidget *parent);
};

QCoro::Task<void> showInformation(QWidget *context, InformationText title, InformationText body);
