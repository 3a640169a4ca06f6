#include "dev_server.h"

#include "dev_store.h"
#include "document_reading.h"

#include "models/document_columns.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <stdexcept>

namespace devserver {

using nlohmann::json;
using stand_in::RecordedRequest;
using stand_in::Reply;

namespace {

// 15 × 1024 × 1024 bytes, so 15 MiB; a file of exactly this size is still accepted.
constexpr qint64 uploadLimitBytes = 15'728'640;
constexpr int folderLimit = 200;
constexpr int deadlineLimit = 2000;
// Counted in QString characters after trimming, not in bytes.
constexpr int searchQueryLimit = 1000;

// The values a client may write as a category. A folder's auto_category is compared as text with
// the category a reading gives, so both sides must use the same names.
const QStringList categories{QStringLiteral("housing"),   QStringLiteral("finance"),
                             QStringLiteral("insurance"), QStringLiteral("health"),
                             QStringLiteral("work"),      QStringLiteral("authorities"),
                             QStringLiteral("other")};

// Types an upload may announce; others get a 415. Which of them are kept as they are and which are
// converted to PDF is decided separately by isNativeType.
const QStringList
    uploadTypes{QStringLiteral("application/pdf"),
                QStringLiteral("image/jpeg"),
                QStringLiteral("image/png"),
                QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"),
                QStringLiteral("application/msword"),
                QStringLiteral("application/vnd.oasis.opendocument.text"),
                QStringLiteral("application/rtf"),
                QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"),
                QStringLiteral("application/vnd.ms-excel"),
                QStringLiteral("application/vnd.oasis.opendocument.spreadsheet"),
                QStringLiteral("text/csv"),
                QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
                QStringLiteral("application/vnd.ms-powerpoint"),
                QStringLiteral("application/vnd.oasis.opendocument.presentation"),
                QStringLiteral("text/plain"),
                QStringLiteral("text/markdown"),
                QStringLiteral("image/webp"),
                QStringLiteral("image/tiff"),
                QStringLiteral("image/gif")};

// UTC in ISO form with milliseconds. The fields have a fixed width, so comparing two of these
// texts also compares their times; the search sorts created_at that way.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Without braces, because the id also becomes a part of object paths.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Missing key, null, a value of another type and a non-object all give nullopt, so callers can't
// tell them apart. The contains test must come before the subscript: reading a missing key of a
// const json object is undefined.
std::optional<QString> textOf(const json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return std::nullopt;
    return QString::fromStdString(object[key].get<std::string>());
}

// Like textOf, but with an empty text for what is absent. An absent owner therefore equals an
// empty user id, which is why ownership checks must turn away an empty id first.
QString cell(const json &row, const char *key)
{
    return textOf(row, key).value_or(QString());
}

// A refusal of a server function: the client reads the code from "error".
Reply failure(int status, const char *code, const char *message)
{
    return Reply::json(status, json{{"error", code}, {"message", message}});
}

// The refusal shape of the table interface, with a database error code, as opposed to failure()
// for the server functions.
Reply databaseError(int status, const char *code, const QString &message)
{
    return stand_in::StandInServer::databaseError(status, QString::fromLatin1(code), message);
}

// ---- what a client may write into each table

enum class Kind {
    Text,
    Name,
    OptionalText,
    Bool,
    OptionalInt,
    Date,
    OptionalTimestamp,
    Category,
    OptionalCategory
};

// One column a client may write. Columns not listed for a table can be read but are refused in a
// write.
struct Column
{
    const char *name;
    Kind kind;
    // May appear in a POST, and must appear there unless its kind is one of the optional ones.
    bool insert;
    // May appear in a PATCH.
    bool update;
};

// What clients may do to one table. There is no flag for updates: a PATCH is governed by the
// update mark of each column it names.
struct TableRules
{
    QList<Column> columns;
    bool insert = false;
    bool remove = false;
};

// The tables known to the REST interface; screen() answers 404 for others, even for reads.
// explanations and ai_consents have no writable columns because their rows come from explain and
// the consent procedures. Likewise documents takes no direct insert, since uploadStart makes its
// rows. A new table needs an entry here and, if its rows belong to users, a row check in
// setUpRules.
const QHash<QString, TableRules> &tableRules()
{
    static const QHash<QString, TableRules> rules{
        {QStringLiteral("accounts"), {{{"locale", Kind::Text, false, true}}, false, false}},
        {QStringLiteral("documents"),
         {{{"title", Kind::Text, false, true},
           {"category", Kind::Category, false, true},
           {"folder_id", Kind::OptionalText, false, true},
           {"duplicate_kept", Kind::Bool, false, true}},
          false,
          false}},
        {QStringLiteral("folders"),
         {{{"user_id", Kind::Text, true, false},
           {"name", Kind::Name, true, true},
           {"auto_category", Kind::OptionalCategory, true, true}},
          true,
          true}},
        {QStringLiteral("document_deadlines"),
         {{{"user_id", Kind::Text, true, false},
           {"document_id", Kind::Text, true, false},
           {"due_date", Kind::Date, true, true},
           {"label", Kind::Text, true, true},
           {"kind", Kind::Text, true, false},
           {"source", Kind::Text, true, false},
           {"quote", Kind::Text, true, false},
           {"page", Kind::OptionalInt, true, false},
           {"remind", Kind::Bool, true, true},
           {"done_at", Kind::OptionalTimestamp, false, true}},
          true,
          true}},
        {QStringLiteral("explanations"), {{}, false, false}},
        {QStringLiteral("ai_consents"), {{}, false, false}},
    };
    return rules;
}

// Checks only the type and form of a value, not what it refers to. The optional kinds accept null
// and otherwise follow the same test as the plain kind.
bool fits(const json &value, Kind kind)
{
    switch (kind) {
    case Kind::Text:
        // The limit counts UTF-8 bytes, so 4000 plain letters fit but only 2000 umlauts.
        return value.is_string() && value.get<std::string>().size() <= 4000;
    case Kind::Name: {
        if (!value.is_string())
            return false;
        // Trimmed only for the check: a name of nothing but spaces is refused, while the value
        // itself is stored with the spaces it came with.
        const QString name = QString::fromStdString(value.get<std::string>()).trimmed();
        return !name.isEmpty() && name.size() <= 100;
    }
    case Kind::OptionalText:
        return value.is_null() || fits(value, Kind::Text);
    case Kind::Bool:
        return value.is_boolean();
    case Kind::OptionalInt:
        return value.is_null() || value.is_number_integer();
    case Kind::Date:
        // Parsing catches impossible days as well as bad forms: 2026-02-30 is refused.
        return value.is_string()
               && QDate::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODate).isValid();
    case Kind::OptionalTimestamp:
        return value.is_null()
               || (value.is_string()
                   && QDateTime::fromString(QString::fromStdString(value.get<std::string>()),
                                            Qt::ISODateWithMs)
                          .isValid());
    case Kind::Category:
        return value.is_string() && categories.contains(QString::fromStdString(value.get<std::string>()));
    case Kind::OptionalCategory:
        return value.is_null() || fits(value, Kind::Category);
    }
    // Reached only if a kind has no case above; such a value is refused.
    return false;
}

} // namespace

// A fixed answer in place of a real explanation: German for locales that start with "de", such as
// "de-AT", and English for the rest. The lists stay in the object, empty, so that the answer has
// its full shape.
json honestExplanation(const QString &locale)
{
    const bool german = locale.startsWith(QLatin1String("de"));
    const char *summary =
        german ? "Dieser Entwicklungsserver erklärt keine Dokumente. Der Text hier steht nur an der "
                 "Stelle einer Erklärung; er sagt nichts über den Inhalt Ihres Dokuments."
               : "This development server does not explain documents. This text only stands in "
                 "for an explanation; it says nothing about what your document contains.";
    return json{{"summary", summary}, {"actions", json::array()}, {"deadline_quotes", json::array()}};
}

// ---------------------------------------------------------------------------------- set-up

namespace {

// The data folder holds tokens, codes, addresses and uploaded letters: only its owner may enter
// it or read what is in it, whatever the umask.
constexpr QFile::Permissions ownerFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
// Files get no execute right, while folders need it to be entered.
constexpr QFile::Permissions ownerFile = QFile::ReadOwner | QFile::WriteOwner;

// Makes the folder if needed and narrows it and everything in it (left by earlier runs with
// wider rights) to its owner; links are left as they are.
void keepPrivate(const QString &folder)
{
    // mkpath also succeeds for a folder that exists, so only a real failure ends the start here.
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create " + folder.toStdString());
    // The folder itself is narrowed before its entries, which closes it to other users while the
    // loop is still running.
    QFile::setPermissions(folder, ownerFolder);
    QDirIterator entries(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        // Setting rights through a link would change its target, which may lie outside the data
        // folder.
        if (!entry.isSymLink())
            QFile::setPermissions(entry.filePath(), entry.isDir() ? ownerFolder : ownerFile);
    }
}

// The database is made owner-only before SQLite opens it; its journal files take its rights.
void makePrivateFile(const QString &path)
{
    // NewOnly refuses to open a file that exists, so a database from an earlier run can't be
    // emptied here.
    QFile file(path);
    if (!file.exists())
        file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerFile);
}

// The certificate of an earlier run when it still holds for a week, else a new one.
stand_in::TestCertificate certificateIn(const QString &folder)
{
    // Comes first so that the key written below lands in a folder that is already closed to
    // others.
    keepPrivate(folder);
    const QString caPath = folder + QStringLiteral("/ca.pem");
    const QString serverPath = folder + QStringLiteral("/server.pem");
    const QString keyPath = folder + QStringLiteral("/server-key.pem");
    // A missing or unreadable file gives empty bytes. These parse to a null certificate or key, so
    // a first run takes the same path as a damaged folder and makes a new set.
    auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    stand_in::TestCertificate kept;
    kept.ca = QSslCertificate(read(caPath), QSsl::Pem);
    kept.server = QSslCertificate(read(serverPath), QSsl::Pem);
    kept.serverKey = QSslKey(read(keyPath), QSsl::Ec, QSsl::Pem);
    // All three parts must be there, and the server certificate must outlast the coming week. One
    // that ends in six days is replaced now rather than failing during a long run.
    if (!kept.ca.isNull() && !kept.server.isNull() && !kept.serverKey.isNull()
        && kept.server.expiryDate() > QDateTime::currentDateTimeUtc().addDays(7))
        return kept;

    stand_in::TestCertificate fresh = stand_in::TestCertificate::generate(365, "Vorlind development CA");
    // QSaveFile writes beside the target and moves the result into place on commit, so a broken
    // write leaves the old file whole. The rights are set before the commit, so the final name
    // never shows a file others can read.
    auto write = [](const QString &path, const QByteArray &bytes, bool) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + path.toStdString());
        file.setPermissions(ownerFile);
        if (!file.commit())
            throw std::runtime_error("cannot write " + path.toStdString());
    };
    write(keyPath, fresh.serverKey.toPem(), true);
    write(serverPath, fresh.server.toPem(), false);
    write(caPath, fresh.ca.toPem(), false);
    return fresh;
}

} // namespace

// Builds the server in a fixed order: private folders and database file, saved state, HTTP server,
// hooks, rules, functions, and last the unfinished readings. Throws if the data folder is missing
// from the options or can't be made.
DevServer::DevServer(DevServerOptions givenOptions, QObject *parent)
    : QObject(parent), options(std::move(givenOptions))
{
    // With an empty folder name the paths built below would start at the file system's root, as in
    // "/state.sqlite".
    if (options.dataDirectory.isEmpty())
        throw std::runtime_error("no data directory");
    keepPrivate(options.dataDirectory);
    // The folder must exist before the HTTP server is given its path.
    keepPrivate(objectDirectory());
    // Must run before the store opens the file; otherwise SQLite would create it with the rights
    // of the umask.
    makePrivateFile(databaseFile());
    store = std::make_unique<DevStore>(databaseFile());
    const json saved = store->load();

    // The setup is moved into the HTTP server, so everything in it must be filled in before that
    // line.
    stand_in::ServerSetup setup;
    setup.certificate = certificateIn(options.dataDirectory + QStringLiteral("/tls"));
    setup.port = options.port;
    setup.publishableKey = options.publishableKey;
    setup.objectDirectory = objectDirectory();
    setup.record = false;
    setup.screenBeforeBody = true;
    http = std::make_unique<stand_in::StandInServer>(std::move(setup));
    // Tables, users and objects come back here, before the loop at the end looks for documents
    // that were still being read.
    http->restoreState(saved);
    http->maxBodyBytes = options.maxBodyBytes;
    // As the hosted service: eight digits that hold for an hour; 30 wrong guesses use a code up.
    http->codeLifetimeSecs = 60 * 60;
    http->verifyAttempts = 30;
    // bounded() gives 0 to 99,999,999, and padding keeps small draws at eight digits: 4711 becomes
    // "00004711".
    http->makeCode = [] {
        return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(100'000'000), 8, 10,
                                        QLatin1Char('0'));
    };
    http->codeSent = [this](const QString &email, const QString &code, bool mayCreateUser) {
        // The program asks without making an account only for the code that confirms a deletion.
        const QString line = mayCreateUser ? QStringLiteral("Sign-in code for %1: %2")
                                           : QStringLiteral("Account-deletion code for %1: %2");
        // Both values are put in by one call, so a "%2" inside an address is not taken for the
        // place of the code.
        emit logLine(line.arg(email, code));
        emit codeSent(email, code, mayCreateUser);
    };
    // Gives a new user the matching accounts row. The user id serves as both id and user_id, since
    // the row check and accountDelete look at user_id. Clients can't insert this row themselves;
    // they can only change its locale.
    http->userCreated = [this](const QString &userId) {
        const json &user = http->user(userId);
        const json metadata = user.value("user_metadata", json::object());
        const QString locale = textOf(metadata, "locale").value_or(QStringLiteral("de"));
        // The locale comes from the client's sign-up data, so it is cut to 20 characters; German
        // stands in when it is absent.
        http->table(QStringLiteral("accounts"))
            .push_back(json{{"id", utf8(userId)},
                            {"user_id", utf8(userId)},
                            {"locale", utf8(locale.left(20))},
                            {"created_at", utf8(nowText())}});
    };
    http->screen = [this](const RecordedRequest &request) { return screen(request); };
    // Runs the save after a change and tells the HTTP server whether it worked. The exception is
    // caught here, so a full disk becomes a false result and a log line.
    http->changed = [this](const RecordedRequest &request) {
        try {
            afterChange(request);
            return true;
        } catch (const std::exception &error) {
            emit logLine(QStringLiteral("Could not save the state: %1").arg(QString::fromUtf8(error.what())));
            return false;
        }
    };
    // The rules and functions are set on the HTTP server, so it must exist by now.
    setUpRules();
    setUpFunctions();

    // Documents that were being read when the server stopped are read again.
    for (const json &row : http->table(QStringLiteral("documents"))) {
        // startReading only sets a timer, so the table does not change under this loop. Documents
        // still "uploading" are left alone, as their client has yet to complete them.
        if (cell(row, "status") == QLatin1String("processing"))
            startReading(cell(row, "id"));
    }
}

DevServer::~DevServer() = default;

QString DevServer::caFile() const
{
    return options.dataDirectory + QStringLiteral("/tls/ca.pem");
}

QString DevServer::databaseFile() const
{
    return options.dataDirectory + QStringLiteral("/state.sqlite");
}

QString DevServer::objectDirectory() const
{
    return options.dataDirectory + QStringLiteral("/objects");
}

// Hands the HTTP server the rules that depend on stored rows: ownership, unique keys, row limits
// and references. Rules that need nothing but the request are in screen().
void DevServer::setUpRules()
{
    // Row-level security: a row of a user's table belongs to the caller.
    for (const QString &table : {QStringLiteral("accounts"), QStringLiteral("documents"),
                                 QStringLiteral("folders"), QStringLiteral("document_deadlines")}) {
        // The empty id is refused explicitly, because a row without an owner would otherwise match
        // a caller without an id.
        http->addRowCheck(table, [](const json &row, const QString &userId) -> std::optional<Reply> {
            if (userId.isEmpty() || cell(row, "user_id") != userId)
                return databaseError(403, "42501",
                                     QStringLiteral("new row violates row-level security policy"));
            return std::nullopt;
        });
    }
    // The key includes the user, so two users may each have a folder "Steuer", but one user can't
    // have it twice.
    http->addUniqueKey(QStringLiteral("folders"), {QStringLiteral("user_id"), QStringLiteral("name")});
    http->setRowLimit(QStringLiteral("folders"), folderLimit, QStringLiteral("folder_limit_exceeded"));
    // One document may have several deadlines on the same day as long as their labels differ.
    http->addUniqueKey(QStringLiteral("document_deadlines"),
                       {QStringLiteral("document_id"), QStringLiteral("due_date"), QStringLiteral("label")});
    http->setRowLimit(QStringLiteral("document_deadlines"), deadlineLimit,
                      QStringLiteral("deadline_limit_exceeded"));
    // Owning the deadline row is not enough: its document must be the caller's too, or a deadline
    // could be hung on someone else's document.
    http->addRowCheck(QStringLiteral("document_deadlines"),
                      [this](const json &row, const QString &userId) -> std::optional<Reply> {
                          if (!ownDocument(cell(row, "document_id"), userId))
                              return databaseError(403, "42501",
                                                   QStringLiteral(
                                                       "new row violates row-level security policy"));
                          return std::nullopt;
                      });
    http->addRowCheck(QStringLiteral("documents"),
                      [this](const json &row, const QString &userId) -> std::optional<Reply> {
                          // Null means no folder and needs no check. A folder of another user gets
                          // the same answer as one that does not exist.
                          const std::optional<QString> folder = textOf(row, "folder_id");
                          if (!folder)
                              return std::nullopt;
                          for (const json &candidate : http->table(QStringLiteral("folders"))) {
                              if (cell(candidate, "id") == *folder && cell(candidate, "user_id") == userId)
                                  return std::nullopt;
                          }
                          return databaseError(409, "23503",
                                               QStringLiteral(
                                                   "insert or update on table \"documents\" violates "
                                                   "foreign key constraint \"documents_folder_id_fkey\""));
                      });
    // Procedures don't pass through the sign-in check of setUpFunctions, so both handlers refuse
    // an empty user id themselves.
    http->setProcedure(QStringLiteral("give_ai_consent"),
                       [this](const RecordedRequest &r, const QString &u) { return giveAiConsent(r, u); });
    http->setProcedure(QStringLiteral("withdraw_ai_consent"),
                       [this](const RecordedRequest &r, const QString &u) {
                           return withdrawAiConsent(r, u);
                       });
}

// Connects the function names with their handlers. A shared wrapper turns away callers who are not
// signed in and bodies that are no JSON object, so the handlers rely on a user id and an object. A
// new handler that needs both belongs in the list.
void DevServer::setUpFunctions()
{
    using Member = Reply (DevServer::*)(const RecordedRequest &, const QString &);
    const std::pair<const char *, Member> functions[] = {
        {"upload-start", &DevServer::uploadStart},
        {"upload-complete", &DevServer::uploadComplete},
        {"search", &DevServer::search},
        {"document-delete", &DevServer::documentDelete},
        {"explain", &DevServer::explain},
        {"account-delete", &DevServer::accountDelete},
    };
    for (const auto &[name, member] : functions) {
        http->setFunction(QString::fromLatin1(name),
                          [this, member](const RecordedRequest &request, const QString &userId) {
                              // Sign-in is tested before the body, so an anonymous caller gets a
                              // 401 whatever was sent.
                              if (userId.isEmpty())
                                  return failure(401, "unauthorized", "sign in first");
                              if (!request.json().is_object())
                                  return failure(400, "invalid_request", "the body must be a JSON object");
                              return (this->*member)(request, userId);
                          });
    }
    // Kept out of the list above because errors can be reported before sign-in; the user id is
    // ignored.
    http->setFunction(QStringLiteral("client-error"), [this](const RecordedRequest &request,
                                                             const QString &) {
        const json body = request.json();
        if (!body.is_object())
            return failure(400, "invalid_request", "the body must be a JSON object");
        // The report goes only to the log, cut to 500 characters, and is not stored.
        emit logLine(
            QStringLiteral("Client error reported: %1").arg(QString::fromStdString(body.dump()).left(500)));
        return Reply::json(200, json::object());
    });
}

// Judges a table request by its path, method and body. nullopt lets it go on, and a reply refuses
// it. Paths outside the table interface pass untouched, since they have checks of their own.
std::optional<Reply> DevServer::screen(const RecordedRequest &request) const
{
    if (!request.path.startsWith(QLatin1String("/rest/v1/")))
        return std::nullopt;
    // "/rest/v1/" has nine characters, so "/rest/v1/folders" leaves "folders".
    const QString table = request.path.mid(9);
    const bool write = request.method != "GET" && request.method != "HEAD";
    // Only a signed-in user writes; the key alone reads what is public and nothing else.
    if (write && request.bearer() == http->publishableKey())
        return databaseError(401, "PGRST301", QStringLiteral("sign in first"));
    // Procedures are no tables and must branch off before the lookup, which would answer 404 for
    // them. Only the shape of the body is checked; the procedure checks its own parameters.
    if (table.startsWith(QLatin1String("rpc/"))) {
        if (request.method == "POST" && !request.json().is_object())
            return databaseError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        return std::nullopt;
    }
    // Comes before the method tests, so an unknown table gets the same 404 for reads and writes.
    const auto rules = tableRules().constFind(table);
    if (rules == tableRules().constEnd())
        return databaseError(404, "PGRST205",
                             QStringLiteral("Could not find the table 'public.%1'").arg(table.left(64)));
    const QByteArray &method = request.method;
    // An embedded resource names a table too.
    if (const std::optional<QString> select = request.queryValue(QStringLiteral("select"))) {
        // Finds each name that stands directly before a bracket: "title,document_deadlines(label)"
        // yields document_deadlines. Without this a read of a known table could name an unknown
        // one inside it.
        static const QRegularExpression embedded(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\("));
        for (auto it = embedded.globalMatch(*select); it.hasNext();) {
            const QString name = it.next().captured(1);
            if (!tableRules().contains(name))
                return databaseError(400, "PGRST200",
                                     QStringLiteral("Could not find a relationship to '%1'")
                                         .arg(name.left(64)));
        }
    }
    // Reads end here; the checks below concern writes only.
    if (method == "GET" || method == "HEAD")
        return std::nullopt;
    const bool insert = method == "POST";
    // A DELETE has no rows in its body to check, so the table's flag alone decides.
    if (method == "DELETE")
        return rules->remove ? std::nullopt
                             : std::optional<Reply>(
                                 databaseError(403, "42501",
                                               QStringLiteral("permission denied for table %1").arg(table)));
    if (!insert && method != "PATCH")
        return databaseError(405, "PGRST117", QStringLiteral("Unsupported method"));
    if (insert && !rules->insert)
        return databaseError(403, "42501", QStringLiteral("permission denied for table %1").arg(table));
    json body = request.json();
    // A single object is wrapped, so one row and many rows take the same path below.
    if (insert && body.is_object())
        body = json::array({body});
    // The condition splits by method: an insert needs a list with at least one row, while a PATCH
    // needs one object.
    if (insert ? !body.is_array() || body.empty() : !body.is_object())
        return databaseError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
    // A PATCH body becomes a list of one, so the loop serves both methods.
    const json rows = insert ? body : json::array({body});
    for (const json &row : rows) {
        if (!row.is_object())
            return databaseError(400, "PGRST102", QStringLiteral("Empty or invalid json"));
        // Each key must be a known column that this method may write. A PATCH of a folder's
        // user_id is refused, since that column is for inserts only, so a row can't be handed to
        // another user.
        for (auto it = row.begin(); it != row.end(); ++it) {
            const auto column = std::find_if(rules->columns.cbegin(), rules->columns.cend(),
                                             [&it](const Column &c) { return it.key() == c.name; });
            if (column == rules->columns.cend() || !(insert ? column->insert : column->update))
                return databaseError(400, "PGRST204",
                                     QStringLiteral(
                                         "Could not find the '%1' column of '%2' that can be written")
                                         .arg(QString::fromStdString(it.key()).left(64), table));
            // Runs after the column is known, because the column's kind decides the test.
            if (!fits(it.value(), column->kind))
                return databaseError(400, "22P02",
                                     QStringLiteral("invalid input for column \"%1\"")
                                         .arg(QLatin1String(column->name)));
        }
        if (insert) {
            // Looks for columns that are missing altogether. A folder without auto_category
            // passes, and one without a name gets 23502. A name sent as null is already refused
            // above with 22P02.
            for (const Column &column : rules->columns) {
                const bool optional = column.kind == Kind::OptionalText || column.kind == Kind::OptionalInt
                                      || column.kind == Kind::OptionalTimestamp
                                      || column.kind == Kind::OptionalCategory;
                if (column.insert && !optional && !row.contains(column.name))
                    return databaseError(400, "23502",
                                         QStringLiteral(
                                             "null value in column \"%1\" violates not-null constraint")
                                             .arg(QLatin1String(column.name)));
            }
        }
    }
    return std::nullopt;
}

// Works out which sections a request may have changed and saves those. When a handler starts to
// write to another section, its entry here must name it too; otherwise the change stays in memory
// until a later save includes it.
void DevServer::afterChange(const RecordedRequest &request)
{
    const QString &path = request.path;
    QStringList sections;
    if (path.startsWith(QLatin1String("/auth/v1/"))) {
        // The accounts table is among them because userCreated adds a row when a new user signs
        // in.
        sections = {QStringLiteral("users"), QStringLiteral("codes"), QStringLiteral("access"),
                    QStringLiteral("refresh"), QStringLiteral("table:accounts")};
    } else if (path.startsWith(QLatin1String("/rest/v1/rpc/"))) {
        // The procedure path also starts with "/rest/v1/", so this test must come before the one
        // for tables.
        sections = {QStringLiteral("table:ai_consents")};
    } else if (path.startsWith(QLatin1String("/rest/v1/"))) {
        const QString table = path.mid(9);
        sections = {QStringLiteral("table:") + table};
        if (table == QLatin1String("folders") && request.method == "DELETE") {
            // Documents of a deleted folder stay, in no folder.
            QSet<QString> folders;
            // The deletion has already happened, so the set holds the folders that remain, and
            // documents pointing to others are cut loose. If folders A and B existed and A was
            // deleted, only documents in A lose their folder.
            for (const json &row : http->table(table))
                folders.insert(cell(row, "id"));
            for (json &row : http->table(QStringLiteral("documents"))) {
                // Documents without a folder are skipped by the first test.
                if (textOf(row, "folder_id") && !folders.contains(cell(row, "folder_id")))
                    row["folder_id"] = nullptr;
            }
            sections.append(QStringLiteral("table:documents"));
        }
    } else if (path.startsWith(QLatin1String("/storage/v1/"))) {
        sections = {QStringLiteral("objects"), QStringLiteral("upload_tokens")};
    } else if (path == QLatin1String("/functions/v1/search")
               || path == QLatin1String("/functions/v1/client-error")) {
        // Neither function changes stored state, so nothing is written.
        return;
    } else if (path == QLatin1String("/functions/v1/upload-start")) {
        // The new row and its token are saved together, so a started upload can still be finished
        // after a restart.
        sections = {QStringLiteral("table:documents"), QStringLiteral("upload_tokens")};
    } else if (path == QLatin1String("/functions/v1/upload-complete")) {
        sections = {QStringLiteral("table:documents"), QStringLiteral("objects")};
    } else if (path == QLatin1String("/functions/v1/explain")) {
        sections = {QStringLiteral("table:explanations")};
    } else {
        // Paths not named above, such as document-delete and account-delete, touch many tables and
        // the objects, so everything is saved.
        sections = http->sections();
    }
    persist(sections);
}

// Writes the current contents of the named sections to the store. An exception from the save is
// left to the callers, which log it.
void DevServer::persist(const QStringList &sections)
{
    store->save(http->state(sections));
}

// ------------------------------------------------------------------------------ documents

json *DevServer::ownDocument(const QString &documentId, const QString &userId)
{
    // Empty ids are refused because cell() gives an empty text for absent fields. The result
    // points into the documents table and holds only until rows are added or removed. Someone
    // else's document gives null just like a missing one, so callers answer both with the same
    // 404.
    if (documentId.isEmpty() || userId.isEmpty())
        return nullptr;
    for (json &row : http->table(QStringLiteral("documents"))) {
        if (cell(row, "id") == documentId && cell(row, "user_id") == userId)
            return &row;
    }
    return nullptr;
}

// First step of an upload: checks what the client announces, adds a document row marked
// "uploading" and returns a token for the object path. The file comes through the storage
// interface, and uploadComplete then compares it with the announced size and digest.
Reply DevServer::uploadStart(const RecordedRequest &request, const QString &userId)
{
    const json body = request.json();
    const std::optional<QString> name = textOf(body, "name");
    const std::optional<QString> mime = textOf(body, "mime");
    const std::optional<QString> digest = textOf(body, "sha256");
    // Lower case only, because uploadComplete compares this text with the lower-case output of
    // toHex().
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!name || name->trimmed().isEmpty() || name->size() > 255 || !mime || !digest
        || !hex.match(*digest).hasMatch() || !body.contains("size") || !body["size"].is_number_integer())
        return failure(400, "invalid_request", "name, mime, size and sha256 are required");
    const qint64 size = body["size"].get<qint64>();
    // Zero and negative sizes are both answered as an empty file.
    if (size < 1)
        return failure(400, "empty_file", "the file is empty");
    if (size > uploadLimitBytes)
        return failure(413, "file_too_large", "the file is too large");
    if (!uploadTypes.contains(*mime))
        return failure(415, "unsupported_file", "this file type is not accepted");

    // A native file is stored as "original" and read as it is. Others are stored as "source", and
    // finishReading adds the PDF made from them as "original".
    const bool native = isNativeType(*mime);
    // A converted document's stored name is its PDF version's, as the hosted service names it;
    // the uploaded name stays as the source's.
    QString storedName = *name;
    if (!native) {
        // The last extension is replaced: "Brief.docx" becomes "Brief.pdf". A name without a dot,
        // or with its only dot at the start, keeps everything: ".docx" becomes ".docx.pdf".
        const qsizetype dot = storedName.lastIndexOf(QLatin1Char('.'));
        storedName = (dot > 0 ? storedName.left(dot) : storedName) + QStringLiteral(".pdf");
    }
    const QString id = newId();
    // The path starts with the user and then the document, so one document or a whole account can
    // be removed by the start of its paths.
    const QString path = userId + QLatin1Char('/') + id + QLatin1Char('/')
                         + (native ? QStringLiteral("original") : QStringLiteral("source"));
    // For a converted document mime_type already names the PDF, and original_mime keeps the
    // uploaded type. A null original_mime marks a native document, which the later steps rely on
    // to find the file. The title is the file name until the reading finds a better one.
    http->table(QStringLiteral("documents"))
        .push_back(json{{"id", utf8(id)},
                        {"user_id", utf8(userId)},
                        {"title", utf8(*name)},
                        {"category", "other"},
                        {"status", "uploading"},
                        {"created_at", utf8(nowText())},
                        {"page_count", 1},
                        {"size_bytes", size},
                        {"mime_type", native ? utf8(*mime) : std::string("application/pdf")},
                        {"folder_id", nullptr},
                        {"needs_review", true},
                        {"original_name", utf8(storedName)},
                        {"version", 1},
                        {"pages_unread", 0},
                        {"original_mime", native ? json(nullptr) : json(utf8(*mime))},
                        {"source_name", native ? json(nullptr) : json(utf8(*name))},
                        {"source_truncated", false},
                        {"read_error", nullptr},
                        {"text", ""},
                        {"duplicate_of", nullptr},
                        {"duplicate_kind", nullptr},
                        {"duplicate_kept", false},
                        {"sha256", utf8(*digest)}});
    const QString token = http->createSignedUploadToken(QStringLiteral("documents"), path);
    return Reply::json(200, json{{"document_id", utf8(id)}, {"token", utf8(token)}, {"path", utf8(path)}});
}

// Second step of an upload: compares the stored file with what uploadStart was told, looks for an
// earlier copy and starts the reading. The reply doesn't wait for the reading.
Reply DevServer::uploadComplete(const RecordedRequest &request, const QString &userId)
{
    const QString id = textOf(request.json(), "document_id").value_or(QString());
    json *row = ownDocument(id, userId);
    if (!row)
        return failure(404, "document_not_found", "no such document");
    // Only the first successful call gets past this, so a repeated call can't start the document
    // over.
    if (cell(*row, "status") != QLatin1String("uploading"))
        return failure(409, "invalid_state", "the upload is complete already");
    // Must come to the same answer as uploadStart, or the file is sought under the wrong name. A
    // Word file has the mime_type of its PDF but a set original_mime, and so leads to "source".
    const bool native = isNativeType(cell(*row, "mime_type")) && (*row)["original_mime"].is_null();
    const QString path = userId + QLatin1Char('/') + id + QLatin1Char('/')
                         + (native ? QStringLiteral("original") : QStringLiteral("source"));
    const std::optional<QByteArray> bytes = http->object(QStringLiteral("documents"), path);
    // The row stays "uploading", so the client can call again once the file is there.
    if (!bytes)
        return failure(409, "missing_object", "the file has not arrived yet");
    const QString digest =
        QString::fromLatin1(QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256).toHex());
    if (qint64(bytes->size()) != (*row)["size_bytes"].get<qint64>() || digest != cell(*row, "sha256")) {
        // What arrived is not what was announced: nothing of it is kept.
        http->removeObjects(QStringLiteral("documents"), path + QChar(0));
        // The removal is saved here, and a failed save is only logged: the client gets its 400
        // either way.
        try {
            persist({QStringLiteral("objects")});
        } catch (const std::exception &error) {
            emit logLine(QStringLiteral("Could not save the state: %1").arg(QString::fromUtf8(error.what())));
        }
        return failure(400, "invalid_object", "the stored file does not match its size and digest");
    }
    // The earliest other document with the same bytes is its original.
    for (const json &other : http->table(QStringLiteral("documents"))) {
        // Rows are appended in the order uploads start, so the first match is the earliest. Of
        // three equal files, the second and third both point to the first. Unfinished uploads
        // don't count as originals.
        if (cell(other, "user_id") == userId && cell(other, "id") != id && cell(other, "sha256") == digest
            && cell(other, "status") != QLatin1String("uploading")) {
            (*row)["duplicate_of"] = other["id"];
            (*row)["duplicate_kind"] = "exact";
            // Without the stop, a later copy would overwrite the earliest match.
            break;
        }
    }
    (*row)["status"] = "processing";
    // Follows the change of status, since finishReading drops documents that are not "processing".
    startReading(id);
    return Reply::json(200, json{{"document_id", utf8(id)}, {"status", "processing"}});
}

// Schedules the reading of a document once; a second call while it waits does nothing. The work
// runs from the event loop, so the caller can send its reply first.
void DevServer::startReading(const QString &documentId)
{
    if (reading.contains(documentId))
        return;
    reading.insert(documentId);
    // With a step of 500 ms the reading begins after one second. The timer is bound to this
    // object, so it does not fire once the server is destroyed.
    QTimer::singleShot(2 * options.stepMs, this, [this, documentId] { finishReading(documentId); });
}

// Reads a document's file, stores the PDF and page pictures and files the row under title,
// category and folder. It runs from a timer and not from a request, so it must save and catch
// errors itself.
void DevServer::finishReading(const QString &documentId)
{
    // Taken out first, before the early return below, so that no id stays behind and blocks a
    // later reading.
    reading.remove(documentId);
    json *row = nullptr;
    // The timer carries only the document id, so the row is sought without an owner, and the user
    // id is then read from it.
    for (json &candidate : http->table(QStringLiteral("documents"))) {
        if (cell(candidate, "id") == documentId)
            row = &candidate;
    }
    if (!row || cell(*row, "status") != QLatin1String("processing"))
        return; // deleted meanwhile
    const QString userId = cell(*row, "user_id");
    const bool native = (*row)["original_mime"].is_null();
    const QString base = userId + QLatin1Char('/') + documentId + QLatin1Char('/');
    // The type must describe the stored bytes. For a converted document that is original_mime,
    // because mime_type already says PDF.
    const QString mime = native ? cell(*row, "mime_type") : cell(*row, "original_mime");
    const std::optional<QByteArray> bytes =
        http->object(QStringLiteral("documents"),
                     base + (native ? QStringLiteral("original") : QStringLiteral("source")));
    // Stands in for a result when the file is gone, so the document ends as "failed" instead of
    // staying "processing".
    Reading missing;
    missing.status = QStringLiteral("failed");
    const Reading result = bytes ? readFile(*bytes, mime) : missing;

    try {
        // The PDF goes where a native file already lies, so the readable version has the same path
        // for both kinds.
        if (result.pdf)
            http->putObject(QStringLiteral("documents"), base + QStringLiteral("original"), *result.pdf,
                            QStringLiteral("application/pdf"));
        // Pages count from 1 in the file names: the first preview becomes "page-1.jpg". A page
        // without a picture is left out, and the later ones keep their numbers.
        for (int page = 0; page < result.previews.size(); ++page) {
            if (!result.previews[page].isEmpty())
                http->putObject(QStringLiteral("documents"),
                                base + QStringLiteral("page-%1.jpg").arg(page + 1), result.previews[page],
                                QStringLiteral("image/jpeg"));
        }
    } catch (const std::exception &error) {
        // A failure to store files does not stop the filing; the row below is still updated with
        // the reading's result.
        emit logLine(QStringLiteral("Could not store the files of %1: %2")
                         .arg(documentId, QString::fromUtf8(error.what())));
    }
    (*row)["status"] = utf8(result.status);
    (*row)["read_error"] = result.readError ? json(utf8(*result.readError)) : json(nullptr);
    (*row)["text"] = utf8(result.text);
    // Without a title from the text, the row keeps its present one, at first the uploaded file
    // name.
    if (!result.title.isEmpty())
        (*row)["title"] = utf8(result.title);
    (*row)["category"] = utf8(result.category);
    (*row)["page_count"] = result.pageCount;
    (*row)["pages_unread"] = result.pagesUnread;
    (*row)["version"] = (*row).value("version", qint64(1)) + 1;
    // A folder already chosen is left as it is. Otherwise the user's first folder for this
    // category takes the document; for a reading of "health" that is the first one whose
    // auto_category is "health".
    if ((*row)["folder_id"].is_null()) {
        for (const json &folder : http->table(QStringLiteral("folders"))) {
            if (cell(folder, "user_id") == userId && cell(folder, "auto_category") == result.category) {
                (*row)["folder_id"] = folder["id"];
                break;
            }
        }
    }
    const QString title = cell(*row, "title");
    try {
        // No request is behind this change, so afterChange does not run for it. All sections are
        // saved because both rows and objects may have changed.
        persist(http->sections());
    } catch (const std::exception &error) {
        emit logLine(QStringLiteral("Could not save the state: %1").arg(QString::fromUtf8(error.what())));
    }
    emit logLine(QStringLiteral("Filed \"%1\" (%2, %3)").arg(title, result.status, result.category));
}

// Filters the caller's documents, sorts them newest first and returns one page with a cursor for
// the next. It only reads the tables.
Reply DevServer::search(const RecordedRequest &request, const QString &userId)
{
    const json body = request.json();
    for (const char *key : {"q", "category", "folder_id", "cursor"}) {
        // Null counts as no filter, while a number or list is refused rather than ignored.
        if (body.contains(key) && !body[key].is_string() && !body[key].is_null())
            return failure(400, "invalid_request", "filters are texts");
    }
    // Unlike the text filters, a limit sent as null is refused; to get the default the key has to
    // be left out.
    if (body.contains("limit") && !body["limit"].is_number_integer())
        return failure(400, "invalid_request", "limit is a whole number");
    // Lower-cased once here and compared with lower-cased fields below, so the search ignores
    // case.
    const QString query = textOf(body, "q").value_or(QString()).trimmed().toLower();
    if (query.size() > searchQueryLimit)
        return failure(400, "invalid_request", "the search text is too long");
    const std::optional<QString> category = textOf(body, "category");
    // An empty text is a filter as well: since cell() gives an empty text for null, folder_id ""
    // finds only documents in no folder.
    const std::optional<QString> folder = textOf(body, "folder_id");
    bool cursorOk = true;
    // The cursor is the number of results to skip, written as text. None means 0, and text that is
    // no number is refused below.
    const qint64 offset = textOf(body, "cursor").value_or(QStringLiteral("0")).toLongLong(&cursorOk);
    if (!cursorOk || offset < 0)
        return failure(400, "invalid_request", "unknown cursor");
    // Out-of-range limits are moved to the nearest bound and not refused: 0 becomes 1 and 500
    // becomes 100. The default is 50.
    const qint64 limit = std::clamp<qint64>(body.value("limit", qint64(50)), 1, 100);

    // Pointers spare copying whole documents with their text. They hold because the table does not
    // change before the reply is built.
    std::vector<const json *> found;
    for (const json &row : http->table(QStringLiteral("documents"))) {
        // Uploads not yet completed stay hidden, as their file may never arrive.
        if (cell(row, "user_id") != userId || cell(row, "status") == QLatin1String("uploading"))
            continue;
        if (category && cell(row, "category") != *category)
            continue;
        if (folder && cell(row, "folder_id") != *folder)
            continue;
        // A hit in the title, the stored name or the read text is enough. The query is sought as
        // one piece, so two words must stand next to each other.
        if (!query.isEmpty() && !cell(row, "title").toLower().contains(query)
            && !cell(row, "original_name").toLower().contains(query)
            && !cell(row, "text").toLower().contains(query))
            continue;
        found.push_back(&row);
    }
    std::stable_sort(found.begin(), found.end(), [](const json *a, const json *b) {
        // Documents of the same millisecond are ordered by id, so that repeated calls page through
        // one fixed order.
        const QString ca = cell(*a, "created_at"), cb = cell(*b, "created_at");
        return ca != cb ? ca > cb : cell(*a, "id") > cell(*b, "id");
    });
    json documents = json::array();
    // An offset beyond the last result gives an empty page, not an error.
    for (qint64 i = offset; i < qint64(found.size()) && i < offset + limit; ++i) {
        json out = json::object();
        // Only the shared columns go out, and one that a row lacks is sent as null, so each
        // document has the same keys.
        for (const DocumentColumn &column : documentColumns) {
            const std::string name(column.name);
            out[name] = found[size_t(i)]->value(name, json(nullptr));
        }
        documents.push_back(std::move(out));
    }
    // With 120 results and a limit of 50 the cursors are "50" and "100"; the third page ends the
    // list with null.
    const bool more = offset + limit < qint64(found.size());
    return Reply::json(200, json{{"documents", documents},
                                 {"next_cursor", more ? json(std::to_string(offset + limit)) : json(nullptr)},
                                 {"incomplete", false}});
}

// Removes a document with its deadlines, explanations and files. It does not check the owner: the
// caller must have done so, and must not use a pointer to a document row afterwards.
void DevServer::removeDocument(const QString &documentId, const QString &userId)
{
    json &documents = http->table(QStringLiteral("documents"));
    // Runs backwards so that an erased row does not shift those still to be visited. With three
    // rows i takes 2, 1 and 0, and an empty table is skipped, although size_t can't go below zero.
    for (size_t i = documents.size(); i-- > 0;) {
        if (cell(documents[i], "id") == documentId)
            documents.erase(documents.begin() + qsizetype(i));
        else if (cell(documents[i], "duplicate_of") == documentId)
            documents[i]["duplicate_of"] = nullptr;
    }
    // A new table with a document_id column must be added here, or its rows outlive the document.
    for (const QString &table : {QStringLiteral("document_deadlines"), QStringLiteral("explanations")}) {
        json &rows = http->table(table);
        for (size_t i = rows.size(); i-- > 0;) {
            if (cell(rows[i], "document_id") == documentId)
                rows.erase(rows.begin() + qsizetype(i));
        }
    }
    // Covers the original, the source and the page pictures, which all lie under this path.
    http->removeObjects(QStringLiteral("documents"),
                        userId + QLatin1Char('/') + documentId + QLatin1Char('/'));
    // A waiting timer still fires, but finishReading then finds no row and returns.
    reading.remove(documentId);
}

Reply DevServer::documentDelete(const RecordedRequest &request, const QString &userId)
{
    const QString id = textOf(request.json(), "document_id").value_or(QString());
    // Ownership is settled here, because removeDocument works by id alone.
    if (!ownDocument(id, userId))
        return failure(404, "document_not_found", "no such document");
    removeDocument(id, userId);
    return Reply::json(200, json{{"deleted", true}});
}

// Answers with the fixed explanation and stores it as a row the first time. Asking again for the
// same document, locale and version returns the same answer without a second row. The idempotency
// key must be present but is not used further.
Reply DevServer::explain(const RecordedRequest &request, const QString &userId)
{
    const json body = request.json();
    const QString id = textOf(body, "document_id").value_or(QString());
    const std::optional<QString> locale = textOf(body, "locale");
    if (!locale || locale->isEmpty() || locale->size() > 20 || !textOf(body, "idempotency_key"))
        return failure(400, "invalid_request", "document_id, locale and idempotency_key are required");
    const json *row = ownDocument(id, userId);
    if (!row)
        return failure(404, "document_not_found", "no such document");
    const json answer = honestExplanation(*locale);
    const qint64 version = row->value("version", qint64(1));
    json &explanations = http->table(QStringLiteral("explanations"));
    // The version is part of the match. finishReading raises it, so an explanation stored at
    // version 1 no longer counts once the document is at version 2, and a new row is made.
    const bool stored = std::any_of(explanations.begin(), explanations.end(), [&](const json &e) {
        return cell(e, "document_id") == id && cell(e, "locale") == *locale
               && e.value("version", qint64(0)) == version;
    });
    if (!stored) {
        // The row is a copy with its own ids added; the reply below stays without them.
        json entry = answer;
        entry["id"] = utf8(newId());
        entry["user_id"] = utf8(userId);
        entry["document_id"] = utf8(id);
        entry["version"] = version;
        entry["locale"] = utf8(*locale);
        entry["created_at"] = utf8(nowText());
        explanations.push_back(std::move(entry));
    }
    return Reply::json(200, answer);
}

// Deletes a user's rows in all tables, then the files, and last the user. It goes through whatever
// tables exist, so a new one is covered as long as its rows carry user_id.
Reply DevServer::accountDelete(const RecordedRequest &, const QString &userId)
{
    for (const QString &section : http->sections()) {
        // Other sections, such as users or codes, are not tables and are left to removeUser.
        if (!section.startsWith(QLatin1String("table:")))
            continue;
        json &rows = http->table(section.mid(6));
        // Backwards, as in removeDocument, because rows are erased on the way.
        for (size_t i = rows.size(); i-- > 0;) {
            if (cell(rows[i], "user_id") == userId) {
                // Matters for documents only; the ids of other rows are not in the set, and
                // removing them does nothing.
                reading.remove(cell(rows[i], "id"));
                rows.erase(rows.begin() + qsizetype(i));
            }
        }
    }
    // The closing slash limits the removal to this user's folder, so an id that merely starts the
    // same is not touched.
    for (const QString &bucket : {QStringLiteral("documents"), QStringLiteral("avatars")})
        http->removeObjects(bucket, userId + QLatin1Char('/'));
    http->removeUser(userId);
    emit logLine(QStringLiteral("Account %1 deleted").arg(userId));
    return Reply::json(200, json{{"deleted", true}});
}

// Records a consent as a new row after ending those still open, so a user has one open consent at
// a time and the earlier ones remain as a history.
Reply DevServer::giveAiConsent(const RecordedRequest &request, const QString &userId)
{
    // Procedures get here without the sign-in check that the functions have.
    if (userId.isEmpty())
        return databaseError(401, "PGRST301", QStringLiteral("sign in first"));
    const json body = request.json();
    const std::optional<QString> version = textOf(body, "p_version");
    const std::optional<QString> locale = textOf(body, "p_locale");
    if (!version || version->isEmpty() || version->size() > 100 || !locale || locale->size() > 20)
        return databaseError(400, "22023", QStringLiteral("p_version and p_locale are required texts"));
    json &rows = http->table(QStringLiteral("ai_consents"));
    // The next id is one above the highest in the table, across all users: 1, 2 and 5 lead to 6,
    // and an empty table starts at 1.
    qint64 next = 1;
    for (json &row : rows) {
        if (row.contains("id") && row["id"].is_number_integer())
            next = std::max(next, row["id"].get<qint64>() + 1);
        // A row without ended_at counts as open, just like one where it is null. Ended rows keep
        // their old time.
        if (cell(row, "user_id") == userId && row.value("ended_at", json(nullptr)).is_null())
            row["ended_at"] = utf8(nowText());
    }
    // Must follow the loop, or the new consent would be ended at once.
    rows.push_back(json{{"id", next},
                        {"user_id", utf8(userId)},
                        {"version", utf8(*version)},
                        {"locale", utf8(*locale)},
                        {"given_at", utf8(nowText())},
                        {"ended_at", nullptr}});
    return Reply{204, {}, {}};
}

// Ends the caller's open consents but keeps the rows. With none open nothing changes and the
// answer is still 204, so a repeated call does no harm.
Reply DevServer::withdrawAiConsent(const RecordedRequest &, const QString &userId)
{
    if (userId.isEmpty())
        return databaseError(401, "PGRST301", QStringLiteral("sign in first"));
    for (json &row : http->table(QStringLiteral("ai_consents"))) {
        if (cell(row, "user_id") == userId && row.value("ended_at", json(nullptr)).is_null())
            row["ended_at"] = utf8(nowText());
    }
    return Reply{204, {}, {}};
}

} // namespace devserver
