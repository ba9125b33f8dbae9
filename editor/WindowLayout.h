#pragma once

namespace hearthvane::windowLayout
{
// The bands of the window, top to bottom, that its layout and the parts that
// span them share: the margins round everything, the title's band, the
// preset row's line, and the footer at the foot.
inline constexpr int marginX = 22, marginY = 15;
inline constexpr int titleBand = 70;
inline constexpr int presetLine = 34;
inline constexpr int footerBand = 26;
} // namespace hearthvane::windowLayout
