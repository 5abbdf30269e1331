#pragma once
// The program's one reverse-DNS application id. The desktop entry, the AppStream file and the
// icon are installed under this name (data/), the running instance owns it on the session bus,
// and the media-player bus name is made from it.

namespace orvanto::ApplicationId {

inline constexpr char name[] = "io.github.orvanto.Orvanto";
// The application's object on the session bus: the id with its dots as slashes.
inline constexpr char objectPath[] = "/io/github/orvanto/Orvanto";

} // namespace orvanto::ApplicationId
