// The tape's records. A record is one frame's changes:
//
//   header  varint: (frames skipped since the last record << 7) | what follows (the flags)
//   x, y    zigzag varints: how far the pointer moved, in grid steps
//   drag    zigzag varint, unless the drag is exactly how far the pointer went in x
//   keys    count, then per key or button: (index << 3) | held << 2 | went down << 1 | went up
//   edges   count, then per press or release of the primary pointer: (zigzag x << 1) | down, y
//   events  one byte
//
// A frame with nothing to tell has no record at all.
#include "platform/services/input_tape.h"

#include <cmath>
#include <limits>

namespace contrail {

namespace {

constexpr std::uint64_t kX = 1, kY = 2, kDrag = 4, kDragIsDx = 8, kKeys = 16, kEdges = 32,
                        kEvents = 64;
constexpr int kFlagBits = 7;
constexpr std::uint64_t kFlagMask = (1u << kFlagBits) - 1;
constexpr int kSlots = kKeyCount + kPointerButtons;  // keys, then the pointer's buttons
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

bool changed(const InputState& now, const InputState& before, int i) {
    Slot a = slotOf(now, i), b = slotOf(before, i);
    return a.held != b.held || a.down || a.up;
}

}  // namespace

// --- Writing

void InputTape::add(const InputState& s, std::uint8_t events) {
    ++frames_;
    std::int64_t x = units(s.pointer.x), y = units(s.pointer.y);
    std::int64_t dx = x - units(prev_.pointer.x), dy = y - units(prev_.pointer.y);
    std::int64_t drag = units(s.dragPixels);
    int keys = 0;
    for (int i = 0; i < kSlots; ++i) keys += changed(s, prev_, i) ? 1 : 0;

    std::uint64_t flags = 0;
    if (dx != 0) flags |= kX;
    if (dy != 0) flags |= kY;
    if (drag != 0) flags |= kDrag | (drag == dx ? kDragIsDx : 0);
    if (keys > 0) flags |= kKeys;
    if (!s.pointerEdges.empty()) flags |= kEdges;
    if (events != 0) flags |= kEvents;
    if (flags == 0) return;

    std::uint64_t skipped = static_cast<std::uint64_t>(frames_ - lastRecord_ - 1);
    putVarint(bytes_, (skipped << kFlagBits) | flags);
    if (flags & kX) putVarint(bytes_, zigzag(dx));
    if (flags & kY) putVarint(bytes_, zigzag(dy));
    if ((flags & kDrag) && !(flags & kDragIsDx)) putVarint(bytes_, zigzag(drag));
    if (flags & kKeys) {
        putVarint(bytes_, static_cast<std::uint64_t>(keys));
        for (int i = 0; i < kSlots; ++i) {
            if (!changed(s, prev_, i)) continue;
            Slot v = slotOf(s, i);
            putVarint(bytes_, (static_cast<std::uint64_t>(i) << 3) | (v.held ? 4u : 0u) |
                                  (v.down ? 2u : 0u) | (v.up ? 1u : 0u));
        }
    }
    if (flags & kEdges) {
        putVarint(bytes_, s.pointerEdges.size());
        for (const PointerEdge& e : s.pointerEdges) {
            putVarint(bytes_, (zigzag(units(e.at.x)) << 1) | (e.down ? 1u : 0u));
            putVarint(bytes_, zigzag(units(e.at.y)));
        }
    }
    if (flags & kEvents) bytes_.push_back(static_cast<char>(events));
    lastRecord_ = frames_;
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
    std::uint64_t skipped = h >> kFlagBits;
    nextFlags_ = h & kFlagMask;
    if (nextFlags_ == 0) return fail("a record with nothing in it");
    if (skipped >= static_cast<std::uint64_t>(frames_ - frame_))
        return fail("a record after the last frame");
    nextRecord_ = frame_ + 1 + static_cast<std::int64_t>(skipped);
    pending_ = TapeRecord{nextRecord_, begin, at_, std::nullopt};
    return true;
}

bool TapeReader::readRecord() {
    const std::uint64_t f = nextFlags_;
    auto position = [&](float& coordinate, const char* name) {
        std::int64_t d = 0;
        if (!signedVarint(d)) return false;
        if (d > 2 * kMaxUnits || d < -2 * kMaxUnits)
            return fail(std::string("the pointer's ") + name + " moves too far");
        std::int64_t now = units(coordinate) + d;
        if (now > kMaxUnits || now < -kMaxUnits)
            return fail(std::string("the pointer's ") + name + " is out of range");
        coordinate = pixels(now);
        return true;
    };
    float x0 = state_.pointer.x;
    std::size_t xAt = at_;
    if ((f & kX) && !position(state_.pointer.x, "x")) return false;
    if ((f & kY) && !position(state_.pointer.y, "y")) return false;
    if ((f & kDragIsDx) && (!(f & kDrag) || !(f & kX)))
        return fail("a drag said to follow a pointer that did not move");
    if (f & kDragIsDx) {
        record_->dragAt = xAt;
        state_.dragPixels = state_.pointer.x - x0;
    } else if (f & kDrag) {
        record_->dragAt = at_;
        std::int64_t d = 0;
        if (!signedVarint(d)) return false;
        if (d == 0 || d > kMaxUnits || d < -kMaxUnits) return fail("a drag out of range");
        state_.dragPixels = pixels(d);
    }
    if (f & kKeys) {
        std::uint64_t n = 0;
        if (!varint(n)) return false;
        if (n == 0 || n > static_cast<std::uint64_t>(kSlots)) return fail("a bad count of keys");
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint64_t e = 0;
            if (!varint(e)) return false;
            std::uint64_t i = e >> 3;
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
            std::int64_t y = 0;
            if (!varint(a) || !signedVarint(y)) return false;
            std::int64_t x = unzigzag(a >> 1);
            if (x > kMaxUnits || x < -kMaxUnits || y > kMaxUnits || y < -kMaxUnits)
                return fail("a press out of range");
            state_.pointerEdges.push_back({(a & 1) != 0, Vec3{pixels(x), pixels(y), 0}});
        }
    }
    if (f & kEvents) {
        if (at_ >= bytes_.size()) return fail("the tape ends inside a record");
        auto e = static_cast<std::uint8_t>(bytes_[at_++]);
        if (e == 0 || (e & ~tape_event::kKnown)) return fail("an unknown event");
        events_ = e;
    }
    record_->end = at_;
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
        if (!readRecord() || !readHeader()) return false;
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
