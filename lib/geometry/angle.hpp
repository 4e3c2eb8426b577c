#pragma once
// The angle of a plane vector as the geometry toolkit stores it: computed in
// double precision, in degrees, then narrowed to single precision.
#include <cmath>

inline float AngleDegrees(double first, double second) {
    return static_cast<float>(std::atan2(second, first) * 180.0 / std::acos(-1.0));
}
