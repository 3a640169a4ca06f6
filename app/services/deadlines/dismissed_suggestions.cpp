/*
 * Keeps a list of hidden quotes per document in the preferences. dismiss() and undo() both go
 * through write(), which reads the whole list, changes it and stores it again; quotesFor() reads
 * it the same way through readQuotes(). Exceptions from the preferences are caught in the public
 * methods or in write(). Both constructor arguments are held by reference and must outlive the
 * object.
 */
#include "services/deadlines/dismissed_suggestions.h"

#include "services/preferences.h"
#include "services/logging.h"

#include <nlohmann/json.hpp>

namespace {

// A missing key, broken JSON or anything but an array counts as an empty list; elements that are
// not strings and repeated quotes are dropped. Exceptions from the preferences pass through to the
// caller.
QStringList readQuotes(const Preferences &preferences, const QString &key)
{
    const std::optional<QString> stored = preferences.string(key);
    if (!stored)
        return {};
    const nlohmann::json json = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return {};
    QStringList quotes;
    for (const nlohmann::json &element : json) {
        if (!element.is_string())
            continue;
        const QString quote = QString::fromStdString(element.get<std::string>());
        if (!quotes.contains(quote))
            quotes << quote;
    }
    return quotes;
}

} // namespace

QString DismissedSuggestions::keyPrefix()
{
    return QStringLiteral("deadline_dismissed.");
}

DismissedSuggestions::DismissedSuggestions(Preferences &preferences, ReminderService &reminders)
    : preferences(preferences), reminders(reminders)
{
}

QStringList DismissedSuggestions::quotesFor(const QString &documentId) const
{
    try {
        return readQuotes(preferences, keyPrefix() + documentId);
    } catch (const std::exception &) {
        qCDebug(servicesLog) << "the dismissed suggestions could not be read";
        return {};
    }
}

// If reading throws, nothing is written and the stored list stays as it was. Adding a quote that
// is already there keeps its old place in the order.
bool DismissedSuggestions::write(const QString &documentId, const QString &quote, bool add)
{
    const QString key = keyPrefix() + documentId;
    try {
        QStringList quotes = readQuotes(preferences, key);
        if (add) {
            if (!quotes.contains(quote))
                quotes << quote;
        } else {
            quotes.removeAll(quote);
        }
        // An empty list is stored as no key at all, so undoing the last quote removes the
        // document's entry.
        if (quotes.isEmpty())
            return preferences.remove(key);
        nlohmann::json array = nlohmann::json::array();
        for (const QString &each : std::as_const(quotes))
            array.push_back(each.toStdString());
        return preferences.setValue(key, QString::fromStdString(array.dump()));
    } catch (const std::exception &) {
        // the caller learns of it by the false
        return false;
    }
}

bool DismissedSuggestions::dismiss(const QString &documentId, const QString &quote)
{
    return write(documentId, quote, true);
}

bool DismissedSuggestions::undo(const QString &documentId, const QString &quote)
{
    return write(documentId, quote, false);
}

// Only an exception is logged; a false from remove() goes unnoticed by the caller.
void DismissedSuggestions::clearDocument(const QString &documentId)
{
    try {
        preferences.remove(keyPrefix() + documentId);
    } catch (const std::exception &) {
        qCDebug(servicesLog) << "a document's dismissed suggestions were not removed";
    }
}

// Stops at the first key that cannot be removed, which leaves it and the keys after it in place.
void DismissedSuggestions::clearAll()
{
    try {
        for (const QString &key : preferences.keysWithPrefix(keyPrefix()))
            if (!preferences.remove(key))
                return;
    } catch (const std::exception &) {
        qCDebug(servicesLog) << "the dismissed suggestions were not removed";
    }
}

std::optional<DocumentReminder> DismissedSuggestions::legacyFor(const QString &documentId) const
{
    return reminders.find(documentId);
}
