/*
 * Keeps the registered resources in one list that is searched linearly, by name when adding and by
 * name and kind when finding.
 */
#include "gui/resource_list.h"

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

// Reached from static initialisers of other files, so made on first use.
std::vector<Resource>& resources() {
    static std::vector<Resource> list;
    return list;
}

}  // namespace

void register_resource(std::string name, std::string kind, std::span<const unsigned char> data) {
    auto& list = resources();
    // Kind is ignored here: registering "A" as kind "Y" replaces "A" of kind "X", which is then no
    // longer found.
    auto same = std::find_if(list.begin(), list.end(), [&](const Resource& r) { return r.name == name; });
    if (same != list.end())
        *same = Resource{std::move(name), std::move(kind), data};
    else
        list.push_back(Resource{std::move(name), std::move(kind), data});
}

const Resource* find_resource(const std::string& name, const std::string& kind) {
    // The pointer returned leads into the vector, so registering a new name later may reallocate
    // and invalidate it.
    for (const Resource& r : resources())
        if (r.name == name && r.kind == kind)
            return &r;
    return nullptr;
}

}  // namespace velmora
