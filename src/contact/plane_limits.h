// The plane's lateral limits: held to the runway, the normal width of the track, and a widened
// stretch of track.
#pragma once

#include "run/plane_controller.h"

namespace contrail::limits {

struct Range {
    float min, max;
};

inline constexpr Range runway{-7, 7};
inline constexpr Range normal{-20, 20};
inline constexpr Range widened{-35, 35};

inline void apply(PlaneController& pc, Range r) {
    pc.minPositionLimit = r.min;
    pc.maxpositionLimit = r.max;
}

}  // namespace contrail::limits
