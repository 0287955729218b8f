/*
 * Turns one topic of the level data into checked folder specs and keeps a folder's code and
 * delivered state. readDispatchTopic() splits the folder list, hands each token to readToken() and
 * reads the two numbers through numberOf(). Bad values stop in Ombrel::fatal(), and the code after
 * each such call counts on it not returning. What gets through is in range, with the colours
 * packed from tab 0 on, which Folder relies on.
 */
#include "activities/dispatch/folder.h"

#include "engine/core/debug.h"
#include "engine/kestrum/string.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// The file and the topic, for the messages.
const char* topicName(Kestrum::Node* topic) { return topic != nullptr ? topic->name() : ""; }

// A whole decimal number, optionally signed, from lowest to highest; false for
// anything else (an empty text, other characters, a value out of range).
bool wholeNumber(const char* text, long long lowest, long long highest, long long& value)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // Catches a lone sign as well, which has no digit after it.
    if (*p == '\0') {
        return false;
    }
    long long n = 0;
    for (; *p != '\0'; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) {
            return false;
        }
        n = n * 10 + (*p - '0');
        // Stopping here keeps n from overflowing on a long run of digits. With a range of 0 to
        // 53687091, "99999999999" is given up at its eighth digit.
        if (n > highest + 1 && n > -lowest + 1) {
            return false;   // past both ends already: no more digits needed
        }
    }
    value = negative ? -n : n;
    return value >= lowest && value <= highest;
}

// The value of a whole-number key, or fallback when the key is absent.
int numberOf(Kestrum::Node* topic, const char* key, int fallback, int highest, const char* what)
{
    Kestrum::Node* entry = topic->find(key);
    // Only an absent key takes the fallback; one that is there with an empty value is fatal.
    if (entry == nullptr) {
        return fallback;
    }
    const char* text = entry->value().chars();
    long long value = 0;
    if (!wholeNumber(text, 0, highest, value)) {
        Ombrel::fatal("DispatchData %s: %s \"%.64s\" is no %s from 0 to %d.", topicName(topic), key, text, what,
                      highest);
    }
    return static_cast<int>(value);
}

FolderSpec readToken(Kestrum::Node* topic, const char* token)
{
    FolderSpec spec;
    // The slot number: the digits at the token's start.
    const char* p = token;
    long long slot = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // Digits stop counting once slot is past 13, so no length of number can overflow it:
        // "9999" stays at 99 and is refused, while "013" reads as 13.
        if (slot <= dispatchSlotCount) {
            slot = slot * 10 + (*p - '0');
        }
    }
    if (slot < 1 || slot > dispatchSlotCount) {
        Ombrel::fatal("DispatchData %s: folders \"%.64s\": the slot is not one of 1 to %d.", topicName(topic), token,
                      dispatchSlotCount);
    }
    spec.slotNumber = static_cast<int>(slot);
    // Up to four colours after the first ':'.
    const char* colon = std::strchr(token, ':');
    int count = 0;
    if (colon != nullptr) {
        for (const char* c = colon + 1; *c != '\0' && count < maxTabs; ++c) {
            if (colourIndex(*c) < 0) {
                Ombrel::fatal("DispatchData %s: folders \"%.64s\": the tab '%c' is not one of b, o, p, y, w.",
                              topicName(topic), token, std::isprint(static_cast<unsigned char>(*c)) ? *c : '?');
            }
            // Filled from the front without gaps: "3:bop" gives b, o, p and 0. That lets a
            // folder's count of colours serve as the end of its tabs.
            spec.tabs[static_cast<std::size_t>(count++)] = *c;
        }
    }
    if (count == 0) {
        Ombrel::fatal("DispatchData %s: folders \"%.64s\": the folder has no tab.", topicName(topic), token);
    }
    return spec;
}

} // namespace

int colourIndex(char letter)
{
    for (int i = 0; i < dispatchColourCount; ++i) {
        if (dispatchColours[i] == letter) {
            return i;
        }
    }
    return -1;
}

Folder::Folder(int slotNumber, const std::array<char, maxTabs>& colours)
    : Kestrum::Object("Folder"), slot(slotNumber - 1), tabs(colours)
{
    for (const char c : tabs) {
        if (c != 0) {
            ++tabCount;
        }
    }
}

Folder::~Folder() = default;

char Folder::colourAt(int k) const
{
    // Answering 0 outside the array lets a caller step one past the last tab to find the end of
    // the code.
    return k >= 0 && k < maxTabs ? tabs[static_cast<std::size_t>(k)] : 0;
}

void Folder::markDelivered()
{
    isDelivered = 1;
    waiting.visible = false;
    delivered.visible = true;
    for (int j = 0; j < tabCount && j < maxTabs; ++j) {
        normalTabs[j].visible = false;
        highlightedTabs[j].visible = false;
    }
}

DispatchLevelData readDispatchTopic(Kestrum::Node* topic, bool needFolders)
{
    DispatchLevelData data;
    // Without a topic the defaults stand, even when needFolders is set: no folders, time 120,
    // speed 8.
    if (topic == nullptr) {
        return data;
    }
    Kestrum::Node* folders = topic->find("folders");
    if (folders != nullptr) {
        const Kestrum::String list(folders->value());
        for (int n = 0;; ++n) {
            // The std::string takes its own copy, as the text of the field need not outlive this
            // statement.
            const std::string token = list.field(n, ' ').chars();
            if (token.empty()) {
                break;
            }
            data.folders.push_back(readToken(topic, token.c_str()));
        }
    }
    if (needFolders && data.folders.empty()) {
        Ombrel::fatal("DispatchData %s: folders \"%.64s\": the level has no folder.", topicName(topic),
                      folders != nullptr ? folders->value().chars() : "");
    }
    data.time = numberOf(topic, "time", 120, maxDispatchTime, "whole number of seconds");
    data.speed = numberOf(topic, "speed", 8, INT_MAX, "whole number of passes");
    // numberOf() lets 0 through, but it would leave no passes between two highlights, so it is
    // treated like an absent key.
    if (data.speed == 0) {
        data.speed = 8;
    }
    return data;
}
