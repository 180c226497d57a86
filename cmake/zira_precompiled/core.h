// The headers nearly every translation unit of the lower layers parses: Qt's core and QCoro cost
// far more to read than our own code, so they are read once per build. A header only a few files
// use (the JSON library, the sockets) stays out: every compile loads the whole precompiled header,
// and loading costs time in proportion to its size.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimer>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>
