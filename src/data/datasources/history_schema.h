#pragma once

#include <QString>

struct sqlite3;

// The layout of the reachability history file, by its `user_version`, and the steps from each
// older layout to the current one.
//
//   1  per-minute figures, a row each (`minutes`)
//   2  the figures packed per device and hour (`minute_blocks`) for the last two days, and per
//      device and day in quarter hours (`quarter_blocks`) for the rest of the week
namespace HistorySchema {

// Marks the file as ours: a file with another mark is not read.
inline constexpr int kApplicationId = 0x5A495241; // "ZIRA"
inline constexpr int kVersion = 2;

// What the first bytes of a file say, read without opening it as a database, so that a file of a
// newer version is never touched, not even by opening it for writing.
struct Header {
    bool exists = false; // a file (not a folder) is there
    qint64 size = 0;
    bool isDatabase = false; // the first 100 bytes are an SQLite header
    int applicationId = 0;
    int version = 0;
    bool isOurs() const { return isDatabase && applicationId == kApplicationId; }
};
Header readHeader(const QString& path);

// Creates the current layout in an empty database, in one transaction.
void create(sqlite3* db);
// Brings a file of an older version of ours to the current layout, in one transaction: it is
// migrated whole or left as it was.
void migrate(sqlite3* db, int fromVersion);

} // namespace HistorySchema
