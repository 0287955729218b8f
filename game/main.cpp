#include "activities/canisterstorage/canister_storage_scenes.h"
#include "activities/daycare/daycare_scenes.h"
#include "activities/dispatch/dispatch_scenes.h"
#include "activities/doortransport/door_transport_scenes.h"
#include "activities/doorvault/door_vault_scenes.h"
#include "activities/lunchroom/lunch_room_scenes.h"
#include "activities/mailroom/mail_room_scenes.h"
#include "activities/parkinglot/parking_lot_scenes.h"
#include "activities/screamcollection/scream_collection_scenes.h"
#include "activities/simulationroom/simulation_room_scenes.h"
#include "engine/core/engine_managers.h"
#include "engine/core/stage.h"
#include "game/game_startup.h"
#include "game/qt_movie.h"

#include <platform/program.h>

namespace {

// Everything the game runs with, in the order of its tables: the managers, the
// stage and the shell's scenes, then the activities in the order of activityNames.
void registerGame()
{
    Ombrel::registerEngineManagers();
    registerQTMovieManager();
    registerShellScenes();
    registerMailRoomScenes();
    registerDayCareScenes();
    registerLunchRoomScenes();
    registerParkingLotScenes();
    registerDoorVaultScenes();
    registerSimulationRoomScenes();
    registerDispatchScenes();
    registerScreamCollectionScenes();
    registerDoorTransportScenes();
    registerCanisterStorageScenes();
}

int startGame(const char* commandLine) { return WinMain(nullptr, nullptr, commandLine, 1); }

} // namespace

int main(int argc, char** argv)
{
    registerGame();
    return plat::runProgram(argc, argv, startGame);
}
