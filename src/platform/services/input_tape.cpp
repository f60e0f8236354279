// The tape's records. A record is what one frame did that its TapeMotion did not foretell,
// and starts with a varint: (frames skipped since the last record << 7) | a low part.
//
// A low part below 64 is a whole record: the change in the pointer's move in x, plus 32 (the
// pace of a hand steering, one byte a frame). From 64 on, its low six bits say what follows:
//
//   x       zigzag varint: the change in the pointer's move in x, in grid steps
//   y       zigzag varint: the pointer's move in y
//   drag    zigzag varint: the change in the drag; or no value, when the drag is from now on the
//           pointer's move in x
//   keys    count, then per key or button: (index << 3) | held << 2 | went down << 1 | went up;
//           index 63 is the frame's events (<< 3 as well)
//   edges   count, then per press or release of the primary pointer: (zigzag x << 1) | down, y
//
// A frame that did what was foretold has no record at all: nothing happening, a stick held
// over, a hand dragging at an even pace.
#include "platform/services/input_tape.h"

#include <cmath>
#include <limits>

namespace contrail {

namespace {

constexpr std::uint64_t kX = 1, kY = 2, kDrag = 4, kDragIsDx = 8, kKeys = 16, kEdges = 32;
constexpr int kLowBits = 7;
constexpr std::uint64_t kLowMask = (1u << kLowBits) - 1;
constexpr std::uint64_t kFull = 64;                  // a low part from here on is flags
constexpr std::int64_t kShortBias = 32;              // a short record's change in x, plus this
constexpr int kSlots = kKeyCount + kPointerButtons;  // keys, then the pointer's buttons
constexpr std::uint64_t kEventSlot = 63;
static_assert(kSlots < static_cast<int>(kEventSlot), "the events' index is no key's");
constexpr std::int64_t kMaxUnits =
    static_cast<std::int64_t>(InputState::kMaxPixels * InputState::kGrid);

std::int64_t units(float pixels) {
    return std::llround(static_cast<double>(pixels) * InputState::kGrid);
}
float pixels(std::int64_t u) {
    return static_cast<float>(u) / InputState::kGrid;
}

std::uint64_t zigzag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t unzigzag(std::uint64_t v) {
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

struct Slot {
    bool held = false, down = false, up = false;
};

Slot slotOf(const InputState& s, int i) {
    auto u = static_cast<std::size_t>(i);
    if (i < kKeyCount) return {s.held[u], s.wentDown[u], s.wentUp[u]};
    u -= kKeyCount;
    return {s.buttonHeld[u], s.buttonDown[u], s.buttonUp[u]};
}

void setSlot(InputState& s, int i, Slot v) {
    auto u = static_cast<std::size_t>(i);
    if (i < kKeyCount) {
        s.held[u] = v.held;
        s.wentDown[u] = v.down;
        s.wentUp[u] = v.up;
        return;
    }
    u -= kKeyCount;
    s.buttonHeld[u] = v.held;
    s.buttonDown[u] = v.down;
    s.buttonUp[u] = v.up;
}

// Whether any key or button changed at all (most frames none did).
bool keysMoved(const InputState& now, const InputState& before) {
    static const InputState none;
    return now.held != before.held || now.buttonHeld != before.buttonHeld ||
           now.wentDown != none.wentDown || now.wentUp != none.wentUp ||
           now.buttonDown != none.buttonDown || now.buttonUp != none.buttonUp;
}

bool changed(const InputState& now, const InputState& before, int i) {
    Slot a = slotOf(now, i), b = slotOf(before, i);
    return a.held != b.held || a.down || a.up;
}

}  // namespace

// --- Writing

void InputTape::add(const InputState& s, std::uint8_t events) {
    ++frames_;
    std::int64_t dx = units(s.pointer.x) - units(prev_.pointer.x);
    std::int64_t dy = units(s.pointer.y) - units(prev_.pointer.y);
    std::int64_t drag = units(s.dragPixels);
    int keys = events != 0 ? 1 : 0;
    if (keysMoved(s, prev_))
        for (int i = 0; i < kSlots; ++i) keys += changed(s, prev_, i) ? 1 : 0;

    std::uint64_t flags = 0;
    if (dx != motion_.dx) flags |= kX;
    if (dy != 0) flags |= kY;
    if (drag != (motion_.follows ? dx : motion_.drag)) flags |= drag == dx ? kDragIsDx : kDrag;
    if (keys > 0) flags |= kKeys;
    if (!s.pointerEdges.empty()) flags |= kEdges;

    if (flags != 0) {
        std::uint64_t skipped = static_cast<std::uint64_t>(frames_ - lastRecord_ - 1);
        std::int64_t ddx = dx - motion_.dx;
        if (flags == kX && ddx >= -kShortBias && ddx < kShortBias) {
            putVarint(bytes_, (skipped << kLowBits) | static_cast<std::uint64_t>(ddx + kShortBias));
        } else {
            putVarint(bytes_, (skipped << kLowBits) | kFull | flags);
            if (flags & kX) putVarint(bytes_, zigzag(ddx));
            if (flags & kY) putVarint(bytes_, zigzag(dy));
            if (flags & kDrag) putVarint(bytes_, zigzag(drag - motion_.drag));
            if (flags & kKeys) {
                putVarint(bytes_, static_cast<std::uint64_t>(keys));
                for (int i = 0; i < kSlots; ++i) {
                    if (!changed(s, prev_, i)) continue;
                    Slot v = slotOf(s, i);
                    putVarint(bytes_, (static_cast<std::uint64_t>(i) << 3) | (v.held ? 4u : 0u) |
                                          (v.down ? 2u : 0u) | (v.up ? 1u : 0u));
                }
                if (events != 0) putVarint(bytes_, (kEventSlot << 3) | events);
            }
            if (flags & kEdges) {
                putVarint(bytes_, s.pointerEdges.size());
                for (const PointerEdge& e : s.pointerEdges) {
                    putVarint(bytes_, (zigzag(units(e.at.x)) << 1) | (e.down ? 1u : 0u));
                    putVarint(bytes_, zigzag(units(e.at.y)));
                }
            }
        }
        lastRecord_ = frames_;
    }
    motion_.dx = dx;
    motion_.drag = drag;
    if (flags & kDragIsDx) motion_.follows = true;
    if (flags & kDrag) motion_.follows = false;
    // Only what the next frame is told apart from: held states and the pointer.
    prev_.held = s.held;
    prev_.buttonHeld = s.buttonHeld;
    prev_.pointer = s.pointer;
}

// --- Reading

TapeReader::TapeReader(std::string_view bytes, std::int64_t frames)
    : bytes_(bytes), frames_(frames) {
    if (frames_ < 0) {
        fail("a negative number of frames");
        return;
    }
    readHeader();
}

bool TapeReader::fail(const std::string& what) {
    if (error_.empty())
        error_ = "the input of frame " + std::to_string(frame_ + 1) + " (byte " +
                 std::to_string(at_) + " of the tape): " + what;
    return false;
}

bool TapeReader::varint(std::uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at_ >= bytes_.size()) return fail("the tape ends inside a number");
        auto b = static_cast<std::uint8_t>(bytes_[at_++]);
        if (shift == 63 && b > 1) return fail("a number too large");
        v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return fail("a number too long");
}

bool TapeReader::signedVarint(std::int64_t& v) {
    std::uint64_t u = 0;
    if (!varint(u)) return false;
    v = unzigzag(u);
    return true;
}

bool TapeReader::readHeader() {
    nextRecord_ = 0;
    if (at_ == bytes_.size()) return true;  // no more records: the rest of the frames are still
    std::size_t begin = at_;
    std::uint64_t h = 0;
    if (!varint(h)) return false;
    std::uint64_t skipped = h >> kLowBits, low = h & kLowMask;
    shortDx_.reset();
    if (low >= kFull) {
        nextFlags_ = low - kFull;
        if (nextFlags_ == 0) return fail("a record with nothing in it");
    } else {
        nextFlags_ = kX;
        shortDx_ = static_cast<std::int64_t>(low) - kShortBias;
    }
    if (skipped >= static_cast<std::uint64_t>(frames_ - frame_))
        return fail("a record after the last frame");
    nextRecord_ = frame_ + 1 + static_cast<std::int64_t>(skipped);
    pending_ = TapeRecord{nextRecord_, begin, at_, std::nullopt};
    return true;
}

bool TapeReader::readFrame(std::uint64_t f) {
    auto value = [&](std::int64_t& v, std::int64_t limit, const char* what) {
        if (!signedVarint(v)) return false;
        if (v > limit || v < -limit) return fail(std::string(what) + " out of range");
        return true;
    };
    std::int64_t dx = motion_.dx, dy = 0, v = 0;
    std::size_t xAt = at_;
    if ((f & kX) && shortDx_) {
        dx += *shortDx_;
        xAt = pending_.begin;
    } else if (f & kX) {
        if (!value(v, 4 * kMaxUnits, "a change of the pointer's move")) return false;
        dx += v;
    }
    if ((f & kY) && !value(dy, 2 * kMaxUnits, "a move of the pointer")) return false;
    if ((f & kDrag) && (f & kDragIsDx)) return fail("a drag told twice");
    if (f & kDrag) {
        if (record_) record_->dragAt = at_;
        if (!value(v, 2 * kMaxUnits, "a change of the drag")) return false;
        motion_.drag += v;
        motion_.follows = false;
    }
    if (f & kDragIsDx) motion_.follows = true;
    if (motion_.follows) {
        motion_.drag = dx;
        if (record_ && (f & kX)) record_->dragAt = xAt;
    }
    std::int64_t x = units(state_.pointer.x) + dx, y = units(state_.pointer.y) + dy;
    if (dx > 2 * kMaxUnits || dx < -2 * kMaxUnits || x > kMaxUnits || x < -kMaxUnits ||
        y > kMaxUnits || y < -kMaxUnits)
        return fail("the pointer out of range");
    if (motion_.drag > kMaxUnits || motion_.drag < -kMaxUnits) return fail("a drag out of range");
    motion_.dx = dx;
    state_.pointer.x = pixels(x);
    state_.pointer.y = pixels(y);
    state_.dragPixels = pixels(motion_.drag);

    if (f & kKeys) {
        std::uint64_t n = 0;
        if (!varint(n)) return false;
        if (n == 0 || n > static_cast<std::uint64_t>(kSlots) + 1)
            return fail("a bad count of keys");
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint64_t e = 0;
            if (!varint(e)) return false;
            std::uint64_t i = e >> 3;
            if (i == kEventSlot) {
                auto events = static_cast<std::uint8_t>(e & 7);
                if (events == 0 || (events & ~tape_event::kKnown) || events_)
                    return fail("an unknown event");
                events_ = events;
                continue;
            }
            if (i >= static_cast<std::uint64_t>(kSlots)) return fail("a key that does not exist");
            setSlot(state_, static_cast<int>(i), {(e & 4) != 0, (e & 2) != 0, (e & 1) != 0});
        }
    }
    if (f & kEdges) {
        std::uint64_t n = 0;
        if (!varint(n)) return false;
        // Each takes two bytes at least, so a count beyond the bytes left is a lie.
        if (n == 0 || n > (bytes_.size() - at_) / 2) return fail("a bad count of presses");
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint64_t a = 0;
            std::int64_t py = 0;
            if (!varint(a) || !signedVarint(py)) return false;
            std::int64_t px = unzigzag(a >> 1);
            if (px > kMaxUnits || px < -kMaxUnits || py > kMaxUnits || py < -kMaxUnits)
                return fail("a press out of range");
            state_.pointerEdges.push_back({(a & 1) != 0, Vec3{pixels(px), pixels(py), 0}});
        }
    }
    if (record_) record_->end = at_;
    return true;
}

bool TapeReader::next(InputState& out, std::uint8_t& events) {
    if (!error_.empty() || frame_ >= frames_) return false;
    ++frame_;
    state_.clearEdges();
    events_ = 0;
    record_.reset();
    if (nextRecord_ == frame_) {
        record_ = pending_;
        if (!readFrame(nextFlags_) || !readHeader()) return false;
    } else if (!readFrame(0)) {
        return false;
    }
    out = state_;
    events = events_;
    return true;
}

std::string checkTape(std::string_view bytes, std::int64_t frames) {
    TapeReader reader(bytes, frames);
    InputState s;
    std::uint8_t events = 0;
    while (reader.next(s, events)) {
    }
    if (!reader.error().empty()) return reader.error();
    if (!reader.finished()) return "the tape goes on after its last frame";
    return {};
}

// --- Playing

TapeInput::TapeInput(std::string bytes, std::int64_t frames)
    : bytes_(std::move(bytes)), reader_(bytes_, frames) {}

void TapeInput::poll(InputState& state) {
    events_ = 0;
    if (over_ || !reader_.next(state, events_)) {
        over_ = true;
        state = InputState{};
    }
}

}  // namespace contrail
