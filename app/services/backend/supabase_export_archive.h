#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

struct zip;

namespace account_export {

// One ZIP archive of an export, built in memory with every entry stored (no compression). The
// archive keeps the bytes of its entries until finish(), which copies each into the archive and
// lets go of it at once, so encoding needs little more than the entries themselves.
class ExportArchive
{
public:
    // modifiedAt: seconds since the epoch, the modification time of every entry.
    explicit ExportArchive(qint64 modifiedAt);
    ~ExportArchive();
    ExportArchive(const ExportArchive &) = delete;
    ExportArchive &operator=(const ExportArchive &) = delete;

    // Adds an entry; std::runtime_error when the name is refused (empty or already used).
    void add(const QString &name, QByteArray bytes);
    // The entry names in the order they were added.
    const QStringList &names() const { return entryNames; }
    // The bytes of the entries added so far.
    qint64 contentSize() const { return content; }

    // The encoded archive; may be called once. std::runtime_error when libzip fails.
    QByteArray finish();

    struct Output;

private:
    std::unique_ptr<Output> output;
    zip *archive = nullptr;
    QStringList entryNames;
    qint64 content = 0;
    qint64 modifiedAt;
};

} // namespace account_export
