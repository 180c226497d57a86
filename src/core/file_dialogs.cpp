/*
 * Saves through the one-type dialog, so any choice reports type 0.
 */
#include "core/file_dialogs.h"

QCoro::Task<std::optional<SaveFileChoice>> FileDialogs::saveFileNameOfType(QString suggestedName,
                                                                           QList<FileTypeFilter> types) {
    // value(0) gives an empty filter when the list is empty.
    const std::optional<QString> path = co_await saveFileName(std::move(suggestedName), types.value(0));
    co_return path ? std::optional<SaveFileChoice>(SaveFileChoice{*path, 0}) : std::nullopt;
}
