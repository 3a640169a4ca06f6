// l10ngen MESSAGES_JSON CATALOG_DIR OUTPUT_DIR
//
// Checks the catalogue and writes the AppLocalizations sources into OUTPUT_DIR. Any problem
// fails with exit code 1 and one line per problem naming the language and the key.
#include "catalogue.h"
#include "emit.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

// Files whose content did not change keep their time stamp, so nothing recompiles needlessly.
bool writeIfChanged(const std::filesystem::path &path, const std::string &content)
{
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == content)
                return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return bool(out.flush());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: l10ngen MESSAGES_JSON CATALOG_DIR OUTPUT_DIR\n";
        return 2;
    }
    l10ngen::Diagnostics diag;
    const l10ngen::Catalogue cat = l10ngen::loadCatalogue(argv[1], argv[2], diag);
    for (const std::string &w : diag.warnings)
        std::cout << "l10ngen: warning: " << w << "\n";
    for (const std::string &e : diag.errors)
        std::cerr << "l10ngen: error: " << e << "\n";
    if (!diag.errors.empty()) {
        std::cerr << "l10ngen: " << diag.errors.size() << " problem" << (diag.errors.size() == 1 ? "" : "s")
                  << " in the catalogue; nothing written\n";
        return 1;
    }

    const std::filesystem::path outDir(argv[3]);
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    for (const l10ngen::OutputFile &file : l10ngen::emitSources(cat)) {
        std::string content = file.content;
        for (std::size_t at; (at = content.find("\n\n\n")) != std::string::npos;)
            content.erase(at, 1);
        if (!writeIfChanged(outDir / file.name, content)) {
            std::cerr << "l10ngen: error: cannot write " << (outDir / file.name).string() << "\n";
            return 2;
        }
    }
    return 0;
}
