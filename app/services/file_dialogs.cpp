#include "services/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

#include <memory>

QCoro::Task<std::optional<QString>> SystemSaveFileDialog::chooseSavePath(QString suggestedName,
                                                                         QString filter)
{
    return chooseSavePathIn(std::move(suggestedName), std::move(filter), std::nullopt);
}

QCoro::Task<std::optional<QString>> SystemSaveFileDialog::chooseSavePathIn(QString suggestedName,
                                                                           QString filter,
                                                                           std::optional<QString> folder)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent.data());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    const QString start = folder && QFileInfo(*folder).isDir()
        ? *folder
        : QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Only the bare name is suggested; it never chooses the folder.
    dialog->selectFile(QDir(start).filePath(QFileInfo(suggestedName).fileName()));
    // Resumes when the dialog finishes or when it goes away with its parent: either ends the
    // relay, whose end is awaited (the screens' dialog helper lives in a layer above).
    // The choice is taken when the dialog finishes, as it deletes itself once closed.
    auto *relay = new QObject;
    auto chosenFiles = std::make_shared<std::optional<QStringList>>();
    QFileDialog *shown = dialog.data();
    QObject::connect(shown, &QDialog::finished, relay, [relay, chosenFiles, shown](int code) {
        if (code == QDialog::Accepted)
            *chosenFiles = shown->selectedFiles();
        relay->deleteLater();
    });
    QObject::connect(shown, &QObject::destroyed, relay, [relay] { relay->deleteLater(); });
    dialog->open();
    co_await qCoro(relay, &QObject::destroyed);
    if (!*chosenFiles)
        co_return std::nullopt;
    const QStringList chosen = **chosenFiles;
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}
