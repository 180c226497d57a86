#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Writes `bytes` to `path` whole or not at all: the old file, if there was one, stays as it was
// until the new one is complete. Answers the reason when it could not.
std::optional<QString> writeWholeFile(const QString& path, const QByteArray& bytes);
