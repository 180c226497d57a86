#pragma once

// What every parse of JSON text does around the parser: the nesting checked first, and the
// parser's errors turned into JsonFormatError with our messages. For the readers in core.

#include "core/json_text.h"

#include <string_view>

// A JsonFormatError when `text` nests deeper than kMaxJsonDepth, counted before anything is
// parsed.
void checkJsonNesting(std::string_view text);

// The parser's own messages are English and name its internals: the user gets ours.
template <typename Parse> auto parseWithOurMessages(std::string_view text, Parse parse) {
    using namespace Qt::StringLiterals;
    checkJsonNesting(text);
    try {
        return parse();
    } catch (const nlohmann::json::parse_error& error) {
        if (error.byte >= text.size())
            throw JsonFormatError(u"JSON inválido: o texto termina antes do fim dos dados"_s);
        throw JsonFormatError(u"JSON inválido perto da posição %1"_s.arg(error.byte));
    } catch (const nlohmann::json::out_of_range&) {
        // The one range error parsing raises: a number too large for a double, such as 1e999.
        throw JsonFormatError(u"JSON inválido: um número é grande demais"_s);
    } catch (const nlohmann::json::exception&) {
        throw JsonFormatError(u"JSON inválido"_s);
    }
}
