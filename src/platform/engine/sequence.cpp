// Coroutine frame recycling and wait checks.
#include "platform/engine/sequence.h"

#include <array>
#include <new>
#include <vector>

namespace contrail {

namespace {
constexpr std::size_t kBucket = 64;
constexpr std::size_t kBuckets = 32;  // frames up to 2 KiB are recycled

// Each list has room from the start for the frames a busy scene gives back at once.
struct FramePool {
    FramePool() {
        for (auto& list : free) list.reserve(128);
    }
    std::array<std::vector<void*>, kBuckets> free;
};
// Never destroyed: a sequence may outlive static destruction order at exit.
FramePool& pool() {
    static FramePool* p = new FramePool;
    return *p;
}
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    std::size_t bucket = (size + kBucket - 1) / kBucket;
    if (bucket < kBuckets) {
        auto& list = pool().free[bucket];
        if (!list.empty()) {
            void* p = list.back();
            list.pop_back();
            return p;
        }
        return ::operator new(bucket* kBucket);
    }
    return ::operator new(size);
}

void Sequence::promise_type::operator delete(void* p, std::size_t size) {
    std::size_t bucket = (size + kBucket - 1) / kBucket;
    if (bucket < kBuckets) {
        pool().free[bucket].push_back(p);
        return;
    }
    ::operator delete(p);
}

bool Sequence::ready(Handle h, const GameClock& clock) {
    if (!h || h.done()) return false;
    const promise_type& p = h.promise();
    switch (p.wait) {
        case WaitKind::None:
        case WaitKind::NextFrame:
            return true;
        case WaitKind::Ticks:
            return clock.ticks >= p.resumeAt - 1e-9;
        case WaitKind::Until:
            return !p.until || p.until();
    }
    return false;
}

}  // namespace contrail
