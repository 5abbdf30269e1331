// Fuzz target: the library document is decoded from arbitrary text; whatever decodes is
// encoded again and must decode to an equal document (a round trip may not lose or change
// an entry). Any crash, leak, undefined behaviour or failed round trip is a finding.

#include "PlaybackCore/Library/LibraryDocument.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)orvanto::probeSchemaVersion(text);
    orvanto::LibraryDocument document;
    try {
        document = orvanto::decodeLibraryDocument(text);
    } catch (const orvanto::LibraryDecodeError&) {
        return 0;
    }
    std::string encoded;
    try {
        encoded = orvanto::encodeLibraryDocument(document);
    } catch (const std::invalid_argument&) {
        return 0; // a text that is not UTF-8 or a number JSON cannot hold
    }
    if (!(orvanto::decodeLibraryDocument(encoded) == document)) {
        std::abort(); // the round trip changed the document
    }
    return 0;
}
