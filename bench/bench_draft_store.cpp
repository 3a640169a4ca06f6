// Saving and reading back a 15 MiB draft against the work it cannot avoid: one AES-256-GCM
// encryption and one decryption, one durable write of the file and one read of it. Also the
// memory each step takes: the peak of the resident set during the save and during the listing
// over the resident set before it (the peak reset first), the file held plus the save's growth
// against four times the file size, and the listing's growth against the same. Exits with 1 when
// a figure is over its limit.

#include "support/stand_in/await.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/secure_random.h"
#include "platform/secure_store/memory_secure_store.h"
#include "services/drafts/draft_file_lock.h"
#include "services/drafts/platform_draft_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

using platform::crypto::AesGcm;

namespace {

// A benchmark on a busy machine may take longer than a test may wait.
template<typename T>
T await(QCoro::Task<T> task)
{
    return stand_in::await(std::move(task), std::chrono::minutes(2));
}

constexpr qsizetype fileBytes = 15 * 1024 * 1024;
constexpr int rounds = 21;

// A field of /proc/self/status in MiB (Linux), or -1.
double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// What one step takes: the peak of the resident set while it runs over the resident set before
// it. The peak is reset to the present first (Linux: /proc/self/clear_refs), so an earlier,
// larger step does not hide this one.
class StepMemory
{
public:
    StepMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        resetOk = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        before = statusMiB("VmRSS:");
    }
    // Growth in MiB; -1 when it cannot be measured.
    double growth() const
    {
        const double peak = statusMiB("VmHWM:");
        return resetOk && before >= 0 && peak >= 0 ? std::max(0.0, peak - before) : -1;
    }

private:
    bool resetOk = false;
    double before = -1;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir base;
    auto keys = std::make_shared<platform::MemorySecureStore>();
    PlatformDraftStore store([path = base.path()] { return path; }, keys);
    const QString owner = QStringLiteral("bench-owner");

    const QByteArray bytes = platform::crypto::secureRandomBytes(fileBytes);
    const CapturedFile file(bytes, QStringLiteral("bench.pdf"), QStringLiteral("application/pdf"));

    // Warm up threads, the key and the library with a small draft.
    await(store.save(owner, CapturedFile("warm", "warm.pdf", "application/pdf")));
    await(store.clear(owner));
    await(store.save(owner, CapturedFile("warm", "warm.pdf", "application/pdf")));
    await(store.list(owner));

    // Each step's own growth: the save, then the listing that reads the draft back.
    double saveGrowth = -1, listGrowth = -1;
    LocalDraft saved;
    {
        const StepMemory step;
        saved = await(store.save(owner, file));
        saveGrowth = step.growth();
    }
    {
        const StepMemory step;
        const QList<LocalDraft> listed = await(store.list(owner));
        listGrowth = step.growth();
        if (listed.size() != 2 || listed[0].file.bytes() != bytes) {
            std::fprintf(stderr, "read back the wrong bytes\n");
            return 1;
        }
    }
    await(store.remove(owner, saved.id));

    const QByteArray key = AesGcm::generateKey();
    const QByteArray aad = "ovra/offline-drafts/v1/bench/0123456789abcdef0123456789abcdef";
    std::vector<double> cryptoMs, writeMs, readMs, saveMs, storeMs;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;

        timer.start();
        const QByteArray nonce = platform::crypto::secureRandomBytes(AesGcm::nonceBytes);
        const QByteArray sealed = AesGcm::seal(key, nonce, aad, bytes);
        const std::optional<QByteArray> opened = AesGcm::open(key, nonce, aad, sealed);
        cryptoMs.push_back(timer.nsecsElapsed() / 1e6);
        if (!opened || opened->size() != bytes.size())
            return 1;

        // One durable write of a file of the draft's size: written, synced, renamed into place
        // and the rename synced, as a draft is.
        const QString path = base.filePath(QStringLiteral("plain-write"));
        timer.start();
        {
            QFile out(path + ".tmp");
            if (!out.open(QIODevice::WriteOnly))
                return 1;
            out.write(nonce);
            out.write(sealed);
            syncFileToDisk(out);
        }
        if (!QFile::rename(path + ".tmp", path))
            return 1;
        syncFolderToDisk(base.path());
        writeMs.push_back(timer.nsecsElapsed() / 1e6);
        timer.start();
        {
            QFile in(path);
            if (!in.open(QIODevice::ReadOnly) || in.readAll().size() != nonce.size() + sealed.size())
                return 1;
        }
        readMs.push_back(timer.nsecsElapsed() / 1e6);
        QFile::remove(path);

        timer.start();
        const LocalDraft draft = await(store.save(owner, file));
        saveMs.push_back(timer.nsecsElapsed() / 1e6);
        const QList<LocalDraft> listed = await(store.list(owner));
        storeMs.push_back(timer.nsecsElapsed() / 1e6);
        if (listed.size() != 2)
            return 1;
        await(store.remove(owner, draft.id));
    }
    await(store.clear(owner));

    const double crypto = median(cryptoMs), write = median(writeMs), read = median(readMs);
    const double saveAndRead = median(storeMs);
    const double budget = crypto + write + read;
    const double fileMiB = double(fileBytes) / (1024.0 * 1024.0);
    const double peak = fileMiB + saveGrowth;
    constexpr double ratioLimit = 1.25;
    const bool fast = saveAndRead <= ratioLimit * budget;
    const bool measured = saveGrowth >= 0 && listGrowth >= 0;
    const bool small = measured && peak <= 4 * fileMiB && listGrowth <= 4 * fileMiB;
    std::printf("draft of %.0f MiB, median of %d rounds\n", fileMiB, rounds);
    std::printf("  AES-256-GCM encrypt + decrypt once:  %8.2f ms\n", crypto);
    std::printf("  writing the file once (durably):     %8.2f ms\n", write);
    std::printf("  reading the file once:               %8.2f ms\n", read);
    std::printf("  store save + list:                   %8.2f ms   (save alone %.2f ms)\n", saveAndRead,
                median(saveMs));
    std::printf("  bare work crypto + write + read:     %8.2f ms   ratio %.2f (at most %.2f allowed)\n",
                budget, saveAndRead / budget, ratioLimit);
    std::printf("memory of each step (peak of the resident set over the set before it), input file of %.0f MiB "
                "already held\n",
                fileMiB);
    if (!measured)
        std::printf("  cannot be measured here (no /proc/self/clear_refs): NOT JUDGED\n");
    std::printf("  growth during save:                  %8.2f MiB\n", saveGrowth);
    std::printf("  input plus growth during save:       %8.2f MiB   limit 4 x file = %.0f MiB\n", peak,
                4 * fileMiB);
    std::printf("  growth during read-back (list):      %8.2f MiB   limit 4 x file = %.0f MiB\n", listGrowth,
                4 * fileMiB);
    std::printf("%s\n", fast && small ? "within bounds" : "OUT OF BOUNDS");
    return fast && small ? 0 : 1;
}
