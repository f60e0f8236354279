// Work done beside the frames (writing a file, say): on a thread of its own where there are
// threads; in a browser, which has none, at once, and the future is ready when it returns.
#pragma once

#include <future>
#include <type_traits>
#include <utility>

namespace contrail {

template <class Work>
std::future<std::invoke_result_t<std::decay_t<Work>>> runBeside(Work&& work) {
#ifdef __EMSCRIPTEN__
    auto done = std::async(std::launch::deferred, std::forward<Work>(work));
    done.wait();
    return done;
#else
    return std::async(std::launch::async, std::forward<Work>(work));
#endif
}

}  // namespace contrail
