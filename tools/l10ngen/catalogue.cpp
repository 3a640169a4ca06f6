#include "catalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace l10ngen {

using nlohmann::json;

namespace {

constexpr const char *categoryNames[] = {"zero", "one", "two", "few", "many", "other"};

// Members of AppLocalizations that keys must not take, and C++ keywords a lowerCamelCase key
// could spell.
const std::set<std::string> reservedNames = {"localeName",  "of",        "maybeOf",   "supportedLocales",
                                             "isSupported", "alignas",   "alignof",   "and",
                                             "asm",         "auto",      "bitand",    "bitor",
                                             "bool",        "break",     "case",      "catch",
                                             "char",        "class",     "compl",     "concept",
                                             "const",       "consteval", "constexpr", "constinit",
                                             "continue",    "decltype",  "default",   "delete",
                                             "do",          "double",    "else",      "enum",
                                             "explicit",    "export",    "extern",    "false",
                                             "float",       "for",       "friend",    "goto",
                                             "if",          "inline",    "int",       "long",
                                             "mutable",     "namespace", "new",       "noexcept",
                                             "not",         "nullptr",   "operator",  "or",
                                             "private",     "protected", "public",    "register",
                                             "requires",    "return",    "short",     "signed",
                                             "sizeof",      "static",    "struct",    "switch",
                                             "template",    "this",      "throw",     "true",
                                             "try",         "typedef",   "typeid",    "typename",
                                             "union",       "unsigned",  "using",     "virtual",
                                             "void",        "volatile",  "while",     "xor"};

bool isLowerCamelCase(const std::string &s)
{
    if (s.empty() || !(s[0] >= 'a' && s[0] <= 'z'))
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

bool isLanguageCode(const std::string &code)
{
    const auto &langs = languages();
    return std::any_of(langs.begin(), langs.end(), [&code](const Language &l) { return l.code == code; });
}

std::string joinForms(const std::vector<Category> &forms)
{
    std::string out;
    for (Category c : forms)
        out += (out.empty() ? "" : ", ") + std::string(categoryName(c));
    return out.empty() ? "none" : out;
}

const char *jsonTypeName(const json &j)
{
    if (j.is_string())
        return "a string";
    if (j.is_object())
        return "an object";
    if (j.is_array())
        return "an array";
    if (j.is_number())
        return "a number";
    if (j.is_boolean())
        return "a boolean";
    return "null";
}

// Parses a JSON file and reports members that appear twice in one object, which the parser
// would otherwise resolve silently by keeping the last.
std::optional<json> readJson(const std::string &path, const std::string &label, Diagnostics &diag)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        diag.errors.push_back(label + ": cannot be read (" + path + ")");
        return std::nullopt;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::set<std::string>> open;
    std::vector<std::string> duplicates;
    const json::parser_callback_t track = [&](int, json::parse_event_t event, json &parsed) {
        if (event == json::parse_event_t::object_start) {
            open.emplace_back();
        } else if (event == json::parse_event_t::object_end) {
            if (!open.empty())
                open.pop_back();
        } else if (event == json::parse_event_t::key && parsed.is_string()) {
            if (!open.empty() && !open.back().insert(parsed.get<std::string>()).second)
                duplicates.push_back(parsed.get<std::string>());
        }
        return true;
    };
    try {
        json parsed = json::parse(content, track);
        for (const std::string &d : duplicates)
            diag.errors.push_back(label + ": " + d + ": given more than once");
        if (!duplicates.empty())
            return std::nullopt;
        return parsed;
    } catch (const json::exception &e) {
        diag.errors.push_back(label + ": not valid JSON: " + e.what());
        return std::nullopt;
    }
}

// Splits a text at its placeholders {1}, {2}, ...; anything else in braces stays literal.
Pieces parsePieces(const std::string &text, const Message &m, const std::string &where, Diagnostics &diag)
{
    Pieces out;
    std::string literal;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '{') {
            std::size_t j = i + 1;
            while (j < text.size() && j - i <= 4 && text[j] >= '0' && text[j] <= '9')
                ++j;
            if (j > i + 1 && j < text.size() && text[j] == '}') {
                const int n = std::stoi(text.substr(i + 1, j - i - 1));
                if (n < 1 || n > int(m.params.size())) {
                    diag.errors.push_back(where + ": placeholder {" + std::to_string(n)
                                          + "} but the message has " + std::to_string(m.params.size())
                                          + " parameter" + (m.params.size() == 1 ? "" : "s"));
                } else {
                    if (!literal.empty())
                        out.push_back({literal, -1});
                    literal.clear();
                    out.push_back({std::string(), n - 1});
                }
                i = j + 1;
                continue;
            }
        }
        literal += text[i++];
    }
    if (!literal.empty())
        out.push_back({literal, -1});
    return out;
}

std::optional<std::vector<Category>> readFormList(const json &list, const std::string &where,
                                                  Diagnostics &diag)
{
    if (!list.is_array()) {
        diag.errors.push_back(where + ": a list of plural forms is expected");
        return std::nullopt;
    }
    std::vector<Category> out;
    for (const json &item : list) {
        const auto c = item.is_string() ? categoryFromName(item.get<std::string>()) : std::nullopt;
        if (!c) {
            diag.errors.push_back(where + ": " + item.dump() + " is not a plural form");
            return std::nullopt;
        }
        out.push_back(*c);
    }
    return out;
}

// forms or addForms of a message: language (or "*") to its list of forms.
std::map<std::string, std::vector<Category>> readFormMap(const json &entry, const char *member,
                                                         const std::string &key, Diagnostics &diag)
{
    std::map<std::string, std::vector<Category>> out;
    if (!entry.contains(member))
        return out;
    const json &map = entry.at(member);
    const std::string where = "messages.json: " + key + ": " + member;
    if (!map.is_object()) {
        diag.errors.push_back(where + ": an object from language to forms is expected");
        return out;
    }
    for (const auto &[lang, list] : map.items()) {
        if (lang != "*" && !isLanguageCode(lang)) {
            diag.errors.push_back(where + ": unknown language \"" + lang + "\"");
            continue;
        }
        if (auto forms = readFormList(list, where + ": " + lang, diag))
            out[lang] = *forms;
    }
    return out;
}

const std::vector<Category> *formsFor(const std::map<std::string, std::vector<Category>> &map,
                                      const std::string &lang)
{
    auto it = map.find(lang);
    if (it == map.end())
        it = map.find("*");
    return it == map.end() ? nullptr : &it->second;
}

std::optional<Message> readMessage(const json &entry, std::size_t index, Diagnostics &diag)
{
    static const std::set<std::string> members = {"key",           "params", "plural",
                                                  "localeNumbers", "forms",  "addForms"};
    if (!entry.is_object() || !entry.contains("key") || !entry.at("key").is_string()) {
        diag.errors.push_back("messages.json: entry " + std::to_string(index + 1) + " has no \"key\" string");
        return std::nullopt;
    }
    Message m;
    m.key = entry.at("key").get<std::string>();
    const std::string where = "messages.json: " + m.key;
    const std::size_t errorsBefore = diag.errors.size();
    if (!isLowerCamelCase(m.key) || reservedNames.count(m.key))
        diag.errors.push_back(where + ": not usable as a member name (lowerCamelCase, no keyword)");
    for (const auto &[name, value] : entry.items()) {
        if (!members.count(name))
            diag.errors.push_back(where + ": unknown member \"" + name + "\"");
    }

    if (entry.contains("params")) {
        const json &params = entry.at("params");
        if (!params.is_array()) {
            diag.errors.push_back(where + ": params must be a list");
        } else {
            std::set<std::string> names;
            for (const json &p : params) {
                const bool ok = p.is_object() && p.contains("name") && p.at("name").is_string()
                                && p.contains("type") && p.at("type").is_string();
                const std::string name = ok ? p.at("name").get<std::string>() : std::string();
                const std::string type = ok ? p.at("type").get<std::string>() : std::string();
                if (!ok || (type != "String" && type != "int")) {
                    diag.errors.push_back(where + ": parameter " + std::to_string(m.params.size() + 1)
                                          + " needs a name and the type \"String\" or \"int\"");
                } else if (!isLowerCamelCase(name) || reservedNames.count(name)
                           || !names.insert(name).second) {
                    diag.errors.push_back(where + ": parameter name \"" + name
                                          + "\" is not a unique lowerCamelCase name");
                }
                m.params.push_back({name, type == "int"});
            }
        }
    }

    if (entry.contains("plural")) {
        const json &plural = entry.at("plural");
        for (std::size_t i = 0; plural.is_string() && i < m.params.size(); ++i) {
            if (m.params[i].name == plural.get<std::string>() && m.params[i].isInt)
                m.plural = int(i);
        }
        if (m.plural < 0)
            diag.errors.push_back(where + ": plural must name one of its int parameters");
    } else if (entry.contains("forms") || entry.contains("addForms")) {
        diag.errors.push_back(where + ": forms are given but the message is not plural");
    }

    // Which languages group the message's numbers; without the member none does. Every
    // language writes its own digits either way.
    if (entry.contains("localeNumbers")) {
        const json &ln = entry.at("localeNumbers");
        if (ln.is_string() && ln.get<std::string>() == "all") {
            for (const Language &l : languages())
                m.localeNumbers.insert(l.code);
        } else if (ln.is_array()) {
            for (const json &code : ln) {
                if (code.is_string() && isLanguageCode(code.get<std::string>()))
                    m.localeNumbers.insert(code.get<std::string>());
                else
                    diag.errors.push_back(where + ": localeNumbers: unknown language " + code.dump());
            }
        } else {
            diag.errors.push_back(where + ": localeNumbers must be a list of languages or \"all\"");
        }
    }

    if (m.plural >= 0) {
        const auto forms = readFormMap(entry, "forms", m.key, diag);
        const auto addForms = readFormMap(entry, "addForms", m.key, diag);
        for (const Language &l : languages()) {
            std::set<Category> set;
            const auto *replaced = formsFor(forms, l.code);
            const std::vector<Category> &base = replaced ? *replaced : l.defaultForms;
            set.insert(base.begin(), base.end());
            if (const auto *added = formsFor(addForms, l.code))
                set.insert(added->begin(), added->end());
            set.insert(Category::other);
            m.expectedForms[l.code].assign(set.begin(), set.end());
        }
    }
    if (diag.errors.size() != errorsBefore)
        return std::nullopt;
    return m;
}

std::optional<Text> readText(const json &value, const Message &m, const std::string &lang, Diagnostics &diag)
{
    const std::string where = lang + ": " + m.key;
    Text text;
    if (m.plural < 0) {
        if (!value.is_string()) {
            diag.errors.push_back(where + ": the text must be a string, found " + jsonTypeName(value));
            return std::nullopt;
        }
        text.plain = parsePieces(value.get<std::string>(), m, where, diag);
        return text;
    }
    if (!value.is_object()) {
        diag.errors.push_back(where + ": a plural message must be an object with its forms, found "
                              + jsonTypeName(value));
        return std::nullopt;
    }
    bool ok = true;
    for (const auto &[name, part] : value.items()) {
        if (name == "before" || name == "after") {
            if (!part.is_string()) {
                diag.errors.push_back(where + ": " + name + " must be a string");
                ok = false;
                continue;
            }
            (name == "before" ? text.before : text.after) =
                parsePieces(part.get<std::string>(), m, where, diag);
        } else if (name != "forms") {
            diag.errors.push_back(where + ": unknown member \"" + name + "\"");
            ok = false;
        }
    }
    const json *forms = value.contains("forms") ? &value.at("forms") : nullptr;
    if (!forms || !forms->is_object()) {
        diag.errors.push_back(where + ": a plural message needs an object \"forms\"");
        return std::nullopt;
    }
    std::vector<Category> found;
    for (const auto &[name, form] : forms->items()) {
        const auto c = categoryFromName(name);
        if (!c || !form.is_string()) {
            diag.errors.push_back(where + ": \"" + name + "\" is not a plural form with a text");
            ok = false;
            continue;
        }
        found.push_back(*c);
        text.forms[*c] = parsePieces(form.get<std::string>(), m, where + " (" + name + ")", diag);
    }
    std::sort(found.begin(), found.end());
    const std::vector<Category> &expected = m.expectedForms.at(lang);
    if (ok && found != expected) {
        diag.errors.push_back(where + ": plural forms " + joinForms(expected) + " expected, found "
                              + joinForms(found));
        ok = false;
    }
    if (!ok)
        return std::nullopt;
    return text;
}

// Zero-based indexes of the parameters a text shows anywhere.
std::set<int> usedParams(const Text &t)
{
    std::set<int> used;
    const auto add = [&used](const Pieces &pieces) {
        for (const Segment &seg : pieces) {
            if (seg.param >= 0)
                used.insert(seg.param);
        }
    };
    add(t.plain);
    add(t.before);
    add(t.after);
    for (const auto &[c, form] : t.forms)
        add(form);
    return used;
}

} // namespace

const char *categoryName(Category c)
{
    return categoryNames[int(c)];
}

std::optional<Category> categoryFromName(const std::string &name)
{
    for (int i = 0; i < 6; ++i) {
        if (name == categoryNames[i])
            return Category(i);
    }
    return std::nullopt;
}

const std::vector<Language> &languages()
{
    using C = Category;
    static const std::vector<Language> table = {
        {"ar", "Ar", {C::one, C::two, C::few, C::many, C::other}},
        {"bg", "Bg", {C::one, C::other}},
        {"de", "De", {C::one, C::other}},
        {"en", "En", {C::one, C::other}},
        {"fa", "Fa", {C::one, C::other}},
        {"hu", "Hu", {C::one, C::other}},
        {"pl", "Pl", {C::one, C::few, C::many, C::other}},
        {"ro", "Ro", {C::one, C::few, C::other}},
        {"ru", "Ru", {C::one, C::few, C::many, C::other}},
        {"tr", "Tr", {C::one, C::other}},
        {"uk", "Uk", {C::one, C::few, C::many, C::other}},
    };
    return table;
}

Catalogue loadCatalogue(const std::string &messagesPath, const std::string &catalogDir, Diagnostics &diag)
{
    namespace fs = std::filesystem;
    Catalogue cat;
    std::map<std::string, const Message *> byKey;

    const auto root = readJson(messagesPath, "messages.json", diag);
    if (!root)
        return cat;
    if (!root->is_object() || !root->contains("keys") || !root->at("keys").is_array()) {
        diag.errors.push_back("messages.json: an object with the list \"keys\" is expected");
        return cat;
    }
    std::set<std::string> seen;
    const json &keys = root->at("keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto m = readMessage(keys[i], i, diag);
        if (!m)
            continue;
        if (!seen.insert(m->key).second) {
            diag.errors.push_back("messages.json: " + m->key + ": listed more than once");
            continue;
        }
        cat.messages.push_back(std::move(*m));
    }
    for (const Message &m : cat.messages)
        byKey[m.key] = &m;

    std::error_code ec;
    for (const auto &file : fs::directory_iterator(catalogDir, ec)) {
        const fs::path p = file.path();
        if (p.extension() == ".json" && !isLanguageCode(p.stem().string()))
            diag.errors.push_back(p.filename().string() + ": not one of the eleven languages");
    }
    if (ec)
        diag.errors.push_back("catalog: cannot list " + catalogDir + ": " + ec.message());

    for (const Language &lang : languages()) {
        LanguageTexts &lt = cat.byLanguage[lang.code];
        const auto file =
            readJson((fs::path(catalogDir) / (lang.code + ".json")).string(), lang.code + ".json", diag);
        if (!file)
            continue;
        if (!file->is_object()) {
            diag.errors.push_back(lang.code + ".json: an object from key to text is expected");
            continue;
        }
        for (const auto &[key, value] : file->items()) {
            const auto it = byKey.find(key);
            if (it == byKey.end()) {
                diag.errors.push_back(lang.code + ": " + key + ": not listed in messages.json");
                continue;
            }
            if (auto text = readText(value, *it->second, lang.code, diag))
                lt.texts.emplace(key, std::move(*text));
        }
        for (const Message &m : cat.messages) {
            if (!file->contains(m.key))
                diag.errors.push_back(lang.code + ": " + m.key
                                      + ": missing (every language must "
                                        "have every key)");
        }
    }

    // A translation shows every parameter that the English text shows (a dropped file name or
    // count is a fault of the translation, not a choice).
    const LanguageTexts &en = cat.byLanguage["en"];
    for (const Language &lang : languages()) {
        if (lang.code == "en")
            continue;
        for (const auto &[key, text] : cat.byLanguage[lang.code].texts) {
            const auto english = en.texts.find(key);
            if (english == en.texts.end())
                continue;
            const std::set<int> own = usedParams(text);
            for (int p : usedParams(english->second)) {
                if (!own.count(p))
                    diag.errors.push_back(lang.code + ": " + key + ": parameter {" + std::to_string(p + 1)
                                          + "} (" + byKey.at(key)->params[p].name
                                          + ") is not shown, the English text shows it");
            }
        }
    }
    return cat;
}

} // namespace l10ngen
