// The input tape: every frame's sampled input, stored as what changed since the frame before,
// and the source that plays it back frame for frame. With the 1/8-pixel grid of InputState a
// frame is a few small whole numbers, so a tape is exact and small: a frame where nothing
// changed costs nothing, a frame of dragging two or three bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/input.h"

namespace contrail {

// What else happened at a frame's start that the simulation sees, besides the input.
namespace tape_event {
inline constexpr std::uint8_t kBackground = 1;   // the window lost focus: the run pauses
inline constexpr std::uint8_t kBestRunKept = 2;  // a best run's replay now exists
inline constexpr std::uint8_t kKnown = kBackground | kBestRunKept;
}  // namespace tape_event

// What a frame is expected to do from the frame before it: the pointer goes on moving in x as
// it did (a hand steering moves smoothly), stays where it is in y, and the drag goes on as it
// was, or goes on following the pointer's move in x (a mouse or finger held down).
struct TapeMotion {
    std::int64_t dx = 0;    // the last frame's move in x, in grid steps
    std::int64_t drag = 0;  // the last frame's drag, in grid steps
    bool follows = false;   // the drag is the move in x
};

class InputTape {
  public:
    // Appends the next frame (frame 1 first): its input and its events.
    void add(const InputState& state, std::uint8_t events = 0);
    std::int64_t frames() const { return frames_; }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
    InputState prev_;
    TapeMotion motion_;
    std::int64_t frames_ = 0;
    std::int64_t lastRecord_ = 0;  // the frame of the last record written, 0 for none
};

// Where one frame's record lies in the tape (tests edit tapes through this).
struct TapeRecord {
    std::int64_t frame = 0;
    std::size_t begin = 0, end = 0;  // bytes of the record, header included
    // The first byte of the value its drag is read from (the pointer's move in x, when the
    // drag is that), when it has a drag.
    std::optional<std::size_t> dragAt;
};

// Reads a tape of `frames` frames back, one frame at a time.
class TapeReader {
  public:
    TapeReader(std::string_view bytes, std::int64_t frames);

    // The input of the next frame, with that frame's events. False at the end of the tape, or
    // when the tape is damaged (error() says where and how; nothing more is read).
    bool next(InputState& out, std::uint8_t& events);
    std::int64_t frame() const { return frame_; }
    const std::string& error() const { return error_; }
    // The last record read, when the last frame read had one.
    const std::optional<TapeRecord>& record() const { return record_; }
    // True when every frame was read and every byte used.
    bool finished() const { return error_.empty() && frame_ == frames_ && at_ == bytes_.size(); }

  private:
    bool fail(const std::string& what);
    bool readHeader();
    bool readFrame(std::uint64_t flags);
    bool varint(std::uint64_t& v);
    bool signedVarint(std::int64_t& v);

    std::string_view bytes_;
    std::int64_t frames_;
    std::size_t at_ = 0;
    std::int64_t frame_ = 0;
    std::int64_t nextRecord_ = 0;  // the frame of the next record; 0 when there is none
    std::uint64_t nextFlags_ = 0;
    std::optional<std::int64_t> shortDx_;  // the next record's change in x, when short
    InputState state_;
    TapeMotion motion_;
    std::uint8_t events_ = 0;
    std::optional<TapeRecord> record_;  // the last frame's
    TapeRecord pending_;                // the next record's, its header read
    std::string error_;
};

// Checks a whole tape: empty when it reads to its end, else what is wrong with it.
std::string checkTape(std::string_view bytes, std::int64_t frames);

// Plays a tape into the input system, one frame per poll; nothing is pressed once it is over.
class TapeInput : public InputSource {
  public:
    TapeInput(std::string bytes, std::int64_t frames);
    TapeInput(const TapeInput&) = delete;
    TapeInput& operator=(const TapeInput&) = delete;
    void poll(InputState& state) override;
    // The frames played so far, and the events of the last one.
    std::int64_t frame() const { return reader_.frame(); }
    std::uint8_t events() const { return events_; }
    bool over() const { return over_; }
    const std::string& error() const { return reader_.error(); }

  private:
    std::string bytes_;
    TapeReader reader_;
    std::uint8_t events_ = 0;
    bool over_ = false;
};

}  // namespace contrail
