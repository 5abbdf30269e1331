#include "PlaybackCore/Media/MediaFormatting.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace orvanto::MediaFormatting {

namespace {

std::string upperCased(std::string_view code) {
    std::string upper(code);
    for (auto& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

} // namespace

std::string languageDisplayName(std::string_view code) {
    return languageDisplayName(code, icu::Locale::getDefault().getName());
}

std::string languageDisplayName(std::string_view code, std::string_view localeId) {
    if (code.empty()) {
        return {};
    }
    // ISO 639-2 codes, bibliographic (fre, ger) or terminological (fra, deu), become ICU
    // language ids ("fr", "de"); region subtags are ignored.
    icu::Locale canonical = icu::Locale::createCanonical(std::string(code).c_str());
    std::string language = canonical.isBogus() ? std::string() : canonical.getLanguage();
    if (language.empty()) {
        return upperCased(code);
    }
    icu::UnicodeString name;
    icu::Locale(language.c_str())
        .getDisplayLanguage(icu::Locale(std::string(localeId).c_str()), name);
    std::string text;
    name.toUTF8String(text);
    // ICU answers with the id itself when its data has no name for it.
    if (text.empty() || text == language) {
        return upperCased(code);
    }
    return text;
}

} // namespace orvanto::MediaFormatting
