/*
 * Keeps JSON entries, grouped in sections, in one SQLite table, and remembers in known the bytes
 * each entry has there. Loading turns the table into one JSON object and refills known; saving
 * compares the given sections with known and writes only the differences, in one transaction.
 * Until a load or a save has filled known, a save writes each entry it is given and deletes no
 * older row. The connection is looked up by its name each time, and SQL errors in both directions
 * surface as std::runtime_error.
 */
#include "dev_store.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <stdexcept>

namespace devserver {

namespace {

void run(QSqlQuery &query, const QString &what)
{
    if (!query.exec())
        throw std::runtime_error((what + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

void run(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw std::runtime_error((statement + QStringLiteral(": ") + query.lastError().text()).toStdString());
}

} // namespace

// The random part keeps two stores in one process apart: addDatabase replaces a connection that
// already has the same name.
DevStore::DevStore(const QString &file)
    : connection(QStringLiteral("devstore-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!db.isValid())
        throw std::runtime_error("the SQLite driver of Qt is missing (libqt6sql6-sqlite)");
    db.setDatabaseName(file);
    if (!db.open())
        throw std::runtime_error(("cannot open " + file + ": " + db.lastError().text()).toStdString());
    // A write-ahead log keeps each committed transaction when the process is killed.
    run(db, QStringLiteral("PRAGMA journal_mode=WAL"));
    // With the log, NORMAL syncs at checkpoints instead of at each commit, which makes the many
    // small saves cheap.
    run(db, QStringLiteral("PRAGMA synchronous=NORMAL"));
    run(db, QStringLiteral("CREATE TABLE IF NOT EXISTS entries (section TEXT NOT NULL, key TEXT NOT "
                           "NULL, value TEXT NOT NULL, PRIMARY KEY (section, key))"));
}

DevStore::~DevStore()
{
    {
        // The handle has to be gone before removeDatabase, which expects no user of the
        // connection; the inner block ends it in time. The false keeps a closed database from
        // being opened here.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

nlohmann::json DevStore::load()
{
    QSqlDatabase db = QSqlDatabase::database(connection);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT section, key, value FROM entries ORDER BY section, key"));
    run(query, QStringLiteral("load"));
    nlohmann::json state = nlohmann::json::object();
    known.clear();
    while (query.next()) {
        const QString section = query.value(0).toString();
        const QString key = query.value(1).toString();
        const QByteArray value = query.value(2).toByteArray();
        nlohmann::json parsed =
            nlohmann::json::parse(value.constData(), value.constData() + value.size(), nullptr, false);
        // A skipped row stays out of known too, so save never deletes it; it is replaced once the
        // same key is saved.
        if (parsed.is_discarded())
            continue; // never written by this program
        state[section.toStdString()][key.toStdString()] = std::move(parsed);
        known[section].insert(key, value);
    }
    return state;
}

void DevStore::save(const nlohmann::json &sections)
{
    QSqlDatabase db = QSqlDatabase::database(connection);
    QHash<QString, QHash<QString, QByteArray>> next = known;
    if (!db.transaction())
        throw std::runtime_error("cannot start a transaction: " + db.lastError().text().toStdString());
    try {
        QSqlQuery put(db);
        put.prepare(QStringLiteral("INSERT OR REPLACE INTO entries (section, key, value) VALUES (?, ?, ?)"));
        QSqlQuery drop(db);
        drop.prepare(QStringLiteral("DELETE FROM entries WHERE section = ? AND key = ?"));
        for (auto section = sections.begin(); section != sections.end(); ++section) {
            const QString name = QString::fromStdString(section.key());
            QHash<QString, QByteArray> &stored = next[name];
            QHash<QString, QByteArray> now;
            for (auto it = section.value().begin(); it != section.value().end(); ++it) {
                const QString key = QString::fromStdString(it.key());
                const QByteArray value = QByteArray::fromStdString(it.value().dump());
                now.insert(key, value);
                // A new key yields an empty array here, which dump() never returns, so it is
                // always written.
                if (stored.value(key) == value)
                    continue;
                put.addBindValue(name);
                put.addBindValue(key);
                // Bound as text, because a QByteArray would be stored as a BLOB. After each exec
                // the binding starts again at the first placeholder.
                put.addBindValue(QString::fromUtf8(value));
                run(put, QStringLiteral("save"));
            }
            // Deletes what the section no longer has. With x and y known and x (unchanged) and z
            // given, x is skipped, z inserted and y deleted. Sections not given are left alone.
            for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
                if (now.contains(it.key()))
                    continue;
                drop.addBindValue(name);
                drop.addBindValue(it.key());
                run(drop, QStringLiteral("delete"));
            }
            stored = std::move(now);
        }
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw std::runtime_error("cannot commit: " + db.lastError().text().toStdString());
    // Only after the commit, so that a failed save leaves known as it was.
    known = std::move(next);
}

} // namespace devserver
