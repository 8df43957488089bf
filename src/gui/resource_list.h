#pragma once

#include <span>
#include <string>

namespace velmora {

// The program's named resources: the application icon and the window descriptions,
// registered at start-up and looked up by name.
struct Resource {
    std::string name;
    std::string kind;
    std::span<const unsigned char> data;
};

// Adds a resource, replacing one of the same name. The data must outlive the program.
void register_resource(std::string name, std::string kind, std::span<const unsigned char> data);
// The resource of that name and kind, or nullptr.
const Resource* find_resource(const std::string& name, const std::string& kind);

}  // namespace velmora
