#pragma once

#include "catalogue.h"

#include <string>
#include <vector>

namespace l10ngen {

struct OutputFile
{
    std::string name; // relative to the output folder
    std::string content;
};

// The generated header, the frame source and one header and source per language.
std::vector<OutputFile> emitSources(const Catalogue &cat);

} // namespace l10ngen
