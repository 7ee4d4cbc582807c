// Where the data lives: the settings file and its URL, the password's protection, and the
// connection test against the test server and against addresses that cannot answer.
#include "app/DataSource.h"
#include "app/ServerConnection.h"
#include "support/EngineTest.h"
#include "support/TestServer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct UrlCase {
    const char *url;
    const char *host; // nullptr: refused
    int port;
    const char *database;
    const char *user;
    const char *sslmode;
    const char *why; // part of the refusal
};

const UrlCase kUrls[] = {
    {"postgresql://quillon@db.example:5433/books?sslmode=require", "db.example", 5433, "books", "quillon", "require", ""},
    {"postgres://127.0.0.1/books", "127.0.0.1", 5432, "books", "", "prefer", ""},
    {"postgresql://%E5%BA%97@host/%E5%B8%B3%E7%B0%BF", "host", 5432, "帳簿", "店", "prefer", ""},
    {"postgresql://u@[::1]:6000/b", "::1", 6000, "b", "u", "prefer", ""},
    {"mysql://u@host/books", nullptr, 0, "", "", "", "postgresql://"},
    {"/home/shop/QLNVData.mdb", nullptr, 0, "", "", "", "postgresql://"},
    {"postgresql://u@/books", nullptr, 0, "", "", "", "ホストがありません"},
    {"postgresql://u@host", nullptr, 0, "", "", "", "データベース名がありません"},
    {"postgresql://u@host/a/b", nullptr, 0, "", "", "", "データベース名がありません"},
    {"postgresql://u@host:0/books", nullptr, 0, "", "", "", "ポート番号"},
    {"postgresql://u@host/books?sslmode=maybe", nullptr, 0, "", "", "", "sslmode=maybe"},
    {"postgresql://u@host/books?options=-c%20x", nullptr, 0, "", "", "", "options は使えない指定です"},
};

TEST(DataSource, UrlsAreTakenOrRefusedWithTheReason)
{
    for (const UrlCase &c : kUrls) {
        SCOPED_TRACE(c.url);
        QString problem;
        const auto address = db::parseServerUrl(QString::fromUtf8(c.url), &problem);
        if (!c.host) {
            EXPECT_FALSE(address);
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.why))) << problem.toStdString();
            continue;
        }
        ASSERT_TRUE(address) << problem.toStdString();
        EXPECT_EQ(address->host, QString::fromUtf8(c.host));
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->database, QString::fromUtf8(c.database));
        EXPECT_EQ(address->user, QString::fromUtf8(c.user));
        EXPECT_EQ(address->sslmode, QString::fromUtf8(c.sslmode));
    }
}

TEST(DataSource, ARefusedUrlIsShownWithoutItsPassword)
{
    QString problem;
    EXPECT_FALSE(db::parseServerUrl(QStringLiteral("postgresql://shop:s3cret@host/books?sslmode=x"), &problem));
    EXPECT_FALSE(problem.contains(QStringLiteral("s3cret"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("postgresql://shop@host/books"))) << problem.toStdString();
}

class SettingsFile : public ::testing::Test
{
protected:
    QString write(const QByteArray &text, QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        EXPECT_TRUE(QFile::setPermissions(path, mode));
        return path;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quillon.conf"));
};

TEST_F(SettingsFile, NoFileOrAnEmptyUrlIsTheLocalFile)
{
    for (const QByteArray &text : {QByteArray(), QByteArray("[data]\nurl=\n"), QByteArray("[other]\nurl=postgresql://u@h/b\n")}) {
        write(text);
        const db::DataSource source = db::readDataSource(path);
        EXPECT_FALSE(source.isServer()) << text.constData();
        EXPECT_TRUE(source.problem.isEmpty()) << text.constData();
    }
    const db::DataSource missing = db::readDataSource(dir.filePath(QStringLiteral("none.conf")));
    EXPECT_FALSE(missing.isServer());
    EXPECT_TRUE(missing.problem.isEmpty());
}

TEST_F(SettingsFile, APasswordIsUsedOnlyWhileNoOneElseCanReadTheFile)
{
    // Commas, equals signs and an '@' at the start are part of the password.
    const QByteArray text = "# the shop's books\n[data]\nurl = postgresql://shop@db.example/books\npassword = @a,b=c\n";
    write(text);
    db::DataSource source = db::readDataSource(path);
    ASSERT_TRUE(source.isServer()) << source.problem.toStdString();
    EXPECT_EQ(source.server->password, QStringLiteral("@a,b=c"));
    EXPECT_EQ(source.server->place(), QStringLiteral("db.example:5432/books"));

    for (const QFile::Permissions others : {QFile::ReadGroup, QFile::ReadOther, QFile::WriteOther}) {
        write(text, QFile::ReadOwner | QFile::WriteOwner | others);
        source = db::readDataSource(path);
        EXPECT_FALSE(source.isServer()) << "nothing is opened with a password others can read";
        EXPECT_EQ(source.problem, QStringLiteral("設定ファイル %1 にパスワードがありますが、ほかの利用者も読めるため使いません。"
                                                 "chmod 600 %1 としてから起動し直してください。")
                                      .arg(path));
    }
    // Without a password (libpq's password file) the mode does not matter.
    write("[data]\nurl=postgresql://shop@db.example/books\n", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    EXPECT_TRUE(db::readDataSource(path).isServer());
}

TEST_F(SettingsFile, AnUnreadableFileOrABadUrlNamesTheProblemAndOpensNothing)
{
    write("[data]\nurl=postgresql://shop@db.example/books\n", {});
    if (QFile(path).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running as a user who reads any file";
    db::DataSource source = db::readDataSource(path);
    EXPECT_FALSE(source.isServer());
    EXPECT_TRUE(source.problem.startsWith(QStringLiteral("設定ファイル %1 を読めません").arg(path))) << source.problem.toStdString();

    write("[data]\nurl=ftp://db.example/books\n");
    source = db::readDataSource(path);
    EXPECT_FALSE(source.isServer());
    EXPECT_TRUE(source.problem.startsWith(QStringLiteral("データの保存先 ftp://db.example/books は使えません"))) << source.problem.toStdString();
}

TEST(ConnectionTest, NamesTheServerAndWhyItCannotBeUsed)
{
    const auto server = testserver::address();
    QUILLON_NEEDS_TEST_SERVER();
    testserver::Database empty;
    ASSERT_TRUE(empty.isValid());
    db::ServerAddress refused = *server;
    refused.port = testserver::closedPort();
    db::ServerAddress wrongPassword = *server;
    wrongPassword.password = QStringLiteral("not-the-password");
    db::ServerAddress noSuchDatabase = *server;
    noSuchDatabase.database = QStringLiteral("quillon_no_such_database");

    const struct {
        const char *what;
        db::ServerAddress address;
        QString cause;
    } cases[] = {
        {"a port nobody listens on", refused,
         QStringLiteral("ホスト 127.0.0.1 のポート %1 で接続を断られました。").arg(refused.port)},
        {"a wrong password", wrongPassword,
         QStringLiteral("利用者 %1 のパスワードが違うか").arg(server->user)},
        {"a database that is not there", noSuchDatabase,
         QStringLiteral("データベース %1 に入れません").arg(noSuchDatabase.database)},
        {"a database without the program's tables", empty.address(),
         QStringLiteral("このデータベースにはこのプログラムの表がありません")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const db::ConnectionTest test = db::testServerConnection(c.address);
        EXPECT_FALSE(test.ok);
        EXPECT_TRUE(test.text.startsWith(QStringLiteral("データベースサーバー %1 に接続できません。").arg(c.address.place())))
            << test.text.toStdString();
        EXPECT_TRUE(test.text.contains(c.cause)) << test.text.toStdString();
    }
}

} // namespace
