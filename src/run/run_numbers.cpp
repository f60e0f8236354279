// Number patterns, rounding halves away from zero as the HUD always has.
#include "run/run_numbers.h"

#include <cmath>
#include <cstdio>

namespace contrail {

namespace {
std::string fixed(double v, int decimals, int minIntDigits) {
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;  // std::round: halves away from zero
    if (r == 0) r = 0;                         // no "-0.00"
    char buf[64];
    int width = minIntDigits + 1 + decimals + (r < 0 ? 1 : 0);
    std::snprintf(buf, sizeof buf, "%0*.*f", width, decimals, r);
    return buf;
}
}  // namespace

std::string formatDistanceFlight(float km) {
    return fixed(km, 2, 1);
}
std::string formatDistancePanel(float km) {
    return fixed(km, 1, 2);
}

}  // namespace contrail
