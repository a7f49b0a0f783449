/*
 * Holds the paths behind posted cuts and pastes in a queue ordered by age: keep adds at the back
 * and drops from the front when full, and take hands an entry out and removes it.
 */
#include "link/PickedContext.h"

#include <algorithm>

namespace orv {

void PickedContexts::keep(std::uint32_t serial, const std::optional<FileURL>& targeted,
                          const std::vector<FileURL>& selected) {
    PickedContext context;
    if (targeted) context.targeted = targeted->path();
    for (const auto& item : selected) context.selected.push_back(item.path());
    // A connection numbers its messages afresh only after four billion of them.
    std::erase_if(kept_, [serial](const auto& entry) { return entry.first == serial; });
    // The erase comes first, so a reused serial in a full queue replaces its own entry instead of
    // also costing the oldest one.
    if (kept_.size() == capacity) kept_.pop_front();
    kept_.emplace_back(serial, std::move(context));
}

std::optional<PickedContext> PickedContexts::take(std::uint32_t serial) {
    const auto entry = std::find_if(kept_.begin(), kept_.end(), [serial](const auto& e) { return e.first == serial; });
    if (entry == kept_.end()) return std::nullopt;
    PickedContext context = std::move(entry->second);
    kept_.erase(entry);
    return context;
}

}  // namespace orv
