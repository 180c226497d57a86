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
