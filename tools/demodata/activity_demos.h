#pragma once
// Each activity's demo data: its archives, sounds, movies and level file,
// added to the collections of demo_kit.h. One function an activity, each in
// the file named after it.
namespace Demo {

void canisterStorageDemo();
void doorVaultDemo();
void parkingLotDemo();
void dispatchDemo();
void lunchRoomDemo();
void screamCollectionDemo();
void doorTransportDemo();
void mailRoomDemo();
void dayCareDemo();
void simulationRoomDemo();

// Every activity's, in the activity table's order.
void activityDemos();

} // namespace Demo
