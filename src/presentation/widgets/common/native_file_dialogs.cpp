#include "presentation/widgets/common/native_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString nameFilter(const FileTypeFilter& filter) {
    return filter.label + u" (*."_s + filter.extension + u')';
}

// The folder the platform keeps the user's documents in, or the home folder where it names none.
// Qt's dialogs, given no folder, would open in the process's working directory: for a program
// started from the Start menu, a folder of the system's.
QString platformFolder() {
    for (const auto location : {QStandardPaths::DocumentsLocation, QStandardPaths::HomeLocation}) {
        QString folder = QStandardPaths::writableLocation(location);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

} // namespace

QString NativeFileDialogs::_startFolder() const {
    if (!_lastFolder.isEmpty() && QFileInfo(_lastFolder).isDir())
        return _lastFolder;
    return platformFolder();
}

void NativeFileDialogs::_remember(const QString& path) {
    _lastFolder = QFileInfo(path).absolutePath();
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::saveFileName(QString suggestedName,
                                                                    FileTypeFilter filter) {
    // The suggested name stays as it is; only the folder it starts in is chosen here. The path
    // is taken exactly as the user gave it: no extension is added behind their back.
    const QString start = QDir(_startFolder()).filePath(suggestedName);
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), start,
                                                      nameFilter(filter), nullptr, QFileDialog::Options());
    if (path.isEmpty())
        co_return std::nullopt;
    _remember(path);
    co_return path;
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::openFileName(FileTypeFilter filter) {
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), _startFolder(),
                                                      nameFilter(filter));
    if (path.isEmpty())
        co_return std::nullopt;
    _remember(path);
    co_return path;
}

QCoro::Task<std::optional<SaveFileChoice>>
NativeFileDialogs::saveFileNameOfType(QString suggestedName, QList<FileTypeFilter> types) {
    QStringList filters;
    for (const FileTypeFilter& type : std::as_const(types))
        filters.append(nameFilter(type));
    QString chosenFilter = filters.value(0);
    const QString start = QDir(_startFolder()).filePath(suggestedName);
    const QString path =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), start, filters.join(u";;"_s),
                                     &chosenFilter, QFileDialog::Options());
    if (path.isEmpty())
        co_return std::nullopt;
    _remember(path);
    co_return SaveFileChoice{path, int(std::max<qsizetype>(0, filters.indexOf(chosenFilter)))};
}
