#pragma once

namespace hearthvane
{
// The maker's pages, opened from the editor.
inline constexpr const char* makerWebsiteUrl = "https://glasswing.example/";
inline constexpr const char* makerTipUrl = "https://glasswing.example/tip";
// The size of the maker's name at the foot of the window.
inline constexpr float makerLinkFontHeight = 14.0f;
} // namespace hearthvane
