// Exporting a generated account of 100 MiB of originals in parts (and as one archive), against
// `zip -0` storing the same files, with time and peak memory of both. The export's peak above
// its starting point should stay under the part bound plus the largest file.

#include "support/stand_in/await.h"
#include "services/backend/supabase_export.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

using nlohmann::json;

namespace {

// A benchmark on a busy machine may take longer than a test may wait.
template<typename T>
T await(QCoro::Task<T> task)
{
    return stand_in::await(std::move(task), std::chrono::minutes(2));
}

constexpr int documentCount = 25;
constexpr qsizetype fileBytes = 4 * 1024 * 1024; // 25 × 4 MiB = 100 MiB

// The content every generated file starts from; each download copies it, as a download brings
// fresh bytes, and stamps its index in front.
const QByteArray &fileTemplate()
{
    static const QByteArray bytes = [] {
        QByteArray b(fileBytes, Qt::Uninitialized);
        quint32 state = 0x9e3779b9u;
        auto *words = reinterpret_cast<quint32 *>(b.data());
        for (qsizetype i = 0; i < fileBytes / 4; ++i) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            words[i] = state;
        }
        return b;
    }();
    return bytes;
}

QByteArray generatedFile(int index)
{
    QByteArray bytes(fileTemplate().constData(), fileTemplate().size()); // a copy of its own
    std::memcpy(bytes.data(), &index, sizeof index);
    return bytes;
}

QString documentId(int index)
{
    return QStringLiteral("doc-%1").arg(index, 3, 10, QLatin1Char('0'));
}

// The account served from memory: each file is made when it is asked for, as a download would
// bring it, so that everything the process holds during the export is the export's.
class GeneratedAccount : public account_export::ExportSource
{
public:
    QString userId() const override { return QStringLiteral("bench-user"); }
    std::optional<QString> email() const override { return QStringLiteral("bench@example.org"); }
    QCoro::Task<json> readPage(QString table, QString, QString, qint64 offset, qint64) override
    {
        json rows = json::array();
        if (table == QLatin1String("documents") && offset == 0) {
            for (int i = documentCount - 1; i >= 0; --i)
                rows.push_back(json{{"id", documentId(i).toStdString()},
                                    {"title", "Brief"},
                                    {"status", "ready"},
                                    {"original_name", "Brief.pdf"},
                                    {"original_mime", nullptr},
                                    {"size_bytes", fileBytes}});
        }
        co_return rows;
    }
    QCoro::Task<std::optional<QByteArray>> download(QString bucket, QString path, qint64) override
    {
        if (bucket != QLatin1String("documents"))
            co_return std::nullopt;
        const int index = path.section(QLatin1Char('/'), 1, 1).mid(4).toInt();
        co_return generatedFile(index);
    }
    void checkSession() override {}
    qint64 now() const override { return 1'765'000'000; }
};

// A field of /proc/<pid>/status in KiB (Linux): "VmRSS:" the resident set now, "VmHWM:" its
// high-water mark.
qint64 statusField(const char *field, const QString &pid = QStringLiteral("self"))
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Starts a new high-water mark of the resident set; false when the kernel refuses.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double mib(qint64 kib)
{
    return double(kib) / 1024.0;
}

struct Run
{
    double ms = 0;
    double writeMs = 0; // of ms, writing the archives to disk
    double peakAboveStartMiB = 0;
    qint64 bytesWritten = 0;
    int parts = 0;
};

QCoro::Task<Run> exportInParts(QString folder)
{
    Run run;
    auto source = std::make_shared<GeneratedAccount>();
    // The parts are written where they are saved, so saving one is a rename, as it is when the
    // chosen folder is on the file system of the program's cache.
    QCoro::AsyncGenerator<ExportPart> stream =
        account_export::exportParts(source, account_export::partBound, folder);
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        QElapsedTimer timer;
        timer.start();
        const QString target = folder + QLatin1Char('/') + (*it).fileName;
        if (!(*it).file || !(*it).file->moveTo(target))
            throw std::runtime_error("cannot save a part");
        run.writeMs += double(timer.nsecsElapsed()) / 1e6;
        run.bytesWritten += QFileInfo(target).size();
        ++run.parts;
    }
    co_return run;
}

QCoro::Task<Run> exportSingle(QString folder)
{
    Run run;
    auto source = std::make_shared<GeneratedAccount>();
    const QByteArray archive = co_await account_export::exportSingleArchive(source);
    QElapsedTimer timer;
    timer.start();
    QFile out(folder + QStringLiteral("/Vorlind-Export.zip"));
    if (!out.open(QIODevice::WriteOnly) || out.write(archive) != archive.size())
        throw std::runtime_error("cannot write the archive");
    out.close();
    run.writeMs = double(timer.nsecsElapsed()) / 1e6;
    run.bytesWritten = archive.size();
    run.parts = 1;
    co_return run;
}

template<typename Body>
Run measured(bool canReset, Body body)
{
    const qint64 start = statusField("VmRSS:");
    if (canReset)
        resetPeak();
    QElapsedTimer timer;
    timer.start();
    Run run = body();
    run.ms = double(timer.nsecsElapsed()) / 1e6;
    run.peakAboveStartMiB = mib(statusField("VmHWM:") - start);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Outlives main: the export's lock beside its parts is let go as the process ends.
    static QTemporaryDir base;
    const QString partsDir = base.path() + QStringLiteral("/parts");
    const QString singleDir = base.path() + QStringLiteral("/single");
    const QString filesDir = base.path() + QStringLiteral("/files");
    QDir().mkpath(partsDir);
    QDir().mkpath(singleDir);
    QDir().mkpath(filesDir + QStringLiteral("/originals"));

    const bool canReset = resetPeak();
    std::printf("account: %d originals of %.1f MiB (%.1f MiB), part bound %.1f MiB\n", documentCount,
                mib(fileBytes / 1024), mib(qint64(documentCount) * fileBytes / 1024),
                double(account_export::partBound) / 1048576.0);
    if (!canReset)
        std::printf("note: /proc/self/clear_refs refused; peaks count from the program start\n");

    // The parted export first, before any other large buffer raises the high-water mark.
    fileTemplate();
    const Run parts = measured(canReset, [&] { return await(exportInParts(partsDir)); });
    const Run single = measured(canReset, [&] { return await(exportSingle(singleDir)); });

    // The floor of any in-memory archive: each file copied into fresh memory (the download) and
    // once more into the archive. Page faults on fresh memory dominate on some machines.
    double floorMs = 0;
    {
        QElapsedTimer timer;
        timer.start();
        QByteArray archive(qsizetype(documentCount) * fileBytes, Qt::Uninitialized);
        for (int i = 0; i < documentCount; ++i) {
            const QByteArray file = generatedFile(i);
            std::memcpy(archive.data() + qsizetype(i) * fileBytes, file.constData(), size_t(fileBytes));
        }
        floorMs = double(timer.nsecsElapsed()) / 1e6;
    }

    // The reference: the same files on disk, stored by zip -0.
    QStringList names;
    for (int i = 0; i < documentCount; ++i) {
        const QString name = QStringLiteral("originals/%1.pdf").arg(documentId(i));
        QFile file(filesDir + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(generatedFile(i)) != fileBytes)
            return 1;
        names.append(name);
    }
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("zip"));
    double zipMs = -1;
    double zipPeakMiB = -1;
    qint64 zipBytes = -1;
    if (!zip.isEmpty()) {
        QList<QByteArray> args{zip.toLocal8Bit(), "-0", "-q", "-X",
                               (base.path() + QStringLiteral("/reference.zip")).toLocal8Bit()};
        for (const QString &name : names)
            args.append(name.toLocal8Bit());
        std::vector<char *> argv2;
        for (QByteArray &arg : args)
            argv2.push_back(arg.data());
        argv2.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, filesDir.toLocal8Bit().constData());
        QElapsedTimer timer;
        timer.start();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv2[0], &actions, nullptr, argv2.data(), environ) == 0) {
            // The child's own high-water mark, read while it runs: its rusage would also count
            // this program's resident set, which the kernel carries over the exec.
            int status = 0;
            qint64 peakKiB = 0;
            const QString child = QString::number(pid);
            for (;;) {
                peakKiB = std::max(peakKiB, statusField("VmHWM:", child));
                if (waitpid(pid, &status, WNOHANG) == pid)
                    break;
                usleep(500);
            }
            zipMs = double(timer.nsecsElapsed()) / 1e6;
            zipPeakMiB = mib(peakKiB);
            zipBytes = QFileInfo(base.path() + QStringLiteral("/reference.zip")).size();
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    std::printf("%-24s %9s %14s %12s %10s\n", "", "time ms", "of it saving", "archive MiB", "peak MiB");
    std::printf("%-24s %9.1f %14.1f %12.1f %10.1f  (above start; %d parts)\n", "export in parts", parts.ms,
                parts.writeMs, double(parts.bytesWritten) / 1048576.0, parts.peakAboveStartMiB, parts.parts);
    std::printf("%-24s %9.1f %14.1f %12.1f %10.1f  (above start)\n", "export as one archive", single.ms,
                single.writeMs, double(single.bytesWritten) / 1048576.0, single.peakAboveStartMiB);
    if (zipMs >= 0)
        std::printf("%-24s %9.1f %14s %12.1f %10.1f  (whole process)\n", "zip -0, same files", zipMs, "-",
                    double(zipBytes) / 1048576.0, zipPeakMiB);
    else
        std::printf("%-28s  not run: no zip program found\n", "zip -0, same files");
    std::printf("%-24s %9.1f  (two copies into fresh memory, no archive)\n", "floor", floorMs);
    // What the parted export is judged by: its time against zip -0 of the same files, and its
    // memory against one part.
    const double partMiB = double(account_export::partBound) / 1048576.0;
    bool over = parts.peakAboveStartMiB > partMiB;
    std::printf("peak of the parted export %.1f MiB, bound one part = %.1f MiB: %s\n",
                parts.peakAboveStartMiB, partMiB, parts.peakAboveStartMiB > partMiB ? "OVER" : "within");
    if (zipMs > 0) {
        const double ratio = parts.ms / zipMs;
        over = over || ratio > 1.0;
        std::printf("export in parts / zip -0: ratio %.2f (at most 1.0): %s\n", ratio,
                    ratio > 1.0 ? "OVER" : "within");
    }
    return over ? 1 : 0;
}
