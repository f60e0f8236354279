// Timed calls on a heap of due times over a slab of calls; sequences in creation order.
#include "platform/engine/scheduler.h"

#include <algorithm>

#include "platform/engine/component.h"

namespace contrail {

// Room for a busy scene's calls and sequences from the start, so that the first frames in which
// more of them are alive than ever before do not allocate.
Scheduler::Scheduler(const GameClock& clock) : clock_(clock) {
    calls_.reserve(512);
    freeSlots_.reserve(512);
    heap_.reserve(1024);
    dueNow_.reserve(256);
    seqs_.reserve(256);
}

// Owners may already be gone here; nothing of theirs is touched.
Scheduler::~Scheduler() = default;

void Scheduler::callLater(Component& owner, NameId name, float delay, std::function<void()> fn) {
    schedule(owner, name, secondsToTicks(delay), -1, std::move(fn));
}

void Scheduler::callRepeating(Component& owner, NameId name, float delay, float rate,
                              std::function<void()> fn) {
    // A rate of 0 becomes a period of one tick. The lower bound also keeps the period from going
    // negative, which would mark the call as one that runs once.
    schedule(owner, name, secondsToTicks(delay), std::max(1.0, secondsToTicks(rate)),
             std::move(fn));
}

void Scheduler::schedule(Component& owner, NameId name, double delayTicks, double periodTicks,
                         std::function<void()> fn) {
    std::uint32_t slot;
    // A reused slot keeps its gen, which freeCall has already raised, so heap entries left by the
    // slot's former call cannot match the new one.
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(calls_.size());
        calls_.emplace_back();
    }
    Call& c = calls_[slot];
    c.owner = &owner;
    c.name = name;
    c.periodTicks = periodTicks;
    c.fn = std::move(fn);
    c.live = true;
    ++liveCalls_;
    ++owner.scheduled_;
    // A delay of 0.1 s asked for at tick 100 is due at tick 106; a delay of 0 is due at 101.
    pushDue(clock_.ticks + std::max(1.0, delayTicks), slot);
}

void Scheduler::pushDue(double due, std::uint32_t slot) {
    // Cancelled calls leave stale heap entries behind; rebuild before they pile up.
    if (heap_.size() > 64 && heap_.size() > 4 * liveCalls_) {
        // With 20 live calls this runs once the heap holds more than 80 entries. Erasing breaks
        // the heap order, hence the make_heap after it.
        std::erase_if(heap_, [&](const Due& d) {
            return !calls_[d.slot].live || calls_[d.slot].gen != d.gen;
        });
        std::make_heap(heap_.begin(), heap_.end(), DueLater{});
    }
    // The growing order_ settles ties, so calls due at the same tick run in the order in which
    // they were pushed.
    heap_.push_back({due, order_++, slot, calls_[slot].gen});
    std::push_heap(heap_.begin(), heap_.end(), DueLater{});
}

void Scheduler::freeCall(std::uint32_t slot) {
    Call& c = calls_[slot];
    if (!c.live) return;
    c.live = false;
    // Makes each Due still held for this slot stale, in heap_ as well as in dueNow_.
    ++c.gen;
    c.fn = nullptr;
    if (c.owner) --c.owner->scheduled_;
    c.owner = nullptr;
    --liveCalls_;
    freeSlots_.push_back(slot);
}

void Scheduler::cancel(const Component& owner, NameId name) {
    // scheduled_ counts the owner's timed calls and sequences together; at zero there is nothing
    // to scan for.
    if (owner.scheduled_ == 0) return;
    for (std::uint32_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].live && calls_[i].owner == &owner && calls_[i].name == name) freeCall(i);
}

void Scheduler::cancelAll(const Component& owner) {
    if (owner.scheduled_ == 0) return;
    for (std::uint32_t i = 0; i < calls_.size(); ++i)
        if (calls_[i].live && calls_[i].owner == &owner) freeCall(i);
}

bool Scheduler::isPending(const Component& owner, NameId name) const {
    if (owner.scheduled_ == 0) return false;
    return std::any_of(calls_.begin(), calls_.end(), [&](const Call& c) {
        return c.live && c.owner == &owner && c.name == name;
    });
}

void Scheduler::runDueCalls() {
    dueNow_.clear();
    // Due entries are all taken off the heap before the first one runs. Whatever those calls
    // schedule goes to the heap and waits for a later pass, so a repeating call runs at most once
    // per pass.
    while (!heap_.empty() && heap_.front().due <= clock_.ticks + 1e-9) {
        std::pop_heap(heap_.begin(), heap_.end(), DueLater{});
        Due d = heap_.back();
        heap_.pop_back();
        if (calls_[d.slot].live && calls_[d.slot].gen == d.gen) dueNow_.push_back(d);
    }
    for (const Due& d : dueNow_) {
        // An earlier call of this frame may have cancelled this one.
        if (!calls_[d.slot].live || calls_[d.slot].gen != d.gen) continue;
        Component* owner = calls_[d.slot].owner;
        NameId name = calls_[d.slot].name;
        bool repeating = calls_[d.slot].periodTicks >= 0;
        // Run from a local: the call may schedule others, and the slab may move.
        std::function<void()> fn = std::move(calls_[d.slot].fn);
        // Freed before it runs, so the call no longer counts as pending inside its own function
        // and may schedule itself again under the same name. Owner and name were copied above
        // because freeCall clears the owner.
        if (!repeating) freeCall(d.slot);
        runGuarded(owner, "timed call", name, fn);
        // If the call cancelled itself, its slot may already belong to another call; the gen check
        // keeps the old function from overwriting the new one.
        if (repeating && calls_[d.slot].live && calls_[d.slot].gen == d.gen) {
            calls_[d.slot].fn = std::move(fn);
            // Counts from the due time, not from the clock, so lateness does not add up: with a
            // period of 6, a call due at 106 but run at 106.5 is next due at 112.
            pushDue(d.due + calls_[d.slot].periodTicks, d.slot);
        }
    }
}

void Scheduler::start(Component& owner, NameId name, Sequence seq) {
    if (!seq.valid() || seq.done()) return;
    // Must come before the first step, since a wait reached without a clock would count from tick
    // 0.
    seq.promise().clock = &clock_;
    seqs_.push_back({&owner, name, std::move(seq), clock_.frameCount, true, false});
    ++owner.scheduled_;
    step(seqs_.size() - 1);
}

void Scheduler::step(std::size_t index) {
    Seq& s = seqs_[index];
    s.lastFrame = clock_.frameCount;
    s.running = true;
    // Handle, owner and name are copied out because the reference `s` may dangle as soon as the
    // coroutine starts another sequence.
    Sequence::Handle h = s.co.handle();
    Component* owner = s.owner;
    NameId name = s.name;
    // While this is above zero compactSequences does nothing, so `index` still names the same
    // entry after the resume, even with steps nested inside each other.
    ++resuming_;
    runGuarded(owner, "sequence", name, [h]() mutable { h.resume(); });
    --resuming_;
    // `s` may have moved: sequences started inside the step grow the list.
    seqs_[index].running = false;
    finishIfOver(index);
}

// Covers two endings. A sequence that ran to its end is still live, so its owner's count drops
// here; one stopped during its own step was already counted off by stop or stopAll, and only its
// frame is left to destroy.
void Scheduler::finishIfOver(std::size_t index) {
    Seq& s = seqs_[index];
    if (s.co.valid() && s.co.done()) {
        // The coroutine stores its exception in the promise instead of letting it out of resume,
        // so it is rethrown here to pass through runGuarded as one from a timed call does.
        if (std::exception_ptr err = s.co.promise().error) {
            s.co.promise().error = nullptr;
            runGuarded(s.owner, "sequence", s.name, [err] { std::rethrow_exception(err); });
        }
        s.co.reset();
    }
    if (!s.co.valid() || !s.live) {
        s.co.reset();
        if (s.live && s.owner) --s.owner->scheduled_;
        s.live = false;
    }
}

void Scheduler::stop(const Component& owner, NameId name) {
    if (owner.scheduled_ == 0) return;
    for (Seq& s : seqs_) {
        if (!s.live || s.owner != &owner || s.name != name) continue;
        s.live = false;
        --owner.scheduled_;
        // A coroutine frame must not be destroyed while it is executing; for a running sequence
        // finishIfOver does it once the step returns.
        if (!s.running) s.co.reset();
    }
}

void Scheduler::stopAll(const Component& owner) {
    if (owner.scheduled_ == 0) return;
    for (Seq& s : seqs_) {
        if (!s.live || s.owner != &owner) continue;
        s.live = false;
        --owner.scheduled_;
        if (!s.running) s.co.reset();
    }
}

bool Scheduler::isRunning(const Component& owner, NameId name) const {
    if (owner.scheduled_ == 0) return false;
    return std::any_of(seqs_.begin(), seqs_.end(),
                       [&](const Seq& s) { return s.live && s.owner == &owner && s.name == name; });
}

std::size_t Scheduler::runningSequences() const {
    return static_cast<std::size_t>(
        std::count_if(seqs_.begin(), seqs_.end(), [](const Seq& s) { return s.live; }));
}

void Scheduler::resumeSequences() {
    // Sequences started during this pass were stepped when they started; they wait.
    std::size_t n = seqs_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Seq& s = seqs_[i];
        // The lastFrame test holds back a sequence that was already stepped this frame, for
        // example one started by a timed call just before this pass.
        if (!s.live || s.running || s.lastFrame == clock_.frameCount) continue;
        bool ready = false;
        Sequence::Handle h = s.co.handle();
        // Guarded because a waitUntil condition is the caller's own code; if it throws, `ready`
        // stays false and the sequence is not stepped.
        runGuarded(s.owner, "sequence", s.name, [&] { ready = Sequence::ready(h, clock_); });
        if (ready) step(i);
    }
    compactSequences();
}

void Scheduler::compactSequences() {
    if (resuming_ > 0) return;
    // Stopping only clears `live`, so entries keep their positions while the lists are being
    // walked; they are removed here.
    std::erase_if(seqs_, [](const Seq& s) { return !s.live && !s.running; });
}

}  // namespace contrail
