/*
 * Holds the fixed table of countries and builds from it the flags and doors of the transport. A
 * country number is its place in the table plus one, and it picks both the flag's pictures and its
 * table values. A door is made from a flag, takes over its voice names, and keeps four pictures on
 * layer 0 that are loaded, moved and removed together.
 */
#include "activities/doortransport/door_parts.h"

#include <cstdio>
#include <cstring>

// The order matters: the place gives the number and the number the picture names, so Austria,
// second, is 2 and its card is "ga4jFM_102". An entry put in the middle would shift the pictures
// of those after it.
const DoorCountry countryTable[countryCount] = {
    {"Australia", 16, 3},     {"Austria", 9, 2},       {"Armenia", 8, 1},     {"Canada", 7, 0},
    {"China", 10, 3},         {"Croatia", 9, 2},       {"Finland", 9, 0},     {"France", 8, 3},
    {"Germany", 9, 2},        {"CzechRepublic", 9, 2}, {"Hungary", 9, 2},     {"Iceland", 8, 0},
    {"Netherlands", 8, 1},    {"Ireland", 8, 1},       {"Israel", 15, 0},     {"Italy", 9, 2},
    {"Jamaica", 13, 1},       {"Japan", 11, 2},        {"Mexico", 13, 0},     {"NewZealand", 23, 1},
    {"Norway", 9, 0},         {"Poland", 9, 1},        {"Romania", 9, 3},     {"Russia", 10, 0},
    {"Spain", 8, 3},          {"Sweden", 9, 0},        {"Ukraine", 9, 1},     {"UnitedStates", 7, 2},
    {"UnitedKingdom", 8, 1},  {"Turkey", 9, 3},        {"Indonesia", 16, 3},  {"Iran", 9, 3},
    {"Kenya", 15, 2},         {"Korea", 10, 3},        {"Philippines", 16, 1}, {"Portugal", 8, 3},
    {"Thailand", 16, 0},
};

int countryIndex(const char* name)
{
    for (int k = 0; k < countryCount; ++k) {
        // The match is exact, capitals included. The result counts from 0, so a caller wanting a
        // country number adds 1.
        if (std::strcmp(countryTable[k].name, name) == 0) {
            return k;
        }
    }
    return -1;
}

namespace {

// The flag pictures "ga4jFM_1nn" and "ga4jFD_1nn" of country number nn.
void nameWithNumber(Ombrel::Image& image, const char* kind, int number)
{
    char text[32];
    // The number is padded to two digits: with kind "FM", 7 gives "ga4jFM_107" and 37 gives
    // "ga4jFM_137".
    std::snprintf(text, sizeof text, "ga4j%s_1%2.2d", kind, number);
    image.setName(text);
}

} // namespace

// countryNumber must lie from 1 to countryCount, as the table is read with it unchecked; 5 reads
// entry 4, China.
DoorTransportFlag::DoorTransportFlag(int countryNumber, bool twoRows, const char* customer, const char* country)
    : number(countryNumber), customerVoice(customer), countryVoice(country),
      monitor(countryTable[countryNumber - 1].monitor), cell(countryTable[countryNumber - 1].cell)
{
    nameWithNumber(card, "FM", number);
    nameWithNumber(doorPicture, twoRows ? "FM" : "FD", number);
}

DoorTransportDoor::DoorTransportDoor(Ombrel::Screen* screen, DoorTransportFlag* flag,
                                     const Kestrum::String& indicator, bool twoRows)
    : ownFlag(flag), customerVoice(flag->customerVoice.chars()), countryVoice(flag->countryVoice.chars()),
      lightIndicator(indicator)
{
    picture.setName(twoRows ? "bu4jD_b01" : "bu4jD_001");
    highlight.setName(twoRows ? "bu4jDs_b00" : "bu4jDs_000");
    lightA.setName(twoRows ? "ga4jDL_500" : "ga4jDL_100");
    if (yellowGreen()) {
        lightB.setName(twoRows ? "ga4jDL_600" : "ga4jDL_200");
    } else {
        lightB.setName(twoRows ? "ga4jDL_400" : "ga4jDL_300");
    }
    Ombrel::Layer* layer = screen->layer(0);
    for (Ombrel::Image* image : {&picture, &highlight, &lightA, &lightB}) {
        layer->add(image);
    }
    // Comes last because it loads the pictures and voices by the names set above.
    reset();
}

DoorTransportDoor::~DoorTransportDoor()
{
    // The pictures die with the door, so they are taken off the layer first and it is not left
    // pointing at them.
    for (Ombrel::Image* image : {&picture, &highlight, &lightA, &lightB}) {
        image->unload();
        image->detach();
    }
}

bool DoorTransportDoor::yellowGreen() const { return lightIndicator.compare("YellowGreen") == 0; }

void DoorTransportDoor::reset()
{
    for (Ombrel::Image* image : {&picture, &highlight, &lightA, &lightB}) {
        image->load();
        image->setDepth(image->depth);
    }
    // A selected door is clicked again on its hidden picture to hear its other voice.
    picture.setHitMode(-1, false);
    customerVoice.load();
    countryVoice.load();
    highlight.visible = false;
    lightA.visible = false;
    lightB.visible = false;
    countryNext = false;
}

void DoorTransportDoor::playVoice()
{
    Ombrel::Sound& voice = countryNext ? countryVoice : customerVoice;
    voice.play();
    // The voices take turns: after reset() the customer's plays first, then the country's, then
    // the customer's again.
    countryNext = !countryNext;
}

void DoorTransportDoor::setX(int newX)
{
    picture.x = newX;
    lightA.x = newX;
    lightB.x = newX;
    // Centres the highlight on the picture, so both widths must be loaded by now. A highlight 20
    // px wider starts 10 px further left.
    highlight.x = newX - (highlight.width - picture.width) / 2;
    for (Ombrel::Image* image : {&picture, &highlight, &lightA, &lightB}) {
        image->invalidate();
    }
}

void DoorTransportDoor::setY(int newY)
{
    // Taken before picture.y changes, as it is the distance moved: from 300 to 340 both lights go
    // down 40 and keep their own offsets from the picture.
    const int dy = newY - picture.y;
    lightA.y += dy;
    lightB.y += dy;
    picture.y = newY;
    highlight.y = newY + (highlight.height - picture.height) / 2;
    for (Ombrel::Image* image : {&picture, &highlight, &lightA, &lightB}) {
        image->invalidate();
    }
}

void DoorTransportDoor::unloadVoices()
{
    // reset() loads both voices again.
    customerVoice.unload();
    countryVoice.unload();
}
