#include "ui/platform/system_file_dialogs.h"

#include "ui/kit/await_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <QCoroSignal>

namespace {

// Lives in the waiting frame: resumes it once, whether the dialog finished or went away with its
// parent.
class DialogWaiter : public QObject
{
    Q_OBJECT
signals:
    void done(QStringList chosen);
};

} // namespace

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
    // Resumes when the dialog finishes or when it goes away with its parent.
    QCoro::Task<std::optional<int>> waiting = awaitDialog(dialog.data());
    const std::optional<int> result = co_await std::move(waiting);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

SystemOpenFileDialog::SystemOpenFileDialog(QWidget *parent) : parent(parent) {}

QCoro::Task<QStringList> SystemOpenFileDialog::chooseOpenPaths(QStringList extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    DialogWaiter waiter;
    QPointer<QFileDialog> dialog = new QFileDialog(parent.data());
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(u' ')));
    QFileDialog *raw = dialog.data();
    QObject::connect(raw, &QFileDialog::finished, &waiter, [&waiter, raw](int result) {
        const QStringList chosen = result == QDialog::Accepted ? raw->selectedFiles() : QStringList();
        raw->deleteLater();
        emit waiter.done(chosen);
    });
    QObject::connect(raw, &QObject::destroyed, &waiter, [&waiter] { emit waiter.done({}); },
                     Qt::QueuedConnection);
    dialog->open();
    const QStringList chosen = co_await qCoro(&waiter, &DialogWaiter::done);
    co_return chosen;
}

SaveFileDialog &systemSaveFileDialog()
{
    static SystemSaveFileDialog dialog;
    return dialog;
}

OpenFileDialog &systemOpenFileDialog()
{
    static SystemOpenFileDialog dialog;
    return dialog;
}

#include "system_file_dialogs.moc"
