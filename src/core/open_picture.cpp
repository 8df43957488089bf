#include "core/open_picture.h"

#include <vector>

#include "core/error.h"
#include "core/registry.h"
#include "core/system/files.h"
#include "core/system/huge_pages.h"

namespace velmora {
namespace {

std::vector<std::uint8_t> read_whole_file(InputFile& file) {
    std::vector<std::uint8_t> data;
    data.reserve(file.size());
    prefer_huge_pages(data.data(), file.size());
    data.resize(file.size());
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t got = file.read(std::span(data).subspan(done));
        if (got == 0)
            break;  // the file shrank while we read it
        done += got;
    }
    data.resize(done);
    return data;
}

}  // namespace

Picture open_picture_file(const std::string& file_name, const Limits& limits) {
    const std::string extension = file_extension(file_name);

    InputFile file(file_name);

    const KindEntry* entry = find_kind(extension);
    if (!entry)
        throw Error("Unknown picture extension");

    if (file.size() > limits.max_file_bytes)
        throw Error("Picture file too large: " + std::to_string(file.size()) + " bytes (at most " +
                    std::to_string(limits.max_file_bytes) + ")");

    const auto data = read_whole_file(file);
    if (data.empty()) {
        Picture empty;
        empty.kind = entry->kind;
        return empty;
    }

    entry->check(data);
    PictureBuilder builder(entry->kind);
    entry->decode(data, limits, builder);
    return builder.finish();
}

}  // namespace velmora
