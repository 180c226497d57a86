#include "core/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kReadPiece = qint64(64) * 1024;
const QString kNotAFile = u"não é um arquivo comum"_s;
const QString kDiskFull = u"o disco está cheio"_s;

// The system describes a full disk in its own words (or as an unknown error): when there is
// less room on the disk than the write needed, say so plainly.
QString writeFailure(const QString& path, qint64 needed, const QString& systemMessage) {
    const QStorageInfo storage(QFileInfo(path).absolutePath());
    if (storage.isValid() && storage.isReady() && storage.bytesAvailable() < needed)
        return kDiskFull;
    return systemMessage;
}

} // namespace

FileError::FileError(const QString& message)
    : std::runtime_error(message.toStdString())
    , _message(message) {}

QByteArray readWholeFile(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FileError(kNotAFile);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(file.errorString());
    const auto tooLarge = [maxBytes] {
        return FileError(u"o arquivo tem mais de %1 MB"_s.arg(maxBytes / (qint64(1024) * 1024)));
    };
    if (file.size() > maxBytes)
        throw tooLarge();
    // What the file holds is read at once, and no more memory is taken than that; then the rest
    // in small pieces, until its end or one byte past the limit: a file that grew since its size
    // was taken, or one that tells no size, is caught too.
    QByteArray bytes = file.read(file.size());
    while (file.error() == QFileDevice::NoError && bytes.size() <= maxBytes) {
        const QByteArray more = file.read(std::min(kReadPiece, maxBytes + 1 - qint64(bytes.size())));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError)
        throw FileError(file.errorString());
    if (bytes.size() > maxBytes)
        throw tooLarge();
    return bytes;
}

void writeWholeFile(const QString& path, QByteArrayView bytes) {
    // A save file would be renamed over whatever is there; for a device or a pipe that means
    // replacing it, and a folder cannot be written at all.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FileError(kNotAFile);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(writeFailure(path, bytes.size(), file.errorString()));
    // The explicit flush matters: a commit whose own final flush fails (a disk that filled up)
    // still reports success, and leaves a cut-off file in place of the old one.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush() || !file.commit())
        throw FileError(writeFailure(path, bytes.size(), file.errorString()));
}
