#pragma once

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// One file type the dialogs offer: its label and its extension without the dot.
struct FileTypeFilter {
    QString label;
    QString extension;
};

// Where to save, and which of the offered file types was chosen (its place in the list).
struct SaveFileChoice {
    QString path;
    int typeIndex = 0;
};

// The platform's open and save dialogs, behind an interface so that tests can script them.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // The path the user chose, or nothing when the dialog was cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFileName(QString suggestedName,
                                                             FileTypeFilter filter) = 0;
    virtual QCoro::Task<std::optional<QString>> openFileName(FileTypeFilter filter) = 0;
    // A save dialog offering several file types, the first one chosen at first. By default the
    // dialog of one type, for dialogs that know no other.
    virtual QCoro::Task<std::optional<SaveFileChoice>> saveFileNameOfType(QString suggestedName,
                                                                          QList<FileTypeFilter> types);
};
