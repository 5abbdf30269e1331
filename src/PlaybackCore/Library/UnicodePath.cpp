/*
 * Compares texts by their NFC spelling, produced by ICU. Equality and ordering both rest on
 * canonicalForm, which hands back ASCII, malformed UTF-8 and text ICU fails on unchanged. ASCII is
 * tested first, so plain comparisons need no conversion.
 */
#include "PlaybackCore/Library/UnicodePath.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace orvanto {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    // The cast may wrap; comparing the result with the full size catches a text of 2^31 bytes or
    // more.
    if (static_cast<std::size_t>(length) != text.size()) {
        return false; // longer than ICU can index; never a path
    }
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        // U8_NEXT advances i and gives a negative code point for an ill-formed sequence.
        if (c < 0) {
            return false;
        }
    }
    return true;
}

std::string canonicalForm(std::string_view text) {
    // ASCII is its own canonical form; most paths are ASCII.
    if (isASCII(text) || !isValidUTF8(text)) {
        return std::string(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (nfc->isNormalized(source, status) && U_SUCCESS(status)) {
        return std::string(text);
    }
    // ICU calls do nothing once status holds a failure, so a failed isNormalized must not carry
    // over into normalize.
    status = U_ZERO_ERROR;
    icu::UnicodeString normalized = nfc->normalize(source, status);
    if (U_FAILURE(status)) {
        return std::string(text);
    }
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) {
        return true;
    }
    if (isASCII(a) && isASCII(b)) {
        return false;
    }
    return canonicalForm(a) == canonicalForm(b);
}

bool CanonicalLess::operator()(std::string_view a, std::string_view b) const {
    // Gives the same order as the general path, because canonicalForm returns ASCII unchanged.
    if (isASCII(a) && isASCII(b)) {
        return a < b;
    }
    return canonicalForm(a) < canonicalForm(b);
}

} // namespace orvanto
