#pragma once

#include "models/document.h"

#include <optional>

// One listed document and the search hit it shows.
struct DocumentListEntry
{
    OvraDocument document;
    std::optional<DocumentSearchMatch> match;
};
