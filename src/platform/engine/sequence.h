// Waiting sequences: C++20 coroutines that run their steps with waits between them.
//
//     Sequence GameLogic::BlinkFuelBar() {
//         fuelFill->color = Color::green();
//         co_await wait(0.1f);
//         ...
//     }
//     startSequence("BlinkFuelBar", BlinkFuelBar());
//
// A `Sequence` is a move-only handle that owns the coroutine frame. The scheduler resumes it at
// most once a frame; waits read the scene's game clock, injected when the sequence starts.
#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

#include "platform/engine/time.h"

namespace contrail {

class Sequence {
  public:
    enum class WaitKind { None, Ticks, NextFrame, Until };

    struct promise_type {
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        // Frames are recycled through size-bucketed free lists: a sequence restarted every
        // tenth of a second costs no heap allocation once warm.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size);

        const GameClock* clock = nullptr;
        WaitKind wait = WaitKind::None;
        double resumeAt = 0;
        std::function<bool()> until;
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : h_(h) {}
    Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    Handle handle() const { return h_; }
    bool done() const { return !h_ || h_.done(); }
    promise_type& promise() const { return h_.promise(); }

    // Runs the coroutine up to its next wait or its end. Exceptions are kept in the promise.
    void resume() { h_.resume(); }
    // True when the current wait of `h` is over at this clock.
    static bool ready(Handle h, const GameClock& clock);
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }

  private:
    Handle h_;
};

// co_await wait(s): resume once `s` seconds of game time have passed (at least one tick, so it
// stands still while the game is paused).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        auto& p = h.promise();
        double ticks = secondsToTicks(seconds);
        if (ticks < 1) ticks = 1;
        p.wait = Sequence::WaitKind::Ticks;
        p.resumeAt = (p.clock ? p.clock->ticks : 0) + ticks;
    }
    void await_resume() const noexcept {}
};
inline WaitSeconds wait(float seconds) {
    return {seconds};
}

// co_await nextFrame(): resume in the next frame, paused or not.
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        h.promise().wait = Sequence::WaitKind::NextFrame;
    }
    void await_resume() const noexcept {}
};
inline WaitNextFrame nextFrame() {
    return {};
}

// co_await waitUntil(f): resume in the first later frame in which f() is true.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) noexcept {
        h.promise().wait = Sequence::WaitKind::Until;
        h.promise().until = std::move(condition);
    }
    void await_resume() const noexcept {}
};
inline WaitUntil waitUntil(std::function<bool()> condition) {
    return {std::move(condition)};
}

}  // namespace contrail
