// Type names for logs.
#include "platform/engine/object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace contrail {

std::string demangle(const char* mangled) {
    int status = 0;
    char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && out) ? out : mangled;
    std::free(out);
    // Our own namespace adds nothing to a log line.
    for (std::string::size_type at; (at = name.find("contrail::")) != std::string::npos;)
        name.erase(at, 10);
    return name;
}

}  // namespace contrail
