#pragma once

#include "services/backend/backend_results.h"
#include "services/settings/compiled_settings.h"
#include "ui/kit/localized_view.h"

#include <QAbstractButton>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class AccountRow;
class AppController;
class AppLocalizations;
class ElidedLine;
class ExportSaver;
class ProfileAvatar;
class ProgressRing;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The account screen: head with the profile picture, settings, data and privacy, help and
// legal, sign-out and deletion. In the sample workspace only the language, the legal notice and
// leaving the sample workspace.
class AccountScreen : public LocalizedView
{
    Q_OBJECT
public:
    explicit AccountScreen(AppController &app, QWidget *parent = nullptr);
    AccountScreen(AppController &app, BuildSettings settings, QWidget *parent);
    ~AccountScreen() override;

    // How the parted export is saved; the platform's save dialogs unless replaced.
    void setExportSaver(std::shared_ptr<ExportSaver> saver);

    QCoro::Task<void> exportAccount();
    QCoro::Task<void> deleteAccount();
    QCoro::Task<void> withdrawHealthConsent();
    // Shows text in the page's message bar while the screen exists.
    void message(const QString &text);
    // Stops a running parted export after the part being fetched or saved.
    void stopExport();

    bool busy() const { return actionRunning; }
    bool exporting() const { return exportProgress != nullptr; }

protected:
    void render() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Section;
    struct ExportProgress;

    void build();
    void refreshHead();
    void refreshExportProgress();
    void refreshDividers(Section &section);
    void rebuildHelpRows();
    void openPage(const QString &path);
    // errorMessage for an ApiFailure, the generic error for anything else.
    void reportFailure(const std::exception_ptr &error);
    QCoro::Task<void> changePhoto();
    QCoro::Task<void> deleteWithPassword();
    QCoro::Task<void> saveParts(std::shared_ptr<ExportProgress> progress);
    Section *makeSection(const QString &id, QVBoxLayout *column);
    void addRow(Section &section, QWidget *row);
    bool demo() const;
    bool codeBackend() const;

    AppController &app;
    BuildSettings settings;
    std::shared_ptr<ExportSaver> saver;
    bool actionRunning = false;
    bool removingPhoto = false;
    std::shared_ptr<ExportProgress> exportProgress;

    QWidget *column = nullptr;
    QVBoxLayout *columnLayout = nullptr;
    QAbstractButton *avatarButton = nullptr;
    ProfileAvatar *avatar = nullptr;
    ProfileAvatar *plainAvatar = nullptr;
    QWidget *badge = nullptr;
    QLabel *badgeCamera = nullptr;
    ProgressRing *badgeRing = nullptr;
    ElidedLine *headTitle = nullptr;
    std::vector<std::unique_ptr<Section>> sections;
    Section *settingsSection = nullptr;
    Section *privacySection = nullptr;
    Section *helpSection = nullptr;
    Section *sessionSection = nullptr;
    Section *deleteSection = nullptr;
    QWidget *helpBlock = nullptr;
    QWidget *deleteBlock = nullptr;
    AccountRow *languageRow = nullptr;
    AccountRow *exportRow = nullptr;
    QWidget *exportStrip = nullptr;
    QLabel *exportText = nullptr;
    QProgressBar *exportBar = nullptr;
    QPushButton *exportStopButton = nullptr;
    QWidget *aiTile = nullptr;
    AccountRow *withdrawRow = nullptr;
    AccountRow *legalRow = nullptr;
    AccountRow *signOutRow = nullptr;
    AccountRow *deleteRow = nullptr;
    QList<AccountRow *> helpRows;
    QStringList helpIds;
};
