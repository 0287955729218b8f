#pragma once
#include "engine/kestrum/node.h"
#include "engine/kestrum/random.h"
#include "engine/kestrum/string.h"

#include <array>

// A view of one node of a text database for reading settings: missing children
// give a null view, and the value reads as text, number or flag.
class ConfigNode {
public:
    ConfigNode() = default;
    explicit ConfigNode(Kestrum::Node* n) : node(n) {}

    // The root of the database of that name and extension, read from disk the
    // first time only. A missing file or a syntax error stops the program.
    static ConfigNode open(const char* name, const char* extension);

    // The child of that name (letter case aside); null when none.
    ConfigNode child(const char* name) const;
    // The i-th child; null when i is outside 0 .. count - 1.
    ConfigNode childAt(int i) const;
    int childCount() const;
    bool isNull() const { return node == nullptr; }

    // The value, "" when there is none.
    const char* asString() const;
    // The leading decimal number of the value ([sign] digits [. digits]); 0 without one.
    float asFloat() const;
    // The leading decimal integer of the value, held to the int range; 0 without one.
    int asInt() const;
    bool asBool() const { return asInt() != 0; }

    Kestrum::Node* node = nullptr;
};

// Values of a bin's or a parcel's labels.
enum MailColour { mailBeige, mailRed, mailGreen, mailPurple, mailPink, mailYellow, mailBlue, mailNoColour };
enum MailShape { mailRound, mailTriangle, mailSquare, mailCylinder, mailRhomboid, mailEnvelope, mailNoShape };
enum MailClass { mailClass1, mailClass2, mailClass3, mailOutgoing, mailToxic, mailBubbleWrap, mailNoClass };

inline constexpr int mailBinCount = 9;

struct MailBinDescriptor {
    int colour = mailNoColour;
    int shape = mailNoShape;
    int cls = mailNoClass;
};

// The "Speed" topic: belt speeds and the level clock, the same for every level.
struct MailSpeedSettings {
    float basespeed = 0.0f;
    float speedinc = 0.0f;
    float distance = 0.0f;
    float duration = 0.0f;
};

// One level of "mailroomdata".
struct MailLevelRecord {
    float beltSpeed = 0.0f;         // pixels per second
    float spawnPeriod = 0.0f;       // seconds between parcels
    float outgoingChance = 0.0f;
    float toxicChance = 0.0f;
    float bubbleWrapChance = 0.0f;
    int hitsNum = 0;
    int missNum = 0;
    std::array<MailBinDescriptor, mailBinCount> bins{};
};

// The name of the mail room's level data ("mailroomdata.dat").
inline constexpr const char* mailDataName = "mailroomdata";
inline constexpr const char* mailDataExtension = "dat";

// Reads the "Speed" topic. A missing topic or entry, or a duration that is not
// above 0, stops the program with a message naming it.
MailSpeedSettings readMailSpeed();

// Reads the entry of "levels" at position level - 1 and builds the nine bins
// (shuffled with gameRand). A missing level or key, or a belt speed that is not
// above 0, stops the program with a message naming it.
MailLevelRecord readMailLevel(int level, const MailSpeedSettings& speed);

// Exchanges each element from the second on with one before it (gameRand & 0x7FFF modulo its index).
template <typename T>
void shuffleMail(T* items, int count)
{
    for (int i = 1; i < count; ++i) {
        const int j = (gameRand() & 0x7FFF) % i;
        T kept = items[i];
        items[i] = items[j];
        items[j] = kept;
    }
}
