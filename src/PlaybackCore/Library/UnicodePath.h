#pragma once
// Text comparison for paths and resume keys: two texts are the same when they are
// canonically equivalent Unicode (precomposed "é" equals "e" + U+0301), with letter case
// significant. Texts that are not valid UTF-8 compare byte for byte.

#include <string>
#include <string_view>

namespace orvanto {

// True when `text` is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// The canonical (NFC) spelling of `text`; `text` unchanged when it is not valid UTF-8.
std::string canonicalForm(std::string_view text);

// Canonical equivalence.
bool canonicallyEqual(std::string_view a, std::string_view b);

// Orders texts by their canonical spelling, so canonically equivalent texts are one key
// of an ordered container.
struct CanonicalLess {
    bool operator()(std::string_view a, std::string_view b) const;
};

} // namespace orvanto
