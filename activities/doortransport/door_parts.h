#pragma once
#include "engine/graphics/image.h"
#include "engine/graphics/screen.h"
#include "engine/kestrum/string.h"
#include "engine/sound/sound.h"

// The countries of the door transport in their fixed order: the country number
// (index + 1) names its flag pictures and voices, the cell says where on the
// monitor wall its flag card lies. Several countries share a cell.
struct DoorCountry {
    const char* name;
    int monitor;    // 0 .. 23
    int cell;       // 0 .. 3: top left, top right, bottom left, bottom right
};
inline constexpr int countryCount = 37;
extern const DoorCountry countryTable[countryCount];

// The index of a country name (exact, case-sensitive); -1 when it is none of them.
int countryIndex(const char* name);

// A flag card on the wall and the picture of the same flag shown on a door.
// Owned by the scene's flag list.
class DoorTransportFlag {
public:
    DoorTransportFlag(int countryNumber, bool twoRows, const char* customerVoice, const char* countryVoice);

private:
    // The scene places, shows and judges its flags and doors.
    friend class DoorTransport;
    friend class DoorTransportDoor;
    friend struct DoorTransportProbe;

    int number;
    Ombrel::Image card{""};
    Ombrel::Image doorPicture{""};
    Kestrum::String customerVoice;
    Kestrum::String countryVoice;
    int monitor;
    int cell;
};

// A customer's door: its picture, the highlight shown instead while it is
// selected, two answer lights, the flag built for it and the flag put on it,
// and its two voices, played in turn. Owned by the scene's door list.
class DoorTransportDoor {
public:
    DoorTransportDoor(Ombrel::Screen* screen, DoorTransportFlag* flag, const Kestrum::String& lightIndicator,
                      bool twoRows);
    ~DoorTransportDoor();
    DoorTransportDoor(const DoorTransportDoor&) = delete;
    DoorTransportDoor& operator=(const DoorTransportDoor&) = delete;

    // Pictures and voices loaded; highlight and lights hidden; the customer voice next.
    void reset();
    void playVoice();
    // The picture and the lights at x; the highlight's right edge in line with the picture's.
    void setX(int x);
    int x() const { return picture.x; }
    // The picture at y, the lights moved along; the highlight's top edge in line.
    void setY(int y);
    void unloadVoices();
    bool yellowGreen() const;

private:
    friend class DoorTransport;
    friend struct DoorTransportProbe;

    Ombrel::Image picture{""};
    Ombrel::Image highlight{""};
    Ombrel::Image lightA{""};
    Ombrel::Image lightB{""};
    DoorTransportFlag* ownFlag;
    DoorTransportFlag* placedFlag = nullptr;
    Ombrel::Sound customerVoice;
    Ombrel::Sound countryVoice;
    bool countryNext = false;
    Kestrum::String lightIndicator;
};
