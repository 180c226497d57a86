#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// One file type the dialogs offer: its label and its extension without the dot.
struct FileTypeFilter {
    QString label;
    QString extension;
};

// The platform's open and save dialogs, behind an interface so that tests can script them.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The path the user chose, or nothing when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFileName(QString suggestedName,
                                                             FileTypeFilter filter) = 0;
    virtual QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter filter) = 0;
};

// The native dialogs, modal to the active window. They open in the user's documents folder,
// then, for the rest of the run, in the folder of the last file chosen, as the platform's own
// dialogs do.
class NativeFileDialogs final : public FileDialogs {
public:
    QCoro::Task<std::optional<QString>> saveFileName(QString suggestedName, FileTypeFilter filter) override;
    QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter filter) override;

private:
    QString _startFolder() const;
    void _remember(const QString& path);

    QString _lastFolder;
};
