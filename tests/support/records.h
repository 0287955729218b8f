#pragma once
// Texts of the game's own files as tests write them: CR LF line ends, and the
// player records ("grumkins.dat") of characters holding cards.
#include <string>
#include <string_view>
#include <vector>

namespace ZibTest {

// The text with a CR before every LF.
inline std::string crlf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// A card in the records: the activity, MaxLevel, CurrentLevel, KeyCardsGiven.
struct CardRow {
    const char* name;
    int maxLevel;
    int currentLevel;
    int given;
};

// The topic of a player holding these cards, then the lines of tail (CR LF ended).
inline std::string playerTopic(const char* player, const std::vector<CardRow>& cards, const std::string& tail = "")
{
    std::string text = std::string("[") + player + "]\r\nCards\r\n";
    for (const CardRow& card : cards) {
        text += std::string("\t") + card.name + "\r\n";
        text += "\t\tMaxLevel=" + std::to_string(card.maxLevel) + "\r\n";
        text += "\t\tCurrentLevel=" + std::to_string(card.currentLevel) + "\r\n";
        text += "\t\tKeyCardsGiven=" + std::to_string(card.given) + "\r\n";
    }
    return text + tail + "\r\n";
}

// The records file with that player signed in and that topic.
inline std::string recordsText(const char* player, const std::vector<CardRow>& cards, const std::string& tail = "")
{
    return std::string("[CurrentGrumkin]\r\nname=") + player + "\r\n\r\n" + playerTopic(player, cards, tail);
}

} // namespace ZibTest
