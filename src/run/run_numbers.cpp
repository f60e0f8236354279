// Number patterns, rounding halves away from zero as the HUD always has.
#include "run/run_numbers.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace contrail {

namespace {
std::string fixed(double v, int decimals, int minIntDigits) {
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;  // std::round: halves away from zero
    if (r == 0) r = 0;                         // no "-0.00"
    // As printf's "%0*.*f" writes it (the distance is written every frame, and printf is a
    // good part of such a frame): zeros after the sign up to the width.
    char buf[400];  // the longest a double can be written with a few decimals
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return {};
    std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    bool negative = r < 0;
    if (negative) digits.remove_prefix(1);
    std::size_t width =
        static_cast<std::size_t>(minIntDigits) + 1 + static_cast<std::size_t>(decimals);
    std::string out(negative ? "-" : "");
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
    return out;
}
}  // namespace

std::string formatDistanceFlight(float km) {
    return fixed(km, 2, 1);
}
std::string formatDistancePanel(float km) {
    return fixed(km, 1, 2);
}

}  // namespace contrail
