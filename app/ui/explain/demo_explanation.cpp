/*
 * Looks up a sample explanation by document id and then language in a JSON asset that is parsed on
 * demand. The parsed documents stay in the object between calls, and one shared instance serves
 * the free function. Absent entries and faults both come back as none, but only a fault, raised
 * internally as an exception, discards the kept data.
 */
#include "ui/explain/demo_explanation.h"

#include <QFile>

#include <stdexcept>

namespace {

// A member that must be an object when present: none when absent.
const nlohmann::json *objectMember(const nlohmann::json &object, const std::string &key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return nullptr;
    // A wrong type throws instead of counting as absent, so explanation() drops its data.
    if (!found->is_object())
        throw std::runtime_error("not an object");
    return &*found;
}

std::optional<QByteArray> readBundledAsset()
{
    QFile file(QStringLiteral(":/") + QString::fromLatin1(DemoExplanations::assetPath));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

DemoExplanations::DemoExplanations(Reader reader) : reader(std::move(reader)) {}

std::optional<nlohmann::json> DemoExplanations::explanation(const QString &documentId,
                                                            const QString &language)
{
    try {
        if (!demoDocuments) {
            const std::optional<QByteArray> bytes = reader ? reader() : std::nullopt;
            if (!bytes)
                throw std::runtime_error("asset missing");
            const nlohmann::json root = nlohmann::json::parse(bytes->constBegin(), bytes->constEnd());
            if (!root.is_object())
                throw std::runtime_error("not an object");
            const auto documents = root.find("documents");
            if (documents == root.end() || !documents->is_object())
                throw std::runtime_error("no documents");
            // Stored only after the checks above, so a bad asset never gets kept.
            demoDocuments = *documents;
        }
        const nlohmann::json *entry = objectMember(*demoDocuments, documentId.toStdString());
        if (!entry)
            return std::nullopt;
        const nlohmann::json *explanations = objectMember(*entry, "explanations");
        if (!explanations)
            return std::nullopt;
        const nlohmann::json *result = objectMember(*explanations, language.toStdString());
        if (!result)
            return std::nullopt;
        // A copy, because result points into demoDocuments, which a later fault resets.
        // Parentheses matter: braces could wrap the object in an array.
        return nlohmann::json(*result);
    } catch (const std::exception &) {
        demoDocuments.reset();
        return std::nullopt;
    }
}

std::optional<nlohmann::json> demoExplanation(const QString &documentId, const QString &language)
{
    // Built at the first call and kept, so later look-ups reuse the parsed asset.
    static DemoExplanations bundled(&readBundledAsset);
    return bundled.explanation(documentId, language);
}
