#pragma once
// Where this PC keeps its data: the local data file (the default, needing no set-up) or a
// PostgreSQL database on a server, chosen per PC in the settings file
// $XDG_CONFIG_HOME/quillon/quillon.conf, outside the data itself:
//
//   [data]
//   url=postgresql://user@host:5432/dbname?sslmode=prefer
//   password=...        (optional; otherwise libpq's password file ~/.pgpass)
//
// An empty or missing url is the local file. A password in the file is read only while no one
// else may read the file, as libpq and ssh do with theirs.
#include <QString>

#include <optional>

namespace db {

struct ServerAddress {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;                        // empty: libpq's password file
    QString sslmode = QStringLiteral("prefer");
    // host:port/database, as the user is shown where the data lives.
    QString place() const;
    // postgresql://user:password@host:port/database?sslmode=…, every part percent-encoded (the
    // password only when there is one): for a component that opens the database itself.
    QString uri() const;
};

struct DataSource {
    std::optional<ServerAddress> server; // nothing: the local data file
    QString problem;      // the settings file names no usable place: nothing is opened
    bool isServer() const { return server.has_value(); }
};

// $XDG_CONFIG_HOME/quillon/quillon.conf (~/.config when the variable is not set).
QString settingsFilePath();

// Reads the settings file at path; a missing file or an empty url is the local data file.
DataSource readDataSource(const QString &path);

// A PostgreSQL URI (postgresql:// or postgres://, user, host, port, database, sslmode) as an
// address; nothing, with the reason in problem, for anything else.
std::optional<ServerAddress> parseServerUrl(const QString &url, QString *problem);

// The place the data connection of every thread opens from now on; the local file until set.
void setDataSource(const DataSource &source);
DataSource dataSource();

// Where the data lives, for messages and the settings tab: the data file's path, or
// host:port/database.
QString dataPlace();
// The data database as a component that opens it itself is handed it (the postal search reads
// the prefectures and the own area there): the data file's path, or the server's uri().
QString dataReference();

} // namespace db
