#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "gui/file_dialogs.h"

namespace velmora::testing {

// File dialogs answered from a script: each use takes the next answer (a path, or
// nothing for Cancel) and records what it was asked and the current directory then.
class ScriptedDialogs : public FileDialogBackend {
public:
    struct Use {
        FileDialogRequest request;
        std::filesystem::path current_directory;
    };

    void answer(std::optional<std::string> path, bool read_only_checked = false) {
        answers_.push_back({path, read_only_checked});
    }
    const std::vector<Use>& uses() const { return uses_; }

    std::optional<FileDialogAnswer> run(TForm*, const FileDialogRequest& request) override {
        uses_.push_back({request, std::filesystem::current_path()});
        if (answers_.empty())
            return std::nullopt;
        const Answer next = answers_.front();
        answers_.pop_front();
        if (!next.path)
            return std::nullopt;
        return FileDialogAnswer{*next.path, next.read_only_checked};
    }

private:
    struct Answer {
        std::optional<std::string> path;
        bool read_only_checked;
    };
    std::deque<Answer> answers_;
    std::vector<Use> uses_;
};

}  // namespace velmora::testing
