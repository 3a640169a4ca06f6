#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace devserver {

// The server's state in one SQLite file: sections of entries (a key and a JSON value each), as
// StandInServer::state gives them. A save writes only the entries that changed since the last
// save or load, in one transaction, so a killed server keeps every answered change.
class DevStore
{
public:
    explicit DevStore(const QString &file); // throws std::runtime_error when it cannot open
    ~DevStore();
    DevStore(const DevStore &) = delete;
    DevStore &operator=(const DevStore &) = delete;

    nlohmann::json load();
    // Each section given replaces the stored one.
    void save(const nlohmann::json &sections);

private:
    QString connection;
    QHash<QString, QHash<QString, QByteArray>> known; // section -> key -> stored value
};

} // namespace devserver
