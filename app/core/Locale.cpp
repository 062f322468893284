/*
 * Reduces a locale to one spelling, then matches it by prefix to pick a language name or a
 * culture. Both lookups end in an English default, so an empty or unknown locale still gives a
 * usable answer.
 */
#include "app/core/Locale.hpp"

#include "platform/culture.hpp"

namespace {

// "zh-TW" and "zh_TW.UTF-8" alike: the language and region, joined by "_".
std::string Normalised(std::string_view locale) {
    std::string code(locale.substr(0, locale.find_first_of(".@")));
    for (char& c : code)
        if (c == '-') c = '_';
    return code;
}

// The prefix must end where the code ends or at a "_": "de" matches "de" and "de_AT" but not
// "den". Case counts.
bool StartsWith(const std::string& code, std::string_view prefix) {
    return code.compare(0, prefix.size(), prefix) == 0 &&
           (code.size() == prefix.size() || code[prefix.size()] == '_');
}

}  // namespace

std::string LanguageOfLocale(std::string_view locale) {
    struct Entry {
        std::string_view prefix;
        const char* language;
    };
    // The first match wins, so the two Chinese regions must stay above the bare "zh", which would
    // match them too.
    static constexpr Entry LANGUAGES[] = {
        {"zh_TW", "ChineseTraditional"}, {"zh_HK", "ChineseTraditional"}, {"zh", "ChineseSimplified"},
        {"ar", "Arabic"},     {"fr", "French"},     {"de", "German"},   {"id", "Indonesian"}, {"it", "Italian"},
        {"ja", "Japanese"},   {"ko", "Korean"},     {"pt", "Portuguese"}, {"ru", "Russian"},  {"es", "Spanish"},
        {"th", "Thai"},       {"tr", "Turkish"},    {"vi", "Vietnamese"}, {"nl", "Dutch"},    {"pl", "Polish"},
    };
    const std::string code = Normalised(locale);
    for (const auto& entry : LANGUAGES)
        if (StartsWith(code, entry.prefix)) return entry.language;
    return "English";
}

const platform::Culture& CultureOfLocale(std::string_view locale) {
    const std::string code = Normalised(locale);
    if (StartsWith(code, "de")) return platform::Culture::Get("de-DE");
    if (StartsWith(code, "fr")) return platform::Culture::Get("fr-FR");
    return platform::Culture::EnUs();
}
