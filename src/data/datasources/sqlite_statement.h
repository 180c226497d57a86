#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// An SQLite call that failed, with its extended result code: a damaged file, a full disk and a
// file that refuses writes are told apart by it.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const char* message);
    int code;
    // The file is not a database, or not a whole one: it is set aside, not written again.
    bool isDamage() const;
    // The disk has no room left.
    bool isFull() const;
};

// One prepared statement, reset after every use, with its values bound by position. Every value
// reaches SQL through a bound parameter, never through the statement's text.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, qint64 value);
    // A negative value is stored as NULL.
    SqliteStatement& bindNullable(int index, qint64 value);
    SqliteStatement& bind(int index, const QString& text);
    SqliteStatement& bindBlob(int index, const QByteArray& bytes);
    // True while there is a row to read.
    bool step();
    void run();
    // Ends a read before its last row.
    void reset();
    qint64 integer(int column) const;
    // -1 for NULL.
    qint64 nullable(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    void check(int rc) const;
    sqlite3* _db;
    sqlite3_stmt* _statement = nullptr;
};

// Runs statements that bind nothing and return nothing.
void sqliteExec(sqlite3* db, const char* sql);
// The first column of the first row of a statement that binds nothing (0 without a row).
qint64 sqliteInteger(sqlite3* db, const char* sql);
