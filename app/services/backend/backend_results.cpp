/*
 * Carries the search mark, picks a side of a duplicate pair and manages an export file on disk. An
 * ExportPartFile owns the file at its path until moveTo succeeds; the moved flag then keeps the
 * destructor from deleting anything at the old path.
 */
#include "services/backend/backend_results.h"

#include "models/errors.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

void markIncompleteSearchPage(DocumentList &documents)
{
    documents.incompleteSearch = true;
}

bool isIncompleteSearchPage(const DocumentList &documents)
{
    return documents.incompleteSearch;
}

DuplicateSide DuplicatePair::other(const QString &shownId) const
{
    if (shownId == duplicate.id)
        return original;
    if (shownId == original.id)
        return duplicate;
    throw ArgumentError(QStringLiteral("shownId"), QStringLiteral("gehört nicht zum Paar"));
}

bool DuplicatePair::contains(const QString &id) const
{
    return duplicate.id == id || original.id == id;
}

ExportPartFile::~ExportPartFile()
{
    if (!moved)
        QFile::remove(filePath);
}

qint64 ExportPartFile::size() const
{
    return QFile(filePath).size();
}

QByteArray ExportPartFile::readAll() const
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool ExportPartFile::moveTo(const QString &target, QString *error)
{
    // A rename replaces the target at once; QFile::rename would refuse an existing one.
    const QByteArray from = QFile::encodeName(filePath);
    const QByteArray to = QFile::encodeName(target);
    if (std::rename(from.constData(), to.constData()) == 0) {
        moved = true;
        return true;
    }
    // EXDEV means that source and target lie on different file systems, which rename cannot
    // bridge. Any other error is final and skips the copy.
    if (errno != EXDEV) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QFile in(filePath);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = in.isOpen() ? out.errorString() : in.errorString();
        return false;
    }
    QByteArray chunk(1 << 20, Qt::Uninitialized); // one buffer for the whole copy
    // A file of 2.5 MiB takes reads of 1, 1 and 0.5 MiB; the next one returns 0 and ends the loop.
    for (;;) {
        const qint64 n = in.read(chunk.data(), chunk.size());
        if (n < 0 || (n > 0 && out.write(chunk.constData(), n) != n)) {
            if (error)
                *error = n < 0 ? in.errorString() : out.errorString();
            // Drops the temporary file, so a target that already exists keeps its content.
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
    }
    if (!out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // The source goes only after commit has put the target in place; a failure before that leaves
    // it for another try.
    in.close();
    QFile::remove(filePath);
    moved = true;
    return true;
}
