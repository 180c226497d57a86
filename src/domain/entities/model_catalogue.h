#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace ModelCatalogue {

inline constexpr int kModelCount = 68;

// The display name of the model whose identifier is exactly `id` ("7", not "007").
std::optional<QString> displayName(QStringView id);

struct Category {
    QString name;
    QList<int> memberIds;
    QList<QString> memberNames; // the display names of memberIds, in the same order
};

// The product categories of the discovery filter, in menu order.
const QList<Category>& categories();

} // namespace ModelCatalogue
