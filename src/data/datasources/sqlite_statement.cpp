/*
 * Wraps SQLite's C calls so that a failed result code becomes a SqliteError. A statement is
 * prepared once, then bound, stepped and read, and step resets it by itself at the end or on
 * failure. A read left before its last row needs reset before the next bind. Bound values outlast
 * a reset, so a value not bound again is used again.
 */
#include "data/datasources/sqlite_statement.h"

#include <sqlite3.h>

SqliteError::SqliteError(int code, const char* message)
    : std::runtime_error(message ? message : "sqlite")
    , code(code) {}

bool SqliteError::isDamage() const {
    // The low byte of an extended code is its primary code: 267 (SQLITE_CORRUPT_VTAB) gives 11,
    // SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

bool SqliteError::isFull() const {
    return (code & 0xFF) == SQLITE_FULL;
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
    : _db(db) {
    // Compiles only the first statement in `sql`. On failure SQLite leaves the handle null, so
    // nothing needs finalizing when the constructor throws.
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &_statement, nullptr);
    if (rc != SQLITE_OK)
        throw SqliteError(rc, sqlite3_errmsg(db));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(_statement);
}

// Parameters count from 1, while the columns read back count from 0.
SqliteStatement& SqliteStatement::bind(int index, qint64 value) {
    check(sqlite3_bind_int64(_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bindNullable(int index, qint64 value) {
    check(value < 0 ? sqlite3_bind_null(_statement, index) : sqlite3_bind_int64(_statement, index, value));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as `utf8` is gone when this returns.
    check(sqlite3_bind_text(_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const QByteArray& bytes) {
    check(sqlite3_bind_blob(_statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(_statement);
    if (rc == SQLITE_ROW)
        return true;
    // SQLite refuses to bind to a statement that is still running, so it is reset before the error
    // is thrown too.
    sqlite3_reset(_statement);
    if (rc != SQLITE_DONE)
        throw SqliteError(rc, sqlite3_errmsg(_db));
    return false;
}

// Steps to the end and discards the rows, if there are some.
void SqliteStatement::run() {
    while (step()) {
    }
}

void SqliteStatement::reset() {
    sqlite3_reset(_statement);
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(_statement, column);
}

qint64 SqliteStatement::nullable(int column) const {
    return sqlite3_column_type(_statement, column) == SQLITE_NULL ? -1
                                                                  : sqlite3_column_int64(_statement, column);
}

QString SqliteStatement::text(int column) const {
    // The text is asked for before its length, so that the length counts UTF-8 bytes. A NULL
    // column gives a null pointer and length 0, hence an empty string.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(_statement, column));
}

QByteArray SqliteStatement::blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(_statement, column));
    return QByteArray(bytes, sqlite3_column_bytes(_statement, column));
}

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK)
        throw SqliteError(rc, sqlite3_errmsg(_db));
}

void sqliteExec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The error copies the message, so it is built before the message is freed.
        const SqliteError error(rc, message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw error;
    }
}

qint64 sqliteInteger(sqlite3* db, const char* sql) {
    SqliteStatement statement(db, sql);
    // Read before the reset, which ends the row.
    const qint64 value = statement.step() ? statement.integer(0) : 0;
    statement.reset();
    return value;
}
