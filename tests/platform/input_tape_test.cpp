// The input tape: every frame's input comes back exactly, frames with nothing new cost nothing,
// and a damaged tape is refused with where and what, never read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/services/input_tape.h"

namespace contrail {
namespace {

// Writes made-up input to a tape, reads it back and compares, then hands malformed bytes to the
// checker. In the round trip, frames turns a list of steps into states and event bytes,
// InputTape::add stores them in order, and playBack drives a TapeReader over the result. Order
// matters, because held keys and the pointer carry over from one frame to the next. The other
// tests cover the grid that positions and drags are snapped to, the message for each kind of
// damage, and what TapeInput gives once its frames run out.
struct Frame {
    InputState state;
    std::uint8_t events = 0;
};

// Frames as sources make them: edges and drags for one frame, held keys carried on.
std::vector<Frame> frames(const std::vector<std::function<void(InputState&, std::uint8_t&)>>& f) {
    std::vector<Frame> out;
    InputState s;
    for (const auto& make : f) {
        s.clearEdges();
        std::uint8_t events = 0;
        make(s, events);
        out.push_back({s, events});
    }
    return out;
}

std::vector<Frame> playBack(const InputTape& tape) {
    std::vector<Frame> out;
    TapeReader reader(tape.bytes(), tape.frames());
    // One Frame serves all the calls, so the reader has to reset events itself: the frame after
    // the one with events expects 0.
    Frame f;
    while (reader.next(f.state, f.events)) out.push_back(f);
    // The loop also ends when the reader meets an error; finished tells the two endings apart.
    EXPECT_TRUE(reader.finished()) << reader.error();
    return out;
}

TEST(InputTape, EveryFrameComesBackExactly) {
    auto nothing = [](InputState&, std::uint8_t&) {};
    std::vector<Frame> in = frames({
        nothing,
        [](InputState& s, std::uint8_t&) { s.key(KeyCode::Space, true); },
        nothing,  // Space still held
        [](InputState& s, std::uint8_t&) {
            s.key(KeyCode::Space, false);
            s.key(KeyCode::P, true);
            s.key(KeyCode::P, false);  // tapped within the frame
            s.key(KeyCode::F11, true);
        },
        [](InputState& s, std::uint8_t&) {
            s.moveTo(640.3f, 400.6f);
            s.button(0, true);
            s.button(1, true);
        },
        [](InputState& s, std::uint8_t&) {
            // A mouse drag: the drag is how far the pointer went.
            float x = s.pointer.x;
            s.moveTo(x + 12.5f, s.pointer.y + 1);
            // Measured from the pointer after snapping: 640.25 to 652.75 gives 12.5.
            s.drag(s.pointer.x - x);
        },
        [](InputState& s, std::uint8_t&) { s.drag(-7.3f); },  // a stick: no pointer moves
        [](InputState& s, std::uint8_t& e) {
            // Off the button and back on it within one frame, then a pause for the background.
            s.moveTo(10, 10);
            // Button 0 is held from an earlier frame, so this one has two releases with a press
            // between them and ends with the button up.
            s.button(0, false);
            s.button(0, true);
            s.moveTo(1279, 719);
            s.button(0, false);
            e = tape_event::kBackground | tape_event::kBestRunKept;
        },
        [](InputState& s, std::uint8_t&) {
            s.moveTo(InputState::kMaxPixels * 2, -std::numeric_limits<float>::infinity());
            // NaN never equals itself, so a NaN kept in the state would break the comparison
            // below.
            s.drag(std::nanf(""));
            s.drag(-InputState::kMaxPixels * 5);
            s.button(1, false);
            s.key(KeyCode::F11, false);
        },
    });
    InputTape tape;
    for (const Frame& f : in) tape.add(f.state, f.events);
    // Then the pointer stops, and a long while where nothing changes.
    InputState still = in.back().state;
    still.clearEdges();
    tape.add(still);
    // Taken after the first still frame, which differs from the frame before it and so may need
    // bytes.
    std::size_t bytes = tape.bytes().size();
    for (int i = 0; i < 4999; ++i) tape.add(still);
    EXPECT_EQ(tape.bytes().size(), bytes) << "frames with nothing new cost nothing";

    std::vector<Frame> out = playBack(tape);
    // Fatal on a mismatch, because the loop below indexes out by in's size. Nine made frames and
    // 5000 still ones give 5009.
    ASSERT_EQ(out.size(), in.size() + 5000);
    for (std::size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i].state, in[i].state) << "frame " << i + 1;
        EXPECT_EQ(out[i].events, in[i].events) << "frame " << i + 1;
    }
    EXPECT_EQ(out.back().state, still);
}

TEST(InputState, PositionsAndDragsLieOnAnEighthOfAPixel) {
    InputState s;
    s.moveTo(100.3f, -2.01f);
    // Eighths are exact in a float, so plain equality works here.
    EXPECT_EQ(s.pointer, Vec3(100.25f, -2.0f, 0));
    s.drag(0.3f);
    s.drag(0.3f);
    // 0.3 snaps to 0.25, twice; snapping the sum 0.6 to its nearest eighth would give 0.625.
    EXPECT_EQ(s.dragPixels, 0.5f) << "each move on the grid, so the sum is too";
    s.moveTo(std::nanf(""), 3e9f);
    EXPECT_EQ(s.pointer, Vec3(0, InputState::kMaxPixels, 0));
}

TEST(TapeReader, ADamagedTapeIsRefusedWithWhereAndWhat) {
    struct Case {
        const char* name;
        // A bare literal would stop at its first zero byte, so the drag case passes its length.
        std::string bytes;
        std::int64_t frames;
        const char* says;
    };
    // Seven bits a byte, lowest first, with the top bit set on all but the last: (10 << 7) | 1
    // becomes 81 0a.
    auto varint = [](std::uint64_t v) {
        std::string out;
        for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        out.push_back(static_cast<char>(v));
        return out;
    };
    const std::uint64_t beyondTheEdge = 2 * 9'000'000;  // zigzag: 9e6 grid steps right
    const Case cases[] = {
        {"a record after the last frame", varint((10 << 7) | 1) + varint(2), 1,
         "after the last frame"},
        {"a number cut short", "\x81", 1, "ends inside a number"},
        {"a record with nothing in it", varint((1 << 7) | 64), 2, "nothing in it"},
        {"a drag told twice", std::string("\x4c\x00", 2), 1, "told twice"},
        {"a key that does not exist", "\x50\x01" + varint(62 << 3), 1, "does not exist"},
        {"an unknown event", "\x50\x01" + varint((63 << 3) | 4), 1, "unknown event"},
        {"a pointer out of range", "\x41" + varint(beyondTheEdge), 1, "out of range"},
        {"more presses than bytes", "\x60\x7f\x01\x01", 1, "count of presses"},
        {"a number of eleven bytes", "\x41" + std::string(10, '\xff') + "\x01", 1, "too"},
        {"bytes after the last record", "\x50\x01\x04\x01", 1, "after the last frame"},
    };
    for (const Case& c : cases) {
        std::string why = checkTape(c.bytes, c.frames);
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(why.find('\n'), std::string::npos) << c.name;
    }
    // Frames without change need no record, so no bytes can stand for 100 frames.
    EXPECT_EQ(checkTape("", 100), "") << "a tape where nothing happened";
    // The same bytes with one more behind them are refused above.
    EXPECT_EQ(checkTape("\x50\x01\x04", 1), "") << "frame 1: the first key, held";
}

TEST(TapeInput, OnceOverNothingIsPressed) {
    InputState s;
    s.key(KeyCode::B, true);
    InputTape tape;
    tape.add(s);
    TapeInput input(tape.bytes(), tape.frames());
    InputState got;
    input.poll(got);
    EXPECT_TRUE(got.held[static_cast<int>(KeyCode::B)]);
    // Having read the last frame is not yet being over; it takes one more poll.
    EXPECT_FALSE(input.over());
    input.poll(got);
    EXPECT_TRUE(input.over());
    EXPECT_EQ(got, InputState{});
}

}  // namespace
}  // namespace contrail
