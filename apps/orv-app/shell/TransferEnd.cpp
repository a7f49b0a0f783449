#include <algorithm>
#include <string>

#include "apps/orv-app/shell/TransferActions.h"
#include "apps/orv-app/transfer/Messages.h"

namespace orv::app {

TransferEnd transferEnd(const TransferResult& result, TransferOperation operation, const std::string& wholeListIn) {
    TransferEnd end;
    end.cancelled = result.cancelled;
    for (const auto& outcome : result.sources)
        if (outcome.state == SourceState::done) end.done.push_back(outcome.source);
    const bool untold = std::all_of(result.sources.begin(), result.sources.end(), [&](const SourceOutcome& outcome) {
        // A folder is partly done after names the person skipped, or after a cancel inside it.
        return outcome.state == SourceState::done || outcome.state == SourceState::skipped ||
               (outcome.state == SourceState::partlyDone && !result.cancelled);
    });
    if (untold && result.errors.empty()) {
        // Every source arrived: what the target could not keep of them is told, and is no failure.
        if (!result.unkept.empty()) end.failure = ActionError{summary(result, operation, wholeListIn), "", true};
        return end;
    }
    // The log keeps the whole list, each failure with the system's words for it.
    std::string detail;
    for (const auto& error : result.errors) {
        if (!detail.empty()) detail += "\n";
        detail += error.message;
        if (!error.detail.empty()) detail += " (" + error.detail + ")";
    }
    end.failure = ActionError{summary(result, operation, wholeListIn), detail};
    return end;
}

}  // namespace orv::app
