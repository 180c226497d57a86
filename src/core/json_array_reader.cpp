#include "core/json_array_reader.h"

#include "core/json_parse.h"

bool forEachJsonArrayElement(const QString& text,
                             const std::function<void(const nlohmann::ordered_json&)>& element) {
    using Event = nlohmann::ordered_json::parse_event_t;
    const std::string utf8 = toUtf8String(text);
    bool topSeen = false;
    bool isArray = false;
    // Each element of the outer array is handed over when it is complete and then dropped from
    // the value being built, which stays an empty array however long the list.
    const nlohmann::ordered_json::parser_callback_t callback = [&](int depth, Event event,
                                                                   nlohmann::ordered_json& parsed) {
        if (depth == 0 && !topSeen) {
            topSeen = true;
            isArray = event == Event::array_start;
            return true;
        }
        if (!isArray || depth != 1 ||
            (event != Event::object_end && event != Event::array_end && event != Event::value))
            return true;
        element(parsed);
        return false;
    };
    parseWithOurMessages(utf8, [&] { return nlohmann::ordered_json::parse(utf8, callback); });
    return isArray;
}
