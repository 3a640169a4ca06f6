#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace l10ngen {

enum class Category { zero, one, two, few, many, other };
const char *categoryName(Category c);
std::optional<Category> categoryFromName(const std::string &name);

struct Language
{
    std::string code; // "de"
    std::string suffix; // "De", the class name's ending
    std::vector<Category> defaultForms;
};
// The eleven languages in their fixed order.
const std::vector<Language> &languages();

struct Param
{
    std::string name;
    bool isInt = false;
};

// A piece of text: literal UTF-8, or the parameter with the given zero-based index.
struct Segment
{
    std::string literal;
    int param = -1;
};
using Pieces = std::vector<Segment>;

struct Message
{
    std::string key;
    std::vector<Param> params;
    int plural = -1; // index of the selecting parameter, -1: not plural
    // Languages that write the message's numbers in their decimal format (grouped); the others
    // write them plain, without grouping, in the language's digits.
    std::set<std::string> localeNumbers;
    std::map<std::string, std::vector<Category>> expectedForms; // per language, when plural
};

struct Text
{
    Pieces plain; // not plural
    Pieces before, after;
    std::map<Category, Pieces> forms; // plural
};

struct LanguageTexts
{
    std::map<std::string, Text> texts; // by key, as the catalogue file gives them
};

struct Catalogue
{
    std::vector<Message> messages; // in catalogue order
    std::map<std::string, LanguageTexts> byLanguage; // by language code
};

struct Diagnostics
{
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

// Reads and checks messages.json and catalogDir/<code>.json of every language. Every problem
// ends up in diag.errors; the result is only meaningful when there are none.
Catalogue loadCatalogue(const std::string &messagesPath, const std::string &catalogDir, Diagnostics &diag);

} // namespace l10ngen
