// The HUD's number patterns: halves away from zero, then written as printf writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "run/run_numbers.h"

namespace contrail {
namespace {

// Checks the two distance formatters against a fixed table and against printf itself. This helper
// builds the expected text for both patterns: it rounds first, with halves away from zero, then
// lets snprintf pad with zeros. The table pins hand-picked edge cases, and the sweep compares many
// values with the helper.
std::string printfFixed(double v, int decimals, int minIntDigits) {
    double scale = std::pow(10.0, decimals);
    double r = std::round(v * scale) / scale;
    // Negative zero equals zero, so this drops its sign; otherwise -0.001 would print as "-0.00".
    if (r == 0) r = 0;
    char buf[64];
    // The width counts the point and any minus sign: -2.5 with one decimal and two whole digits
    // gives 5, hence "-02.5".
    std::snprintf(buf, sizeof buf, "%0*.*f", minIntDigits + 1 + decimals + (r < 0 ? 1 : 0),
                  decimals, r);
    return buf;
}

TEST(RunNumbers, DistancePatterns) {
    struct Case {
        float km;
        const char* flight;
        const char* panel;
    } cases[] = {
        {0, "0.00", "00.0"},       {3.06f, "3.06", "03.1"},   {0.125f, "0.13", "00.1"},
        {0.25f, "0.25", "00.3"},   {9.999f, "10.00", "10.0"}, {123.456f, "123.46", "123.5"},
        {-0.001f, "0.00", "00.0"}, {-2.5f, "-2.50", "-02.5"}, {1e7f, "10000000.00", "10000000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.km);
        EXPECT_EQ(formatDistanceFlight(c.km), c.flight);
        EXPECT_EQ(formatDistancePanel(c.km), c.panel);
    }
}

// Every distance a long run passes through reads as printf would write it.
TEST(RunNumbers, WrittenAsPrintfWritesThem) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> km(0, 2000);
    float flown = 0;
    for (int i = 0; i < 200000; ++i) {
        // Odd turns draw a random distance, even turns add a sixtieth, so small steps are covered
        // as well as jumps.
        float v = i % 2 ? km(rng) : (flown += 1.0f / 60.0f);
        ASSERT_EQ(formatDistanceFlight(v), printfFixed(v, 2, 1)) << v;
        ASSERT_EQ(formatDistancePanel(v), printfFixed(v, 1, 2)) << v;
    }
}

}  // namespace
}  // namespace contrail
