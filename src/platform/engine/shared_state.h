// Shared flags and instances are `static inline` members of their classes and survive scene
// loads. Each class registers how to put them back as a program start has them, so the test
// world can reset everything between tests:
//
//     static inline SharedState::Reset resetShared{[] { isDied = false; Instance = {}; }};
#pragma once

#include <functional>
#include <vector>

namespace contrail {

class SharedState {
  public:
    class Reset {
      public:
        explicit Reset(void (*fn)()) { registry().push_back(fn); }
    };
    static void resetAll() {
        for (auto fn : registry()) fn();
    }

  private:
    static std::vector<void (*)()>& registry() {
        static std::vector<void (*)()> fns;
        return fns;
    }
};

}  // namespace contrail
