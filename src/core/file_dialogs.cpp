#include "core/file_dialogs.h"

#include <QApplication>
#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace {
QString nameFilter(const FileTypeFilter& filter) {
    return filter.label + u" (*."_s + filter.extension + u')';
}
} // namespace

QCoro::Task<std::optional<QString>> NativeFileDialogs::saveFileName(QString suggestedName, FileTypeFilter filter) {
    // The path is taken exactly as the user gave it: no extension is added behind their back.
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggestedName,
                                                      nameFilter(filter), nullptr, QFileDialog::Options());
    co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::openFileName(FileTypeFilter filter) {
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(),
                                                      nameFilter(filter));
    co_return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

QCoro::Task<std::optional<SaveFileChoice>> FileDialogs::saveFileNameOfType(QString suggestedName,
                                                                          QList<FileTypeFilter> types) {
    const std::optional<QString> path = co_await saveFileName(std::move(suggestedName), types.value(0));
    co_return path ? std::optional<SaveFileChoice>(SaveFileChoice{*path, 0}) : std::nullopt;
}

QCoro::Task<std::optional<SaveFileChoice>> NativeFileDialogs::saveFileNameOfType(QString suggestedName,
                                                                                QList<FileTypeFilter> types) {
    QStringList filters;
    for (const FileTypeFilter& type : std::as_const(types))
        filters.append(nameFilter(type));
    QString chosenFilter = filters.value(0);
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString(), suggestedName,
                                                      filters.join(u";;"_s), &chosenFilter, QFileDialog::Options());
    if (path.isEmpty())
        co_return std::nullopt;
    co_return SaveFileChoice{path, int(std::max<qsizetype>(0, filters.indexOf(chosenFilter)))};
}
