#include "data/models/device_model.h"

#include "domain/entities/text_limit.h"

#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace {

QString lineValue(QStringView line) {
    const QStringView trimmed = line.trimmed();
    return trimmed.isEmpty() ? kPlaceholder : trimmed.toString();
}

bool isReplyLineCount(qsizetype lineCount) {
    return lineCount == 2 || lineCount == 4 || lineCount == 5 || lineCount == 6;
}

} // namespace

const QString DeviceModel::kRequestMarker = u"Discovery:"_s;

DeviceModel DeviceModel::fromPayload(const QString& payload, const QString& senderAddress) {
    QString text = payload;
    text.remove(QChar(u'\0'));
    const QStringView body = QStringView(text).trimmed();

    DeviceFields fields;
    fields.ip = senderAddress.trimmed();

    // Count first: a reply of any other length is not read at all, however long it is. A "\r"
    // before a "\n" belongs to the line break and is trimmed away with the line.
    const qsizetype lineCount = body.count(u'\n') + 1;
    if (!isReplyLineCount(lineCount))
        return DeviceModel(std::move(fields));

    QVarLengthArray<QString, 6> lines;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = body.indexOf(u'\n', start);
        const qsizetype length = (end < 0 ? body.size() : end) - start;
        // A line the program could not store is no reply of a device.
        if (length > kMaxTextLength)
            return DeviceModel(DeviceFields{.ip = fields.ip});
        lines.append(lineValue(body.sliced(start, length)));
        if (end < 0)
            break;
        start = end + 1;
    }

    fields.host = lines[0];
    fields.mac = lines[1];
    if (lineCount >= 4) {
        fields.hardware = lines[2];
        fields.modelo = lines[3];
    }
    if (lineCount >= 5)
        fields.ziraOs = lines[4];
    if (lineCount == 6)
        fields.porta = lines[5];
    return DeviceModel(std::move(fields));
}

bool DeviceModel::hasReplyShape(const QString& payload) {
    QString text = payload;
    text.remove(QChar(u'\0'));
    return isReplyLineCount(QStringView(text).trimmed().count(u'\n') + 1);
}

bool DeviceModel::isValidDiscoveryResponse() const {
    return host() != kPlaceholder && mac() != kPlaceholder && !ip().isEmpty() &&
           !host().contains(kRequestMarker);
}
