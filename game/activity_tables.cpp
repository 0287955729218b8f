/*
 * Holds the fixed names that tie activities and characters to their indices, with exact,
 * case-sensitive lookups over them. The three activity tables run in parallel: one index must mean
 * the same activity in each, so their entries can only be reordered together.
 */
#include "game/activity_tables.h"

#include <cstring>

const char* const activityNames[activityCount] = {
    "MailRoom",       "DayCare",  "LunchRoom",        "ParkingLot",    "DoorVault",
    "SimulationRoom", "Dispatch", "ScreamCollection", "DoorTransport", "CanisterStorage",
};

const char* const activityMusicPrefixes[activityCount] = {
    "mu4a_", "mu4b_", "mu4c_", "mu4d_", "mu4e_", "mu4f_", "mu4g_", "mu4h_", "mu4j_", "mu4k_",
};

const char* const activityCompletedVoices[activityCount] = {
    "vo4aRL_001", "vo4bRC_001", "vo4cRL_001", "vo4dRL_001", "vo4eRL_001",
    "vo4fRC_001", "vo4gRB_001", "vo4hRL_001", "vo4jRL_001", "vo4kRB_001",
};

const char* const grumkinNames[grumkinCount] = {"Wobbleton", "Quiba", "Gaddle", "Tupp", "Ossira", "Drubb"};

namespace {

// The length comes from the array's type, so a lookup cannot run past its table. A null name skips
// the loop and gives -1.
template <int n>
int indexOf(const char* const (&table)[n], const char* name)
{
    for (int i = 0; name != nullptr && i < n; ++i) {
        if (std::strcmp(table[i], name) == 0) {
            return i;
        }
    }
    return -1;
}

} // namespace

// Index 7 gives 'h', 8 gives 'j' and 9 gives 'k'.
char activityLetter(int index) { return static_cast<char>('a' + index + (index >= 8 ? 1 : 0)); }

int activityIndex(const char* sceneName) { return indexOf(activityNames, sceneName); }

int grumkinIndex(const char* name) { return indexOf(grumkinNames, name); }
