// The one look of every panel, button and label: colours, corner radii, font sizes and spacing.
// Screens take their values from here, never their own.
#pragma once

#include "platform/engine/math.h"

namespace contrail::style {

// Colours.
inline constexpr Color backdrop{0.07f, 0.1f, 0.18f};       // behind the menus
inline constexpr Color panel{0.05f, 0.08f, 0.15f, 0.86f};  // a panel over the game
inline constexpr Color panelSolid{0.08f, 0.11f, 0.2f, 1};  // a modal panel
inline constexpr Color panelEdge{0.3f, 0.42f, 0.7f, 1};    // the rim round a panel
inline constexpr Color shade{0, 0, 0, 0.5f};               // the game dimmed under a modal panel
inline constexpr Color button{0.16f, 0.42f, 0.85f};
inline constexpr Color buttonHover{0.26f, 0.55f, 0.98f};
inline constexpr Color buttonPressed{0.1f, 0.28f, 0.6f};
inline constexpr Color buttonDisabled{0.25f, 0.28f, 0.34f};
inline constexpr Color focus{1.0f, 0.86f, 0.3f};  // the ring the keys act on
inline constexpr Color text{0.96f, 0.97f, 1.0f};
inline constexpr Color textDim{0.7f, 0.76f, 0.88f};
inline constexpr Color accent{1.0f, 0.8f, 0.2f};              // titles, coins
inline constexpr Color danger{0.85f, 0.2f, 0.18f};            // lives, warnings
inline constexpr Color hudPlate{0.04f, 0.06f, 0.12f, 0.55f};  // behind a group of the HUD
inline constexpr Color track{0.1f, 0.12f, 0.18f, 0.85f};      // behind a bar's fill

// Corner radii, canvas pixels.
inline constexpr float panelRadius = 18;
inline constexpr float buttonRadius = 12;
inline constexpr float edge = 3;  // the rim's width

// Font sizes, canvas pixels.
inline constexpr int titleSize = 64;
inline constexpr int headingSize = 44;
inline constexpr int buttonSize = 26;
inline constexpr int smallButtonSize = 22;
inline constexpr int bodySize = 20;
inline constexpr int hintSize = 16;

// Spacing, canvas pixels.
inline constexpr float gap = 14;      // between buttons in a row or column
inline constexpr float padding = 24;  // inside a panel, to its widgets

}  // namespace contrail::style
