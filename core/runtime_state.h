#pragma once

#include "core/status_entry.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tavorin {

// The program-wide record of the signed-in user, his rights and layout, and the status catalogue.
// One instance lives for the whole run; every window reaches it through the AppContext.
struct RuntimeState {
    std::int32_t CurrentEmployeeId = 0;
    int CurrentStatusIndex = 0; // catalogue index; 0 = no known status
    bool CanWriteMessages = false;
    bool IsAdmin = false;                // ADMIN
    bool CanSetColleagueStatus = false;  // ADMIN or MAErf: colleagues' status and their absences
    bool CanSeeOverview = false;         // ADMIN or AUebersicht
    std::int32_t SelectedEmployeeId = 0; // colleague whose board entry was clicked last
    QString DBPath;                      // database folder, ending with a path separator
    QString ProgramFolder;               // program folder, ending with a path separator
    bool FirstShowPending = true;

    // Display settings (columns of the same names in Mitarbeiter), values before sign-in.
    int ButtonWidth = 150;
    int StatusWidth = 5;
    int SeparatorWidth = 5;
    int WinPosition = 5;
    int TimerInterval = 0;
    int NameDisplay = 0;
    int MyNameDisplay = 0;

    // The status catalogue: entry 0 is blank, entries 1..StatusCount hold the rows of Stati in
    // ascending ID. It is loaded once per run.
    std::vector<StatusEntry> catalogue = std::vector<StatusEntry>(1);

    int StatusCount() const { return static_cast<int>(catalogue.size()) - 1; }
    StatusCatalogue statusCatalogue() const { return catalogue; }
    const StatusEntry& entry(int index) const { return catalogueEntry(catalogue, index); }
};

} // namespace tavorin
