#pragma once
#include "activities/doortransport/door_transport.h"

#include <cstddef>
#include <string>

// The door transport's state that the captured output does not show, read
// only: for its tests and the demo play. Doors and flags by their index in the level.
struct DoorTransportProbe {
    static std::size_t doorCount() { return doorTransport.doors.size(); }
    static std::size_t flagCount() { return doorTransport.flags.size(); }
    static const DoorTransportDoor& door(std::size_t i) { return *doorTransport.doors[i]; }
    static const DoorTransportFlag& flag(std::size_t i) { return *doorTransport.flags[i]; }
    // The country number of the door's own flag, and of the flag placed on it (0: none).
    static int ownCountry(std::size_t i) { return door(i).ownFlag->number; }
    static int placedCountry(std::size_t i) { return door(i).placedFlag != nullptr ? door(i).placedFlag->number : 0; }
    static std::string ownCard(std::size_t i) { return door(i).ownFlag->card.name(); }
    static std::string customerVoice(std::size_t i) { return door(i).customerVoice.name(); }
    // The door's voice playing now, empty when neither plays.
    static std::string voicePlaying(std::size_t i)
    {
        DoorTransportDoor& d = *doorTransport.doors[i];
        for (Ombrel::Sound* voice : {&d.customerVoice, &d.countryVoice}) {
            if (voice->isPlaying()) {
                return voice->name();
            }
        }
        return "";
    }
    static bool countryNext(std::size_t i) { return door(i).countryNext; }
    static const Ombrel::Image& picture(std::size_t i) { return door(i).picture; }
    static const Ombrel::Image& lightA(std::size_t i) { return door(i).lightA; }
    static const Ombrel::Image& lightB(std::size_t i) { return door(i).lightB; }
    static const Ombrel::Image& card(std::size_t j) { return flag(j).card; }
    static const Ombrel::Image& flagOnDoor(std::size_t j) { return flag(j).doorPicture; }
    // The selected door's index, -1 when none is.
    static int selectedDoor()
    {
        for (std::size_t i = 0; i < doorCount(); ++i) {
            if (doorTransport.selectedDoor == doorTransport.doors[i].get()) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    static int clockFrame() { return doorTransport.levelClock.currentFrame(); }
    static bool inputReady() { return doorTransport.inputReady; }
    static const Ombrel::Image& doneButton() { return doorTransport.doneButton; }
    static int flagCountry(std::size_t j) { return flag(j).number; }
    static bool sliding() { return doorTransport.slideSound.isPlaying(); }
};
