#include "core/json_text.h"

#include "core/json_parse.h"

using namespace Qt::StringLiterals;

namespace {

nlohmann::ordered_json parseChecked(std::string_view text) {
    return parseWithOurMessages(text, [&] { return nlohmann::ordered_json::parse(text); });
}

// The offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), or nothing when the whole text is well formed.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        if (size - i < std::size_t(length))
            return i;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return i;
        }
        i += std::size_t(length);
    }
    return std::nullopt;
}

} // namespace

// Containers opened and not yet closed, counted over the raw text before the parser builds
// anything, so that nothing deeper than kMaxJsonDepth is ever taken apart or put together.
void checkJsonNesting(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxJsonDepth)
                throw JsonFormatError(u"JSON inválido: mais de %1 níveis de listas e objetos, na posição %2"_s
                                          .arg(kMaxJsonDepth)
                                          .arg(i + 1));
            break;
        case ']':
        case '}':
            --depth; // a stray closer is the parser's to report
            break;
        default:
            break;
        }
    }
}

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
    return parseChecked(toUtf8String(text));
}

nlohmann::ordered_json parseJsonUtf8(std::string_view bytes) {
    // Bytes that are not UTF-8 make a file that cannot be read; guessing at them (U+FFFD) would
    // bring made-up names into the user's lists.
    if (const auto offset = firstInvalidUtf8(bytes))
        throw JsonFormatError(u"o texto não está em UTF-8 (byte inválido na posição %1)"_s.arg(*offset + 1));
    return parseChecked(bytes);
}

QString compactJsonText(const nlohmann::ordered_json& value) {
    // Replace rather than throw on bad UTF-8: our strings come from QString and are always valid,
    // so this only guards against a future caller.
    return fromUtf8String(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void appendJsonString(std::string& out, const QString& text) {
    // The escapes of the JSON library's compact writer: the short forms it knows, \u00xx in
    // lower case for the other control characters, everything else as it is.
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string bytes = toUtf8String(text);
    out.push_back('"');
    for (const char c : bytes) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\\u00";
                out.push_back(kHex[(c >> 4) & 0xF]);
                out.push_back(kHex[c & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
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
