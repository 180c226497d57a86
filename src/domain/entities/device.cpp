#include "domain/entities/device.h"

#include "build_settings.h"
#include "domain/entities/mac_address.h"
#include "domain/entities/model_catalogue.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kPictureHost = QStringLiteral(ZIRA_PICTURE_HOST);
} // namespace

Device Device::receivedThrough(QString adapterName, QString localAddress) const {
    DeviceFields fields = _fields;
    fields.adapterName = std::move(adapterName);
    fields.localAddress = std::move(localAddress);
    return Device(std::move(fields));
}

QString Device::cleanModelId() const {
    QString digits;
    digits.reserve(_fields.modelo.size());
    for (QChar c : _fields.modelo) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits; // digits only, so nothing is left to trim
}

QString Device::nomeModelo() const {
    if (auto name = ModelCatalogue::displayName(cleanModelId()))
        return *name;
    if (!_fields.modelo.isEmpty() && _fields.modelo != kPlaceholder)
        return u"Modelo "_s + _fields.modelo;
    return u"Modelo Desconhecido"_s;
}

bool Device::hasZeroMac() const {
    // Only dashes, colons and spaces are read as separators here, as the warning has always read
    // them: an address written with dots (or tabs) is taken as it stands and is never unset.
    const bool otherSeparators = std::any_of(_fields.mac.cbegin(), _fields.mac.cend(), [](QChar c) {
        return isMacSeparator(c) && c != u'-' && c != u':' && c != u' ';
    });
    // Also the placeholder, which is nothing but dashes.
    return !otherSeparators && macMatchKey(_fields.mac).isEmpty();
}

DeviceIdentity Device::identity() const {
    return DeviceIdentity{_fields.mac, hasZeroMac() ? _fields.ip : QString()};
}

QString Device::webUrl() const {
    return u"http://"_s + _fields.ip + u':' + _fields.porta;
}

QString Device::imageUrl() const {
    const QString id = cleanModelId();
    if (id.isEmpty())
        return {};
    return u"https://"_s + kPictureHost + u"/wp-content/uploads/zira_discovery/devices/"_s + id + u".png"_s;
}
