// Coroutine frame recycling and wait checks.
#include "platform/engine/sequence.h"

#include <array>
#include <new>
#include <vector>

namespace contrail {

namespace {
constexpr std::size_t kBucket = 64;
constexpr std::size_t kBuckets = 32;  // frames up to 2 KiB are recycled

// Each list has room from the start for the frames a busy scene gives back at once, and the
// small sizes a few frames ready: a sequence of a kind first started in flight (a blink on a
// first hit) allocates nothing.
constexpr std::size_t kReadyBuckets = 16;  // up to 1 KiB
constexpr std::size_t kReadyFrames = 8;
struct FramePool {
    FramePool() {
        for (auto& list : free) list.reserve(128);
        for (std::size_t b = 1; b < kReadyBuckets; ++b)
            for (std::size_t k = 0; k < kReadyFrames; ++k)
                free[b].push_back(::operator new(b* kBucket));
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
