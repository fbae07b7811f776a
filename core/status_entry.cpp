/*
 * Looks up catalogue entries by index and counts them without the leading blank.
 */
#include "core/status_entry.h"

namespace tavorin {

namespace {
// Static, because catalogueEntry hands out a reference to it.
const StatusEntry blankEntry{};
} // namespace

int statusCount(StatusCatalogue catalogue) {
    return catalogue.empty() ? 0 : static_cast<int>(catalogue.size()) - 1;
}

const StatusEntry& catalogueEntry(StatusCatalogue catalogue, int index) {
    if (index < 0 || index > statusCount(catalogue))
        return blankEntry;
    return catalogue[static_cast<std::size_t>(index)];
}

} // namespace tavorin
