#include "postal/SqlConnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

namespace yubin {

QString sqliteUri(const QString &path, bool readOnly)
{
    const QByteArray encoded = QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
    return QStringLiteral("file:") + QString::fromLatin1(encoded)
           + (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw"));
}

namespace {

// How long a server that does not answer is waited for, in seconds.
constexpr int ServerConnectTimeoutS = 5;

bool isServerUri(const QString &path)
{
    return path.startsWith(QLatin1String("postgresql://")) || path.startsWith(QLatin1String("postgres://"));
}

// A connection to the caller's database on a PostgreSQL server, given as
// postgresql://user:password@host:port/database?sslmode=…, its tables in the schema "quillon".
void setUpServer(QSqlDatabase &db, const QUrl &url, bool readOnly)
{
    db.setHostName(url.host());
    db.setPort(url.port(5432));
    db.setDatabaseName(url.path().mid(1));
    db.setUserName(url.userName());
    if (!url.password().isEmpty())
        db.setPassword(url.password());
    const QString sslmode = QUrlQuery(url).queryItemValue(QStringLiteral("sslmode"));
    QString options = QStringLiteral("-c search_path=quillon");
    if (readOnly)
        options += QStringLiteral(" -c default_transaction_read_only=on");
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;sslmode=%2;application_name=Postora;options='%3'")
                             .arg(ServerConnectTimeoutS)
                             .arg(sslmode.isEmpty() ? QStringLiteral("prefer") : sslmode, options));
}

} // namespace

SqlConnection::SqlConnection(const QString &path, bool readOnly, QString &error)
    : m_name(QStringLiteral("postora-") + QUuid::createUuid().toString(QUuid::WithoutBraces)), m_error(error)
{
    QString shown = path;
    bool opened = false;
    {
        QSqlDatabase db;
        if (isServerUri(path)) {
            const QUrl url(path, QUrl::StrictMode);
            shown = url.toString(QUrl::RemovePassword | QUrl::RemoveQuery);
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
            setUpServer(db, url, readOnly);
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
            db.setDatabaseName(sqliteUri(path, readOnly));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        }
        opened = !path.isEmpty() && db.open();
        if (!opened)
            m_error = QStringLiteral("%1 を開けません（%2）").arg(shown, db.lastError().text());
    }
    m_open = opened;
}

SqlConnection::~SqlConnection()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase SqlConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

bool SqlConnection::exec(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    if (!q.prepare(sql)) {
        m_error = q.lastError().text();
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    return run(q);
}

bool SqlConnection::exec(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db());
    return exec(q, sql, values);
}

bool SqlConnection::run(QSqlQuery &q)
{
    if (!q.exec()) {
        m_error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace yubin
