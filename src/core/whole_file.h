#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

// A file that could not be read or written. The message is in Portuguese where we can say the
// cause ourselves (a full disk, something that is not a file, a file too large), and the
// system's own words otherwise.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString& message);
    const QString& message() const { return _message; }

private:
    QString _message;
};

// The whole content of a regular file of at most `maxBytes`. Anything else (a folder, a device,
// a pipe that might never end) is refused before a byte is read.
QByteArray readWholeFile(const QString& path, qint64 maxBytes);

// Writes `bytes` as the whole content of the file at `path`, all or nothing: a failed write
// leaves what was there before. A path that names something other than a regular file (a
// folder, a device, a pipe) is refused rather than replaced.
void writeWholeFile(const QString& path, QByteArrayView bytes);
