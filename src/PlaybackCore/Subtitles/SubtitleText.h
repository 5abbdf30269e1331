#pragma once
// Turns ASS/SSA event text (and any other subtitle text) into plain lines: override blocks,
// escape sequences and markup tags are removed. Pure functions on UTF-8 text.

#include <string>
#include <string_view>

namespace orvanto::SubtitleText {

// Plain text of an ASS/SSA text field, or of any subtitle text, in this order:
// override blocks "{…}" removed (nesting counted, an unmatched "}" dropped); "\N" and "\n"
// become line feeds, "\h" a space; tags matching </?[a-zA-Z][^>]*> removed; each line trimmed
// of spaces and tabs; the whole trimmed of white space and line breaks.
std::string plainTextFromASSText(std::string_view text);

// Plain text of one ASS/SSA event line as FFmpeg delivers it: the 9th comma-separated field
// (read order, layer, style, name, three margins, effect, text; the text keeps its commas),
// or the whole line when it has fewer than 9 fields.
std::string plainTextFromASSEvent(std::string_view line);

} // namespace orvanto::SubtitleText
