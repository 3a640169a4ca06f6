#pragma once

// The columns of a document row that OvraDocument::fromJson reads, in the order the client selects
// them. The backend's reads, the account export and the development server all take their lists
// from here, so a field added to the record is added once. Standard C++ only: the development
// server includes it without linking the application.

#include <array>
#include <string>
#include <string_view>

struct DocumentColumn
{
    std::string_view name;
    bool exported = true; // written into the account export's documents table
};

// The export's documents table holds every column but the duplicate pair's.
inline constexpr std::array<DocumentColumn, 21> documentColumns{{
    {"id"},
    {"title"},
    {"category"},
    {"status"},
    {"created_at"},
    {"page_count"},
    {"size_bytes"},
    {"mime_type"},
    {"folder_id"},
    {"needs_review"},
    {"original_name"},
    {"version"},
    {"pages_unread"},
    {"original_mime"},
    {"source_name"},
    {"source_truncated"},
    {"read_error"},
    {"text"},
    {"duplicate_of", false},
    {"duplicate_kind", false},
    {"duplicate_kept", false},
}};

enum class DocumentColumns { read, exported };

// The columns joined by commas, as a select list names them.
inline std::string documentColumnList(DocumentColumns which)
{
    std::string list;
    for (const DocumentColumn &column : documentColumns) {
        if (which == DocumentColumns::exported && !column.exported)
            continue;
        if (!list.empty())
            list += ',';
        list += column.name;
    }
    return list;
}
