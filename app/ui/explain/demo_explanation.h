#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// The sample explanations of the sample workspace's documents, read from the asset
// "assets/demo/explanations.json": {"documents": {id: {"explanations": {language: explanation}}}}.
// The "documents" object is kept after the first good read; any fault drops it, so that the
// next look-up reads the asset again.
class DemoExplanations
{
public:
    // Reads the asset's bytes; none when it cannot be read.
    using Reader = std::function<std::optional<QByteArray>()>;

    static constexpr const char *assetPath = "assets/demo/explanations.json";

    explicit DemoExplanations(Reader reader);

    // A new copy of the explanation of a sample document in a language (a UI language code), or
    // none when there is none or the asset is unusable. Never throws.
    std::optional<nlohmann::json> explanation(const QString &documentId, const QString &language);
    bool holdsDocuments() const { return demoDocuments.has_value(); }

private:
    Reader reader;
    std::optional<nlohmann::json> demoDocuments;
};

// The application's sample explanations from its bundled assets.
std::optional<nlohmann::json> demoExplanation(const QString &documentId, const QString &language);
