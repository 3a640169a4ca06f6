/*
 * Adds profile photos and the export in parts to the code backend, with photos held in memory
 * under the user id that enter() resolves from the session. Each operation passes through enter()
 * first, so calls are recorded and steps can delay, fail or answer them before the photo table is
 * touched. The export generator enters once for each part, which lets a test break it off between
 * two parts.
 */
#include "support/fake_account_backend.h"

#include "services/backend/api_failure.h"

QCoro::Task<QByteArray> FakeAccountBackend::loadProfilePhoto(std::optional<QString> sessionToken)
{
    const Turn turn = co_await enter(makeCall(QStringLiteral("loadProfilePhoto"), sessionToken), true);
    if (turn.scripted())
        co_return turn.answer<QByteArray>();
    // Having no photo is a 404 here, while profilePhotoStamp() answers the same state with
    // nullopt.
    const auto found = photos.constFind(turn.userId);
    if (found == photos.constEnd())
        throw ApiFailure(QStringLiteral("generic_error"), 404);
    co_return found->bytes;
}

QCoro::Task<std::optional<QString>> FakeAccountBackend::profilePhotoStamp(std::optional<QString> sessionToken)
{
    const Turn turn = co_await enter(makeCall(QStringLiteral("profilePhotoStamp"), sessionToken), true);
    if (turn.scripted())
        co_return turn.answer<std::optional<QString>>();
    const auto found = photos.constFind(turn.userId);
    if (found == photos.constEnd())
        co_return std::nullopt;
    co_return found->stamp;
}

QCoro::Task<void> FakeAccountBackend::saveProfilePhoto(QByteArray jpegBytes,
                                                       std::optional<QString> sessionToken)
{
    const Turn turn = co_await enter(makeCall(QStringLiteral("saveProfilePhoto"), sessionToken), true);
    if (turn.scripted())
        co_return;
    // Each save replaces the photo and gives it a new stamp: the first ends in 09:00:01Z, the
    // second in 09:00:02Z, even for identical bytes.
    photos.insert(turn.userId,
                  Photo{jpegBytes,
                        QStringLiteral("2026-12-10T09:00:%1Z").arg(++stampCounter, 2, 10, QLatin1Char('0'))});
}

QCoro::Task<void> FakeAccountBackend::deleteProfilePhoto(std::optional<QString> sessionToken)
{
    const Turn turn = co_await enter(makeCall(QStringLiteral("deleteProfilePhoto"), sessionToken), true);
    if (turn.scripted())
        co_return;
    photos.remove(turn.userId);
}

QCoro::AsyncGenerator<ExportPart> FakeAccountBackend::exportAccountParts()
{
    // A copy, because the generator suspends inside the loop and a test may change exportParts
    // meanwhile.
    const QList<ExportPart> parts = exportParts;
    for (const ExportPart &part : parts) {
        // The turn is dropped, so a scripted answer cannot replace a part, but a scripted failure
        // ends the export before this part is counted.
        co_await enter(makeCall(QStringLiteral("exportPart"), std::nullopt, part.fileName), true);
        ++partsHandedOut;
        ExportPart copy = part;
        co_yield copy;
    }
}

QList<ExportPart> FakeAccountBackend::partsOf(int count)
{
    QList<ExportPart> parts;
    for (int i = 1; i <= count; ++i) {
        ExportPart part;
        part.partCount = count;
        part.bytes = QByteArray("PK\x03\x04 part ") + QByteArray::number(i);
        // Part 2 of 3 becomes "Vorlind-Export-Teil-2-von-3.zip"; a single part carries no numbers.
        part.fileName = count == 1 ? QStringLiteral("Vorlind-Export.zip")
                                   : QStringLiteral("Vorlind-Export-Teil-%1-von-%2.zip").arg(i).arg(count);
        parts.append(part);
    }
    return parts;
}

bool FakeAccountBackend::knowsOperation(const QString &operation) const
{
    // next() throws for a name that is not accepted here, so a new scriptable operation has to be
    // added.
    return FakeConsentCodeBackend::knowsOperation(operation) || operation == u"loadProfilePhoto"
           || operation == u"profilePhotoStamp" || operation == u"saveProfilePhoto"
           || operation == u"deleteProfilePhoto" || operation == u"exportPart";
}
