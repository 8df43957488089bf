// velmora-option-docs: writes the converter's man page (from its template) and its bash
// completion, both made from the option table, so neither can fall behind the program.
//   velmora-option-docs man TEMPLATE OUT
//   velmora-option-docs completion OUT

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/option_table.h"

namespace {

bool write_file(const std::string& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "man" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::string page = buffer.str();
        const auto at = page.find("@OPTIONS@");
        if (!in || at == std::string::npos) {
            std::cerr << "velmora-option-docs: " << argv[2] << " is no man page template\n";
            return 1;
        }
        page.replace(at, 9, velmora::cli::options_man_section());
        // The kinds the window opens, from the registry.
        if (const auto kinds = page.find("@KINDS@"); kinds != std::string::npos)
            page.replace(kinds, 7, velmora::cli::extensions(velmora::cli::Kinds::Window));
        return write_file(argv[3], page) ? 0 : 1;
    }
    if (what == "completion" && argc == 3)
        return write_file(argv[2], velmora::cli::bash_completion()) ? 0 : 1;
    std::cerr << "usage: velmora-option-docs man TEMPLATE OUT | completion OUT\n";
    return 2;
}
