#pragma once

#include "db/colour_text.h"

#include <QString>

#include <cstdint>
#include <span>

namespace tavorin {

// One status type of the catalogue, a row of Stati.
struct StatusEntry {
    std::int32_t ID = 0;
    QString Bezeichnung;
    ColourValue Farbe = 0;    // set only when QuickLaunch is on; 0 (black) otherwise
    ColourValue Farbebis = 0; // likewise
    bool QuickLaunch = false;
    bool MDays = false;
};

// The status catalogue as the rules read it: element 0 is the blank entry, elements 1 to
// StatusCount hold the rows of Stati in ascending ID. An index outside the catalogue reads as a
// blank entry, so a rule never reads past its end (entry 1 of an empty catalogue is blank).
using StatusCatalogue = std::span<const StatusEntry>;

int statusCount(StatusCatalogue catalogue);
const StatusEntry& catalogueEntry(StatusCatalogue catalogue, int index);

} // namespace tavorin
