#pragma once
// The day care's state that the captured output does not show, read only: for
// its tests and the demo play. Babies and toys by their index in the level.
#include "activities/daycare/daycare.h"

#include <cstddef>
#include <string>
#include <vector>

struct DayCareProbe {
    static bool playing() { return dayCare.playing != 0; }
    static bool stopped() { return dayCare.stopped != 0; }
    static bool inputEnabled() { return dayCare.inputEnabled != 0; }
    static int clockFrame() { return dayCare.clockAnimation.currentFrame(); }
    static const Ombrel::Image& shelfArea() { return dayCare.shelfArea; }
    // The moods the level's goal asks for.
    static const std::vector<std::string>& goal() { return dayCare.goal; }

    static std::size_t babyCount() { return dayCare.babies.size(); }
    static std::string mood(std::size_t i) { return dayCare.babies[i]->mood.chars(); }
    static std::string babyName(std::size_t i) { return dayCare.babies[i]->name.chars(); }
    static int heldToySlot(std::size_t i) { return dayCare.babies[i]->heldToySlot; }
    static const Ombrel::Animation& babyPicture(std::size_t i) { return dayCare.babies[i]->picture; }
    // The mood the toy gives baby i; empty when it gives none.
    static std::string moodFrom(std::size_t i, const std::string& toy)
    {
        const auto& moods = dayCare.babies[i]->toyMoods;
        const auto found = moods.find(toy);
        return found != moods.end() ? found->second : std::string();
    }

    static std::size_t toyCount() { return dayCare.toys.size(); }
    static std::string toyName(std::size_t i) { return dayCare.toys[i]->name.chars(); }
    static int holder(std::size_t i) { return dayCare.toys[i]->holder; }
    static int given(std::size_t i) { return dayCare.toys[i]->given; }
    static const Ombrel::Image& shelfPicture(std::size_t i) { return dayCare.toys[i]->shelfPicture; }
    static bool onShelf(std::size_t i) { return dayCare.toys[i]->shelfPicture.visible; }
    static bool highlighted(std::size_t i) { return dayCare.toys[i]->highlightPicture.visible; }
    static bool carried(std::size_t i) { return dayCare.toys[i]->heldPicture.visible; }
    // The diaper's picture on the cursor, null without a diaper.
    static const Ombrel::Graphic* carriedDiaper() { return dayCare.diaper ? &dayCare.diaper->heldPicture : nullptr; }
};
