// Every activity's level reader on arbitrary bytes: the first byte picks the
// activity, the rest is its level file. A reader takes the levels, refuses one
// with its reason, or stops with a fatal error naming what it cannot play; it
// never reads outside the text or does anything undefined with a value. Files are
// kept in memory.
#include "activities/canisterstorage/canister_data.h"
#include "activities/daycare/daycare_data.h"
#include "activities/doortransport/door_level.h"
#include "activities/doorvault/vault_level.h"
#include "activities/lunchroom/lunch_data.h"
#include "activities/mailroom/mail_data.h"
#include "activities/parkinglot/parking_level.h"
#include "activities/screamcollection/scream_data.h"
#include "activities/simulationroom/simulation_level.h"
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "fuzz/memory_files.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int levels = 3;   // the first levels of each file

// The activity's database, read again from the bytes.
Ombrel::Database& reread(const char* name)
{
    Ombrel::Database* data = Ombrel::Database::open(name, "dat");
    data->clear();
    data->loadRequired();
    return *data;
}

// Level n of a file that finds its levels itself: the first through the reader's
// own lookup, which loads the file as the scene does; the others from what it
// loaded (a lookup loads the same bytes again each time).
template <typename Find>
Kestrum::Node* foundLevel(Find&& find, const char* name, int n)
{
    if (n == 1) {
        return find(1);
    }
    char topic[32];
    std::snprintf(topic, sizeof topic, "Level%d", n);
    return Ombrel::Database::open(name, "dat")->topic(nullptr)->find(topic);
}

void dayCare()
{
    for (int n = 1; n <= levels; ++n) {
        if (Kestrum::Node* topic = foundLevel(findDayCareLevel, "DayCareData", n)) {
            DayCareLevelData data;
            Kestrum::String error;
            readDayCareLevel(topic, data, error);
        }
    }
}

void lunchRoom()
{
    Ombrel::Database& data = reread("LunchRoomData");
    for (const char* topic : {"Intro", "Level1", "Level2", "Level3"}) {
        LunchLevel level;
        readLunchLevel(data, topic, "1", level);
        for (int machine = 1; machine <= 6; ++machine) {
            LunchMachineData read;
            readLunchMachine(data, topic, machine, read);
        }
    }
}

void mailRoom()
{
    Ombrel::Database::open(mailDataName, mailDataExtension)->clear();
    const MailSpeedSettings speed = readMailSpeed();
    for (int n = 1; n <= levels; ++n) {
        readMailLevel(n, speed);
    }
}

void screamCollection()
{
    Ombrel::Database& data = reread("ScreamCollectionData");
    ScreamLevel level;
    for (int n = 1; n <= levels; ++n) {
        readScreamLevel(data, n, level);
    }
}

void doorVault()
{
    VaultLevelData data;
    for (int n = 1; n <= levels; ++n) {
        if (Kestrum::Node* topic = foundLevel(findVaultLevel, "DoorVaultData", n)) {
            Kestrum::String error;
            readVaultLevel(topic, data, error);
        }
    }
}

void canisterStorage()
{
    Ombrel::Database& data = reread("CanisterStorageData");
    CanisterLevel level;
    for (int n = 1; n <= levels; ++n) {
        if (readCanisterLevel(data, n, level)) {
            const std::size_t filled = specifiedGridRows(level).size();
            for (std::size_t count = 0; count < filled; ++count) {
                parseSpecifiedRowKinds(data, static_cast<int>(count), level);
            }
        }
    }
}

void parkingLot()
{
    Ombrel::Database& data = reread("ParkingLotData");
    for (int n = 1; n <= levels; ++n) {
        ParkingLevel level;
        readParkingLevel(data, n, level);
    }
}

void simulationRoom()
{
    Ombrel::Database& data = reread(simulationDataName);
    SimulationLevel level;
    std::string error;
    for (int n = 1; n <= levels; ++n) {
        readSimulationLevel(data, n, level, error);
    }
}

void doorTransport()
{
    Ombrel::Database& data = reread(doorDataName);
    DoorLevel level;
    Kestrum::String error;
    for (int n = 1; n <= levels; ++n) {
        readDoorLevel(data, n, level, error);
    }
}

struct Reader {
    const char* file;
    void (*read)();
};

constexpr Reader readers[] = {
    {"DayCareData.dat", dayCare},
    {"LunchRoomData.dat", lunchRoom},
    {"mailroomdata.dat", mailRoom},
    {"ScreamCollectionData.dat", screamCollection},
    {"DoorVaultData.dat", doorVault},
    {"CanisterStorageData.dat", canisterStorage},
    {"ParkingLotData.dat", parkingLot},
    {"SimulationRoomData.dat", simulationRoom},
    {"DoorTransportData.dat", doorTransport},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    plat::headless::Backend& backend = FuzzFiles::backend();
    if (size == 0) {
        return 0;
    }
    const Reader& reader = readers[data[0] % std::size(readers)];
    FuzzFiles::put(reader.file, data + 1, size - 1);
    try {
        reader.read();
    } catch (const std::runtime_error&) {
        // A fatal error: the game would stop here, in order.
    }
    // Nothing kept from one input to the next: an input that leaves allocations
    // behind is run again by the fuzzer as a possible leak.
    Ombrel::Database::forgetAll();
    backend.debugOutput.clear();
    return 0;
}
