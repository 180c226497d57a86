#pragma once

#include "core/file_dialogs.h"

// The native dialogs, modal to the active window. They open in the user's documents folder,
// then, for the rest of the run, in the folder of the last file chosen, as the platform's own
// dialogs do.
class NativeFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFileName(QString suggestedName, FileTypeFilter filter) override;
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter filter) override;
    QCoro::Task<std::optional<SaveFileChoice>> saveFileNameOfType(QString suggestedName,
                                                                  QList<FileTypeFilter> types) override;

private:
    QString _startFolder() const;
    void _remember(const QString& path);

    QString _lastFolder;
};
