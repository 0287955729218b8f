#pragma once
// The scream collection's state that the captured output does not show, read
// only: for its tests and the demo play.
#include "activities/screamcollection/scream_collection.h"

#include <cstddef>
#include <vector>

struct ScreamCollectionProbe {
    static const ScreamCollection& scene() { return screamCollection; }
    static bool started() { return scene().started != 0; }
    static int wastage() { return scene().wastage; }
    // The level's wastage limit and good canisters before trash.
    static int wastageLimit() { return scene().settings.wastage; }
    static int trashRatio() { return scene().settings.trashRatio; }
    static const Ombrel::Image& tray() { return scene().tray; }
    static bool flooding() { return scene().flood.visible; }
    static bool countDone(int i) { return scene().countsDone[i].visible; }
    static int countFrame(int i) { return scene().counts[i].currentFrame(); }
    // The pointer's x as the tray last followed it.
    static int lastMouseX() { return scene().lastMouseX; }
    static const std::vector<MoveBlob*>& canisters() { return scene().flyingCanisters; }
    static std::size_t tubeCount() { return scene().tubeGlasses.size(); }
    static const Ombrel::Image& glass(std::size_t i) { return *scene().tubeGlasses[i]; }
    static const Ombrel::Animation& meter(std::size_t i) { return *scene().tubeMeters[i]; }
    static const Kestrum::String& tubeKind(std::size_t i) { return scene().tubeKindNames[i]; }
    static bool exploding(const MoveBlob& canister) { return canister.explosion.visible; }
};
