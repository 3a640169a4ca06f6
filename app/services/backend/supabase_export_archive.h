#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace account_export {

// One ZIP archive of an export with every entry stored (no compression), written as it grows:
// each entry goes out when it is added, its bytes are let go at once, and finish() writes the
// central directory. Nothing of the archive is held in memory but its directory, unless it is
// built in memory.
class ExportArchive
{
public:
    // modifiedAt: seconds since the epoch, the modification time of every entry. This form
    // builds the archive in memory; finish() answers it.
    explicit ExportArchive(qint64 modifiedAt);
    // Writes the archive into target (open for writing, not owned; it must outlive the archive).
    // finish() answers nothing then.
    ExportArchive(qint64 modifiedAt, QIODevice *target);
    ~ExportArchive();
    ExportArchive(const ExportArchive &) = delete;
    ExportArchive &operator=(const ExportArchive &) = delete;

    // Writes an entry; std::runtime_error when the name is refused (empty or already used), the
    // archive would outgrow the format (4 GiB) or writing fails.
    void add(const QString &name, QByteArray bytes);
    // The entry names in the order they were added.
    const QStringList &names() const { return entryNames; }
    // The bytes of the entries added so far.
    qint64 contentSize() const { return content; }

    // Writes the central directory and answers the archive built in memory (empty when it was
    // written to a device); may be called once. std::runtime_error when writing fails.
    QByteArray finish();

private:
    void write(const char *data, qint64 size);

    std::unique_ptr<QIODevice> ownTarget;
    QIODevice *target = nullptr;
    QByteArray directory; // central directory records, written by finish()
    QSet<QByteArray> usedNames;
    QStringList entryNames;
    qint64 content = 0;
    qint64 written = 0;
    quint16 dosTime = 0;
    quint16 dosDate = 0;
    bool finished = false;
};

} // namespace account_export
