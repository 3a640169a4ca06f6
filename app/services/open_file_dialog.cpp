/*
 * Opens a file dialog without blocking and suspends the coroutine until it ends, with both
 * possible endings, finished or destroyed, reported through one signal of a local DialogWaiter.
 */
#include "services/open_file_dialog.h"

#include <QCoroSignal>
#include <QFileDialog>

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
    // The extensions "jpg" and "png" give the filter "(*.jpg *.png)".
    dialog->setNameFilter(QStringLiteral("(%1)").arg(patterns.join(u' ')));
    QFileDialog *raw = dialog.data();
    QObject::connect(raw, &QFileDialog::finished, &waiter, [&waiter, raw](int result) {
        // The selection is read before the dialog is given up. deleteLater is needed because this
        // runs inside the dialog's own signal.
        const QStringList chosen = result == QDialog::Accepted ? raw->selectedFiles() : QStringList();
        raw->deleteLater();
        emit waiter.done(chosen);
    });
    // Queued, so the coroutine resumes from the event loop and not in the middle of the dialog's
    // destruction.
    QObject::connect(raw, &QObject::destroyed, &waiter, [&waiter] { emit waiter.done({}); },
                     Qt::QueuedConnection);
    dialog->open();
    const QStringList chosen = co_await qCoro(&waiter, &DialogWaiter::done);
    co_return chosen;
}

#include "open_file_dialog.moc"
