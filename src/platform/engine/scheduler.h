// Timed calls and waiting sequences of one engine, keyed by component and name.
//
// Both run in game time and stand still at time scale 0. A timed call never runs in the frame
// in which it was made (its delay is at least one tick), so a call that re-arms itself cannot
// spin inside a frame. Calls and sequences of a component end when its object is deactivated
// or destroyed; disabling the component alone stops neither. Stopping, cancelling or
// restarting from inside a running call or step is safe: removal happens after that step.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/names.h"
#include "platform/engine/sequence.h"
#include "platform/engine/time.h"

namespace contrail {

class Component;

class Scheduler {
  public:
    explicit Scheduler(const GameClock& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Timed calls. A repeating call first runs after `delay`, then every `rate` seconds.
    void callLater(Component& owner, NameId name, float delay, std::function<void()> fn);
    void callRepeating(Component& owner, NameId name, float delay, float rate,
                       std::function<void()> fn);
    void cancel(const Component& owner, NameId name);
    void cancelAll(const Component& owner);
    bool isPending(const Component& owner, NameId name) const;

    // Waiting sequences. `start` runs the sequence at once up to its first wait.
    void start(Component& owner, NameId name, Sequence seq);
    void stop(const Component& owner, NameId name);
    void stopAll(const Component& owner);
    bool isRunning(const Component& owner, NameId name) const;

    // Frame steps: due timed calls, then sequences whose wait is over.
    void runDueCalls();
    void resumeSequences();

    // Everything of `owner` ends (deactivation or destruction).
    void dropAll(const Component& owner) {
        cancelAll(owner);
        stopAll(owner);
    }

    std::size_t pendingCalls() const { return liveCalls_; }
    std::size_t runningSequences() const;

  private:
    struct Call {
        Component* owner = nullptr;
        NameId name = 0;
        double periodTicks = -1;  // below 0: once
        std::function<void()> fn;
        std::uint32_t gen = 0;
        bool live = false;
    };
    struct Due {
        double due;
        std::uint64_t order;
        std::uint32_t slot;
        std::uint32_t gen;
    };
    struct DueLater {
        bool operator()(const Due& a, const Due& b) const {
            return a.due != b.due ? a.due > b.due : a.order > b.order;
        }
    };
    struct Seq {
        Component* owner = nullptr;
        NameId name = 0;
        Sequence co;
        std::int64_t lastFrame = -1;
        bool live = false;
        bool running = false;
    };

    void schedule(Component& owner, NameId name, double delayTicks, double periodTicks,
                  std::function<void()> fn);
    void pushDue(double due, std::uint32_t slot);
    void freeCall(std::uint32_t slot);
    void step(std::size_t index);  // resumes sequence `index` once
    void finishIfOver(std::size_t index);
    void compactSequences();

    const GameClock& clock_;
    std::vector<Call> calls_;
    std::vector<std::uint32_t> freeSlots_;
    std::vector<Due> heap_;
    std::vector<Due> dueNow_;
    std::uint64_t order_ = 0;
    std::size_t liveCalls_ = 0;
    std::vector<Seq> seqs_;
    int resuming_ = 0;
};

}  // namespace contrail
