#include "activities/canisterstorage/canister_data.h"

#include "engine/core/debug.h"
#include "engine/files/database.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/string.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

const CanisterKind kinds[canisterKindCount] = {
    {"br", "ga4kcb_1", "fx4kcs_0b1", "fx4kcf_0b1", 1, 1},
    {"by", "ga4kcb_2", "fx4kcs_0b2", "fx4kcf_0b2", 1, 2},
    {"bp", "ga4kcb_3", "fx4kcs_0b3", "fx4kcf_0b3", 1, 3},
    {"gr", "ga4kcg_1", "fx4kcs_0g1", "fx4kcf_0g1", 2, 1},
    {"gy", "ga4kcg_2", "fx4kcs_0g2", "fx4kcf_0g2", 2, 2},
    {"gp", "ga4kcg_3", "fx4kcs_0g3", "fx4kcf_0g3", 2, 3},
    {"pr", "ga4kcp_1", "fx4kcs_0p1", "fx4kcf_0p1", 4, 1},
    {"py", "ga4kcp_2", "fx4kcs_0p2", "fx4kcf_0p2", 4, 2},
    {"pp", "ga4kcp_3", "fx4kcs_0p3", "fx4kcf_0p3", 4, 3},
    {"or", "ga4kcr_1", "fx4kcs_0r1", "fx4kcf_0r1", 3, 1},
    {"oy", "ga4kcr_2", "fx4kcs_0r2", "fx4kcf_0r2", 3, 2},
    {"op", "ga4kcr_3", "fx4kcs_0r3", "fx4kcf_0r3", 3, 3},
    {nullptr, "ga4kcd_0", "fx4kcs_0d0", "fx4kcf_0d0", 5, 5},
    {"bx", "ga4kcb_4", "fx4kcs_0b4", "fx4kcf_0b4", 1, 4},
    {"gx", "ga4kcg_4", "fx4kcs_0g4", "fx4kcf_0g4", 2, 4},
    {"px", "ga4kcp_4", "fx4kcs_0p4", "fx4kcf_0p4", 4, 4},
    {"ox", "ga4kcr_4", "fx4kcs_0r4", "fx4kcf_0r4", 3, 4},
    {nullptr, "ga4kcm_1", "fx4kcs_0m", "fx4kcf_0m", 6, 6},
};

const CanisterKind emptyKind = {nullptr, "ly4kct_0", "", "", 0, 0};

Kestrum::Node* findTopic(Ombrel::Database& data, const char* name)
{
    return data.topic(nullptr)->find(name);
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

const CanisterKind& canisterKind(int kind)
{
    return kind >= 0 && kind < canisterKindCount ? kinds[kind] : emptyKind;
}

int canisterKindOfCode(const char* field)
{
    if (field[0] == '\0' || field[1] == '\0') {
        return -2;
    }
    const char first = lower(field[0]);
    const char second = lower(field[1]);
    for (int kind = 0; kind < canisterKindCount; ++kind) {
        const char* code = kinds[kind].code;
        if (code != nullptr && code[0] == first && code[1] == second) {
            return kind;
        }
    }
    return -2;
}

std::int32_t canisterSetting(const char* text)
{
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    // Out of range: the nearest 32-bit value rather than a wrapped one.
    if (value > INT32_MAX || (errno == ERANGE && value > 0)) {
        return INT32_MAX;
    }
    if (value < INT32_MIN || (errno == ERANGE && value < 0)) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

namespace {

// The keys of a level topic in the order they are read.
struct LevelKey {
    const char* key;
    std::int32_t CanisterLevel::* member;
};
const LevelKey levelKeys[canisterKeyCount] = {
    {"Speed", &CanisterLevel::Speed},
    {"RowsOnScreen", &CanisterLevel::RowsOnScreen},
    {"TrashInRows", &CanisterLevel::TrashInRows},
    {"VisibleCanisters", &CanisterLevel::VisibleCanisters},
    {"GoldCanisters", &CanisterLevel::GoldCanisters},
    {"PointsForBonusGold", &CanisterLevel::PointsForBonusGold},
    {"RandomTrash", &CanisterLevel::RandomTrash},
    {"RequiredPoints", &CanisterLevel::RequiredPoints},
    {"ColorCycling", &CanisterLevel::ColorCycling},
};

Kestrum::Node* levelTopic(Ombrel::Database& data, int number)
{
    char name[32];
    std::snprintf(name, sizeof name, "Level%d", number);
    return findTopic(data, name);
}

void readKeys(Kestrum::Node* topic, CanisterLevel& level)
{
    level.TrashInRows = 0;
    for (const LevelKey& key : levelKeys) {
        if (Kestrum::Node* entry = topic->find(key.key)) {
            level.*key.member = canisterSetting(entry->value().chars());
            if (key.member == &CanisterLevel::RandomTrash && level.RandomTrash != 0) {
                level.randomTrashLevel = 1;
            }
        }
    }
}

// A setting outside lowest..highest stops the program.
void checkRange(int number, const char* key, std::int32_t value, std::int32_t lowest, std::int32_t highest)
{
    if (value < lowest || value > highest) {
        Ombrel::fatal("%s Level%d: %s=%d is outside %d..%d.", canisterDataFile, number, key, value, lowest, highest);
    }
}

} // namespace

bool readCanisterLevel(Ombrel::Database& data, int number, CanisterLevel& level)
{
    Kestrum::Node* topic = levelTopic(data, number);
    if (topic == nullptr) {
        return false;
    }
    readKeys(topic, level);
    return true;
}

bool canisterSettingFits(const char* text)
{
    errno = 0;
    const long long value = std::strtoll(text, nullptr, 10);
    return errno != ERANGE && value >= INT32_MIN && value <= INT32_MAX;
}

bool readPlayableCanisterLevel(Ombrel::Database& data, int number, CanisterLevel& level, unsigned& keysSet)
{
    if (data.topic(nullptr)->firstChild == nullptr) {
        Ombrel::fatal("%s Level%d: the file is missing, empty or holds no topic.", canisterDataFile, number);
    }
    Kestrum::Node* topic = levelTopic(data, number);
    if (topic == nullptr) {
        return false;
    }
    for (unsigned k = 0; k < canisterKeyCount; ++k) {
        const LevelKey& key = levelKeys[k];
        Kestrum::Node* entry = topic->find(key.key);
        if (entry == nullptr) {
            if ((keysSet & (1u << k)) == 0 && key.member != &CanisterLevel::TrashInRows) {
                Ombrel::fatal("%s Level%d: %s is missing and no level before set it.", canisterDataFile, number,
                              key.key);
            }
            continue;
        }
        if (!canisterSettingFits(entry->value().chars())) {
            Ombrel::fatal("%s Level%d: %s=%.40s does not fit in 32 bits.", canisterDataFile, number, key.key,
                          entry->value().chars());
        }
        keysSet |= 1u << k;
    }
    CanisterLevel read = level;
    readKeys(topic, read);
    checkRange(number, "Speed", read.Speed, 1, INT32_MAX);
    checkRange(number, "VisibleCanisters", read.VisibleCanisters, 1, 5);
    checkRange(number, "RowsOnScreen", read.RowsOnScreen, 0, canisterRows - 1);
    checkRange(number, "TrashInRows", read.TrashInRows, 0, read.RowsOnScreen);
    checkRange(number, "RequiredPoints", read.RequiredPoints, 0, 999999);
    for (int count = 0; count < read.RowsOnScreen; ++count) {
        char name[16];
        specifiedRowEntryName(name, count, read);
        Kestrum::Node* rows = findTopic(data, "SpecifiedRows");
        Kestrum::Node* entry = rows != nullptr ? rows->find(name) : nullptr;
        if (entry == nullptr) {
            Ombrel::fatal("%s Level%d: SpecifiedRows %s is missing; RowsOnScreen=%d fills it.", canisterDataFile,
                          number, name, read.RowsOnScreen);
        }
        const std::size_t codes = parseSpecifiedRowKinds(data, count, read).size();
        if (codes < static_cast<std::size_t>(canisterColumns)) {
            Ombrel::fatal("%s Level%d: SpecifiedRows %s=%.60s has %d codes; a row needs %d.", canisterDataFile, number,
                          name, entry->value().chars(), static_cast<int>(codes), canisterColumns);
        }
    }
    level = read;
    return true;
}

Ombrel::Database& loadCanisterData()
{
    Ombrel::Database* data = Ombrel::Database::open(canisterDataName, "dat");
    data->load();
    return *data;
}

void specifiedRowEntryName(char (&name)[16], int count, const CanisterLevel& level)
{
    // In 64 bits so that extreme settings cannot overflow the difference.
    const long long plainRows = static_cast<long long>(level.RowsOnScreen) - level.TrashInRows;
    std::snprintf(name, sizeof name, count < plainRows ? "%d" : "%dt", count + 1);
}

std::vector<int> parseSpecifiedRowKinds(Ombrel::Database& data, int count, const CanisterLevel& level)
{
    std::vector<int> list;
    Kestrum::Node* rows = findTopic(data, "SpecifiedRows");
    if (rows == nullptr) {
        return list;
    }
    char name[16];
    specifiedRowEntryName(name, count, level);
    Kestrum::Node* entry = rows->find(name);
    if (entry == nullptr) {
        return list;
    }
    const Kestrum::String& text = entry->value();
    int kind = 0;
    // The fields as String::field gives them, each found from the end of the one
    // before instead of from the start of the text.
    for (int from = 0;;) {
        int to = text.findChar(' ', from);
        if (to == 0) {
            to = text.length();
        }
        Kestrum::String field(to - from, text.chars() + from);
        from = to;
        field.trim(0);
        if (field.length() == 0 || (field.length() == 1 && field.at(0) == '0')) {
            break;
        }
        const int named = canisterKindOfCode(field.chars());
        if (named >= 0) {
            kind = named;
        }
        list.push_back(kind);
    }
    return list;
}

std::vector<int> specifiedGridRows(const CanisterLevel& level)
{
    std::vector<int> rows;
    // Compared as unsigned 32-bit numbers: 13 and more (and below 0) fill no row.
    const auto limit = static_cast<std::uint32_t>(static_cast<long long>(canisterRows) - level.RowsOnScreen - 1);
    for (int count = 0; count < canisterRows; ++count) {
        const int row = canisterRows - 1 - count;
        if (static_cast<std::uint32_t>(row) <= limit) {
            break;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<int> specifiedRowCells(const std::vector<int>& kinds)
{
    std::vector<int> cells(canisterColumns, emptyCanisterKind);
    for (std::size_t c = 0; c < cells.size() && c < kinds.size(); ++c) {
        cells[c] = kinds[c];
    }
    return cells;
}
