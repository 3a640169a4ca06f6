#pragma once

// Spacing and corner radii of the interface, in logical pixels. Screens take their gaps and
// corners from here, beside the colours of OvraColors and the type styles of OvraType.
namespace OvraSpace {
inline constexpr int xxs = 2;
inline constexpr int xs = 4;
inline constexpr int s = 8;
inline constexpr int m = 12;
inline constexpr int l = 16;
inline constexpr int xl = 24;
inline constexpr int xxl = 32;
inline constexpr int xxxl = 48;
// The smallest target a pointer or finger gets.
inline constexpr int target = 48;
// Sheets and dialogs: their content starts this far from the panel's side edges.
inline constexpr int sheetInset = 24;
// A sheet's own side pad, inside sheetInset: rows that draw their own highlight start here and
// pad their content by sheetRowPad, so that it lines up with the rest at sheetInset.
inline constexpr int sheetFrame = 8;
inline constexpr int sheetRowPad = sheetInset - sheetFrame;
} // namespace OvraSpace

namespace OvraRadius {
inline constexpr int small = 8;
inline constexpr int control = 10; // buttons and text fields
inline constexpr int medium = 12;
inline constexpr int card = 16;
inline constexpr int large = 20;
inline constexpr int sheet = 28;
inline constexpr int pill = 999;
} // namespace OvraRadius
