#pragma once
// The drawings of the icon set, one function per style; each gives nothing for an icon
// that has no drawing of its own in that style.
#include "widgets/icon_drawing.h"
#include "widgets/icons.h"

#include <optional>

namespace formloom {

// `icon` outlined 2 units wide, with details filled.
std::optional<IconDrawing> regularIconDrawing(Icon icon);
// `icon` outlined 1.8 units wide on rounder shapes.
std::optional<IconDrawing> lightIconDrawing(Icon icon);
// `icon` as a solid shape.
std::optional<IconDrawing> filledIconDrawing(Icon icon);

// The bug, outlined or with its body filled: the two styles share all else.
IconDrawing bugDrawing(bool filled);

} // namespace formloom
