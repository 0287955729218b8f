#pragma once
#include "activities/lunchroom/lunch_room.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The lunch room's state that the captured output does not show, read only:
// for its tests and the demo play. Machines by their index, 0 to 2.
struct LunchRoomProbe {
    static const LunchCounter& counter() { return lunchRoomScene.counter; }
    static int orderIndex() { return counter().orderIndex; }
    static bool started() { return lunchRoomScene.started != 0; }
    static bool running() { return lunchRoomScene.running != 0; }
    static bool trayShown() { return counter().trayPicture.visible; }
    static bool holding() { return lunchRoomScene.heldItem != nullptr; }
    // What lies on the tray, and the tray's and the send button's pictures.
    static const std::vector<std::int32_t>& trayIds() { return lunchRoomScene.trayItemIds.items; }
    static const Ombrel::Image& tray() { return counter().trayPicture; }
    static const Ombrel::Image& sendButton() { return lunchRoomScene.sendButton.downImage; }
    // The order being served; null once the level's orders are done.
    static const LunchOrder* order() { return counter().currentOrder(); }
    static bool trayComing() { return counter().trayIn != nullptr; }
    static int clockFrame() { return counter().levelClock.currentFrame(); }
    static int meterFrame() { return counter().impatienceMeter.currentFrame(); }
    static bool spinning() { return counter().spinning(); }
    static std::string remaining() { return counter().remainingOrders.name(); }
    static std::size_t machineCount() { return counter().machines.size(); }
    static const FoodMachine& machine(std::size_t i) { return *counter().machines[i]; }
    static const Ombrel::Image& spinButton(std::size_t i) { return machine(i).spinButton->downImage; }
    static const std::vector<std::unique_ptr<FoodItem>>& foods(std::size_t i) { return machine(i).foods; }
    // The drum stands with its door open on the food in the window (-1: none).
    static bool stopped(std::size_t i) { return machine(i).stopped != 0; }
    static bool doorOpen(std::size_t i) { return machine(i).doorOpen != 0; }
    static bool stopAsked(std::size_t i) { return machine(i).stopRequested != 0; }
    static int windowIndex(std::size_t i) { return machine(i).windowIndex; }
    // The drink pouring or poured, null before a pour.
    static const FoodItem* pour() { return counter().drinkMachine->pourPicture.get(); }
    static bool pouring() { return counter().drinkMachine->pouring != 0; }
    // Drink button k, for drink 81 + k.
    static const Ombrel::Image& drinkButton(std::size_t k) { return counter().drinkMachine->drinkButtons[k]->downImage; }
    // Machine 2's only food is on its drum.
    static bool secondDrumFood()
    {
        const auto& machines = counter().machines;
        return machines.size() > 1 && !machines[1]->foods.empty() && machines[1]->foods[0]->visible;
    }
    // Every drum's foods stand on the drum's axis, evenly spaced round it, each
    // with its shadow half a food below it and just behind it.
    static bool drumsInPlace()
    {
        for (const Retained<FoodMachine>& machine : counter().machines) {
            const std::size_t n = machine->foods.size();
            if (machine->shadows.size() != n || machine->ring.size() != n) {
                return false;
            }
            for (std::size_t i = 0; i < n; ++i) {
                const FoodItem& food = *machine->foods[i];
                const Ombrel::Image& shadow = *machine->shadows[i];
                const float step = machine->ring.angle((i + 1) % n) - machine->ring.angle(i);
                const float expected = i + 1 == n ? 360.0f / static_cast<float>(n) - 360.0f : 360.0f / static_cast<float>(n);
                if (food.x != machine->body.x || shadow.x != food.x || shadow.y != food.y + food.height / 2 ||
                    shadow.depth != food.depth + 1 || food.y != machine->ring.y(i) || food.depth != machine->ring.depth(i) ||
                    (n > 1 && std::fabs(step - expected) > 0.01f)) {
                    return false;
                }
            }
        }
        return true;
    }
};
