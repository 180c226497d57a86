#pragma once

// The benchmarks' options: "--name N" pairs, anywhere on the command line.

#include <QString>
#include <QStringList>

namespace bench {

// The number after `name`, or `fallback` when the option is not given.
inline int intArgument(const QStringList& arguments, const QString& name, int fallback) {
    const auto at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1).toInt() : fallback;
}

} // namespace bench
