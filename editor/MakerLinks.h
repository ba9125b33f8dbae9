#pragma once

namespace hearthvane
{
// The maker's pages, opened from the editor.
inline constexpr const char* makerWebsiteUrl = "https://glasswing.example/";
inline constexpr const char* makerTipUrl = "https://glasswing.example/tip";
} // namespace hearthvane
