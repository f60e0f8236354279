// The table behind internName.
#include "platform/engine/names.h"

#include <deque>
#include <unordered_map>

namespace contrail {

namespace {
// Being transparent, it lets find take the string_view as it is, so looking up a known name builds
// no std::string.
struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct Table {
    std::unordered_map<std::string, NameId, Hash, std::equal_to<>> ids;
    // A name's position is its id. A deque never moves elements when it grows at the end, so
    // references from nameOf stay valid.
    std::deque<std::string> names;
};
Table& table() {
    static Table t;
    return t;
}
}  // namespace

NameId internName(std::string_view name) {
    Table& t = table();
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    auto id = static_cast<NameId>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    return id;
}

const std::string& nameOf(NameId id) {
    return table().names.at(id);
}

}  // namespace contrail
