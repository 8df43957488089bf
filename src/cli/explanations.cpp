/*
 * Picks the extra line shown under a failure from the kind and reason the program's own Error
 * carries. Any other exception gives an empty string, which means no line.
 */
#include "cli/explanations.h"

#include <vector>

#include "cli/option_table.h"
#include "core/animation/frame_source.h"
#include "core/error.h"
#include "core/registry.h"

namespace velmora::cli {

std::string reason_line(const std::exception& error, bool named_output) {
    const auto* ours = dynamic_cast<const Error*>(&error);
    if (!ours || ours->reason().empty())
        return {};
    if (ours->kind() == ErrorKind::OutputIsFolder && named_output)
        return ours->reason() + "; -d writes into a folder";
    return ours->reason();
}

std::string extension_hint(const std::exception& error, const std::string& picture) {
    const auto* ours = dynamic_cast<const Error*>(&error);
    if (!ours || ours->kind() != ErrorKind::UnknownExtension)
        return {};
    // Clips are asked about first, so an extension that counts as a clip gets the --frames hint
    // even if --all-kinds would know it too.
    if (is_clip_extension(picture))
        return "--frames opens GIF, animated PNG and WebP files";
    if (find_kind(file_extension(picture), true)) {
        std::vector<std::string> names;
        for (const KindEntry& kind : other_picture_kinds())
            names.emplace_back(kind.name);
        return "--all-kinds opens " + listed(names) + " pictures";
    }
    return {};
}

}  // namespace velmora::cli
