#pragma once

#include <QDir>
#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "gui/controls.h"

namespace velmora::testing {

// File dialogs answered from a script: each use takes the next answer (a path, or
// nothing for Cancel) and records what it was asked and the current directory then.
class ScriptedDialogs : public FileDialogBackend {
public:
    struct Use {
        FileDialogRequest request;
        QString current_directory;
    };

    void answer(std::optional<QString> path) { answers_.push_back({!path, path.value_or(QString())}); }
    const std::vector<Use>& uses() const { return uses_; }

    std::optional<QString> run(QWidget*, const FileDialogRequest& request) override {
        uses_.push_back({request, QDir::currentPath()});
        if (answers_.empty())
            return std::nullopt;
        const Answer next = answers_.front();
        answers_.pop_front();
        if (next.cancel)
            return std::nullopt;
        return next.path;
    }

private:
    struct Answer {
        bool cancel;
        QString path;
    };
    std::deque<Answer> answers_;
    std::vector<Use> uses_;
};

}  // namespace velmora::testing
