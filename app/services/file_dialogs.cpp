#include "services/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

QCoro::Task<std::optional<QString>> SystemSaveFileDialog::chooseSavePath(QString suggestedName,
                                                                         QString filter)
{
    QPointer<QFileDialog> dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Only the bare name is suggested; it never chooses the folder.
    dialog->selectFile(QDir(documents).filePath(QFileInfo(suggestedName).fileName()));
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QFileDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}
