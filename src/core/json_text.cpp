#include "core/json_text.h"

using namespace Qt::StringLiterals;

JsonFormatError::JsonFormatError(const QString& message)
    : std::runtime_error(message.toStdString())
    , _message(message) {}

std::string toUtf8String(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

QString fromUtf8String(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

nlohmann::ordered_json parseJsonText(const QString& text) {
    try {
        return nlohmann::ordered_json::parse(toUtf8String(text));
    } catch (const nlohmann::json::parse_error& error) {
        throw JsonFormatError(u"JSON inválido: "_s + QString::fromUtf8(error.what()));
    }
}

QString compactJsonText(const nlohmann::ordered_json& value) {
    // Replace rather than throw on bad UTF-8: our strings come from QString and are always valid,
    // so this only guards against a future caller.
    return fromUtf8String(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<QString> optionalJsonString(const nlohmann::ordered_json& object, std::string_view key) {
    const auto member = object.find(key);
    if (member == object.end() || member->is_null())
        return std::nullopt;
    if (!member->is_string())
        throw JsonFormatError(
            u"o campo \"%1\" não é texto"_s.arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
    return fromUtf8String(member->get_ref<const std::string&>());
}

QString requiredJsonString(const nlohmann::ordered_json& object, std::string_view key) {
    if (auto value = optionalJsonString(object, key))
        return *std::move(value);
    throw JsonFormatError(
        u"o campo \"%1\" está ausente"_s.arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}
