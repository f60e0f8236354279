// The planes' paint: the run's models and the selection screen's previews wear the same colours.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/engine/math.h"

namespace contrail {

// What a plane is built as: a propeller trainer with straight wings, or a jet with swept ones.
enum class PlaneShape { Prop, Jet };

struct PlanePaint {
    Color body, wings, tail;
    PlaneShape shape = PlaneShape::Prop;
};

// Every plane's canopy, whatever its paint.
inline constexpr Color kCanopyGlass{0.2f, 0.3f, 0.45f};

inline constexpr PlanePaint kPlanePaints[] = {
    {Color{0.92f, 0.94f, 0.97f}, Color{0.2f, 0.45f, 0.9f}, Color{0.9f, 0.2f, 0.2f}},
    {Color{0.95f, 0.6f, 0.15f}, Color{0.25f, 0.25f, 0.3f}, Color{0.95f, 0.95f, 0.95f},
     PlaneShape::Jet},
};

// The paint of the plane at index i of the catalogue; more planes than paints take turns.
inline const PlanePaint& planePaint(std::size_t i) {
    return kPlanePaints[i % std::size(kPlanePaints)];
}

}  // namespace contrail
