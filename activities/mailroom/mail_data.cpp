/*
 * Turns a text database into checked settings for the mail room. ConfigNode walks the tree and
 * parses values leniently, giving null views, empty text or 0, while the helpers behind the two
 * readers stop the program when a topic or key is absent. The speed settings have to be read
 * first, because readMailLevel derives the belt speed and spawn period from them. The bins come
 * from the level's flags, dealt out in shuffled order, so the random generator should be seeded
 * before a level is read.
 */
#include "activities/mailroom/mail_data.h"

#include "engine/core/debug.h"
#include "engine/files/database.h"

#include <climits>
#include <cmath>
#include <utility>

ConfigNode ConfigNode::open(const char* name, const char* extension)
{
    Ombrel::Database* database = Ombrel::Database::open(name, extension);
    if (!database->isLoaded()) {
        database->loadRequired();
    }
    return ConfigNode(database->topic(nullptr));
}

// A null view gives a null child, so lookups can be chained and tested once at the end.
ConfigNode ConfigNode::child(const char* name) const
{
    return ConfigNode(node != nullptr ? node->find(name) : nullptr);
}

ConfigNode ConfigNode::childAt(int i) const
{
    if (node == nullptr || i < 0 || i >= node->children.count) {
        return ConfigNode();
    }
    return ConfigNode(node->children.items[i]);
}

int ConfigNode::childCount() const
{
    return node != nullptr ? node->children.count : 0;
}

const char* ConfigNode::asString() const
{
    if (node == nullptr || node->payload == nullptr) {
        return "";
    }
    return node->value().chars();
}

float ConfigNode::asFloat() const
{
    // Only plain decimals: no exponent, "inf", "nan" or hexadecimal, so every
    // value read is finite.
    const char* p = asString();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    // The sign is kept apart and applied last, so that the fraction is added to the magnitude:
    // "-2.5" builds 2.5 and then becomes -2.5.
    double sign = 1.0;
    if (*p == '-' || *p == '+') {
        sign = *p == '-' ? -1.0 : 1.0;
        ++p;
    }
    double value = 0.0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10.0 + (*p - '0');
    }
    if (*p == '.') {
        double unit = 0.1;
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            value += (*p - '0') * unit;
            unit *= 0.1;
        }
    }
    value *= sign;
    // The bounds lie within float's range, so the cast below stays finite even when a very long
    // run of digits has taken the double to infinity.
    if (value > 1e30) {
        value = 1e30;
    } else if (value < -1e30) {
        value = -1e30;
    }
    return static_cast<float>(value);
}

// Parsing ends at the first character that is not a digit, so "12.9" gives 12.
int ConfigNode::asInt() const
{
    const char* p = asString();
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) {
            // Pinning the value here keeps long inputs from overflowing. One above INT_MAX is
            // needed for negatives: "-99999999999" becomes exactly INT_MIN, while the same digits
            // without the sign are cut to INT_MAX below.
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value < INT_MIN ? INT_MIN : value);
}

namespace {

// The strict form of child: where only names the place in the error message.
ConfigNode required(const ConfigNode& parent, const char* key, const char* where)
{
    ConfigNode found = parent.child(key);
    if (found.isNull()) {
        Ombrel::fatal("%s.%s: %s has no entry %s", mailDataName, mailDataExtension, where, key);
    }
    return found;
}

ConfigNode topicOf(const char* topic)
{
    ConfigNode root = ConfigNode::open(mailDataName, mailDataExtension);
    ConfigNode found = root.child(topic);
    if (found.isNull()) {
        Ombrel::fatal("%s.%s: the topic %s is missing", mailDataName, mailDataExtension, topic);
    }
    return found;
}

// The indexes whose flag is set, in the order of names; {none} when no flag is.
int flagList(const ConfigNode& level, const char* where, const char* const* names, int count, int none, int* out)
{
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (required(level, names[i], where).asBool()) {
            out[n++] = i;
        }
    }
    // The result thus has at least one element, which readMailLevel relies on when it takes k
    // modulo the count. The out array needs room for count entries.
    if (n == 0) {
        out[n++] = none;
    }
    return n;
}

// The position of a key is its enum value, so these lists must keep the order of MailColour,
// MailShape and MailClass: "purple" at index 3 is mailPurple.
const char* const colourKeys[] = {"beige", "red", "green", "purple", "pink", "yellow", "blue"};
const char* const shapeKeys[] = {"round", "triangle", "square", "cylinder", "rhomboid", "envelope"};
const char* const classKeys[] = {"class1", "class2", "class3"};

} // namespace

MailSpeedSettings readMailSpeed()
{
    ConfigNode topic = topicOf("Speed");
    MailSpeedSettings speed;
    speed.basespeed = required(topic, "basespeed", "Speed").asFloat();
    speed.speedinc = required(topic, "speedinc", "Speed").asFloat();
    speed.distance = required(topic, "distance", "Speed").asFloat();
    speed.duration = required(topic, "duration", "Speed").asFloat();
    // Written as a negated comparison so that a NaN would be refused too.
    if (!(speed.duration > 0.0f)) {
        // The level clock runs at 1 / duration.
        Ombrel::fatal("%s.%s: Speed has the duration %g, not above 0", mailDataName, mailDataExtension,
                      static_cast<double>(speed.duration));
    }
    return speed;
}

MailLevelRecord readMailLevel(int level, const MailSpeedSettings& speed)
{
    ConfigNode levels = topicOf("levels");
    // Levels count from 1 and children from 0. Level 0 asks for index -1, gets a null view and
    // ends in the error below.
    ConfigNode entry = levels.childAt(level - 1);
    if (entry.isNull()) {
        Ombrel::fatal("%s.%s: levels has %d entries, none for level %d", mailDataName, mailDataExtension,
                      levels.childCount(), level);
    }
    Kestrum::String where;
    where.format("level %d", level);

    MailLevelRecord record;
    const int speedStep = required(entry, "speed", where.chars()).asInt();
    // Step 1 is the base speed. With basespeed 50 and speedinc 10, step 3 gives 2 * 10 + 50 = 70,
    // and a distance of 140 then gives a spawn period of 2 seconds.
    record.beltSpeed = static_cast<float>(speedStep - 1) * speed.speedinc + speed.basespeed;
    // Has to precede the division by beltSpeed. A large step times a large increment can overflow
    // float, hence the test for a finite value.
    if (!(record.beltSpeed > 0.0f) || !std::isfinite(record.beltSpeed)) {
        // Parcels would never reach the end of the belt, and the spawn period is distance / speed.
        Ombrel::fatal("%s.%s: %s has the belt speed %g, not above 0", mailDataName, mailDataExtension, where.chars(),
                      static_cast<double>(record.beltSpeed));
    }
    record.spawnPeriod = speed.distance / record.beltSpeed;
    record.outgoingChance = required(entry, "outgoingChance", where.chars()).asFloat();
    record.toxicChance = required(entry, "toxicChance", where.chars()).asFloat();
    record.bubbleWrapChance = required(entry, "bubbleWrapChance", where.chars()).asFloat();
    record.hitsNum = required(entry, "hitsNum", where.chars()).asInt();
    record.missNum = required(entry, "missNum", where.chars()).asInt();
    // No hit needed wins at the first step, no miss allowed loses there.
    for (const auto& [key, value] : {std::pair{"hitsNum", record.hitsNum}, std::pair{"missNum", record.missNum}}) {
        if (value < 1) {
            Ombrel::fatal("%s.%s %s: %s=%d is not above 0", mailDataName, mailDataExtension, where.chars(), key, value);
        }
    }

    // The sizes equal the lengths of the key lists, the most that flagList can write.
    int colours[7];
    int shapes[6];
    int classes[3];
    const int colourCount = flagList(entry, where.chars(), colourKeys, 7, mailNoColour, colours);
    const int shapeCount = flagList(entry, where.chars(), shapeKeys, 6, mailNoShape, shapes);
    const int classCount = flagList(entry, where.chars(), classKeys, 3, mailNoClass, classes);
    shuffleMail(colours, colourCount);
    shuffleMail(shapes, shapeCount);
    shuffleMail(classes, classCount);
    // Dealing in turn spreads the values evenly: two colours over nine bins come out five and
    // four. Bins can be identical, as with three colours, three shapes and three classes, where k
    // and k + 3 match.
    for (int k = 0; k < mailBinCount; ++k) {
        record.bins[static_cast<std::size_t>(k)] = {colours[k % colourCount], shapes[k % shapeCount],
                                                    classes[k % classCount]};
    }
    // Breaks up the repeating pattern left by the dealing, so a bin's position says nothing about
    // its labels.
    shuffleMail(record.bins.data(), mailBinCount);
    return record;
}
