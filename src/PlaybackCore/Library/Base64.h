#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks) for the bookmark data
// kept in the library document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanto {

std::string base64Encode(const std::vector<std::uint8_t>& data);

// Absent unless `text` is padded Base64 of the standard alphabet with nothing else in it.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

} // namespace orvanto
