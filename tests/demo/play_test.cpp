// Each built activity played on the generated demo data through the real main
// loop: entered from the locker through its intro, level 1 won with the mouse
// and keys as the pictures place things, then a level lost; and nothing the
// scenes asked for missing on the way.
#include "activities/canisterstorage/canister_storage.h"
#include "activities/daycare/daycare.h"
#include "activities/daycare/daycare_intro.h"
#include "activities/dispatch/dispatch.h"
#include "activities/dispatch/dispatch_intro.h"
#include "activities/doortransport/door_transport.h"
#include "activities/doorvault/door_vault.h"
#include "activities/lunchroom/lunch_room.h"
#include "activities/lunchroom/lunch_room_intro.h"
#include "activities/mailroom/mail_room.h"
#include "activities/parkinglot/parking_lot.h"
#include "activities/screamcollection/scream_collection.h"
#include "activities/simulationroom/simulation_room.h"
#include "engine/input/input_events.h"
#include "game/activity_intro.h"
#include "game/activity_tables.h"
#include "game/level_screen.h"
#include "game/locker.h"
#include "game/player_profile.h"
#include "tests/activities/daycare/daycare_probe.h"
#include "tests/activities/doortransport/door_transport_probe.h"
#include "tests/activities/lunchroom/lunch_room_probe.h"
#include "tests/activities/mailroom/mail_room_probe.h"
#include "tests/activities/screamcollection/scream_collection_probe.h"
#include "tests/demo/demo_play.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using DemoTest::DemoPlay;
using DemoTest::firstStep;
using DemoTest::joined;

// The scenes the runs pass through: named here, so that the libraries' scene objects are linked in.
Ombrel::Scene* const scenes[] = {&locker,       &levelScreen,         &lunchRoomScene,       &lunchRoomIntro,
                                 &dayCare,      &dayCareIntro,        &screamCollection,     &screamCollectionIntro,
                                 &doorTransport, &doorTransportIntro, &mailRoom,             &mailRoomIntro,
                                 &simulationRoom, &simulationRoomIntro, &parkingLot,   &doorVault,
                                 &dispatchScene, &dispatchIntro,      &canisterStorage};

int highest(const char* activity) { return PlayerProfile::instance()->maxLevel(activity); }

// What every run must show: the way in, nothing missing, the level won and a level lost.
void expectPlayed(const std::vector<std::string>& seen, const std::vector<std::string>& missing, const char* activity)
{
    for (const Ombrel::Scene* scene : scenes) {
        ASSERT_NE(scene, nullptr);
    }
    const std::string intro = std::string(activity) + "Intro";
    const auto at = [&seen](const std::string& name) { return std::find(seen.begin(), seen.end(), name); };
    ASSERT_NE(at("Locker"), seen.end()) << joined(seen);
    ASSERT_NE(at(intro), seen.end()) << joined(seen);
    ASSERT_NE(at(activity), seen.end()) << joined(seen);
    EXPECT_LT(at("Locker"), at(intro));
    EXPECT_LT(at(intro), at(activity));
    EXPECT_TRUE(missing.empty()) << "asked for and not found:\n" << joined(missing);
    EXPECT_EQ(highest(activity), 2) << "level 1 won";
}

// ---------------------------------------------------------------------------
// Lunch room: the intro's demonstration watched to its end; the order's food
// taken from the drum that holds it, put on the tray and sent; then level 2
// left until patience or the clock runs out.

TEST_F(DemoPlay, LunchRoomIntroDemonstratesThenLevelOneIsServedAndLevelTwoIsLost)
{
    holdCard("LunchRoom", 1);
    step = [&] {
        if (!enter(2, "LunchRoom")) {
            return;
        }
        using Room = LunchRoomProbe;
        if (finished(countVoices("vo4cSC_0%2.2d", 6, 12) > 0)) {
            return;
        }
        if (lunchRoomScene.currentLevel() == 2) {
            // A spin starts the clocks; then the level is left to run out.
            if (!Room::running() && Room::started() && Room::machineCount() > 0 && ready(1000)) {
                click(Room::spinButton(0).x, Room::spinButton(0).y);
            }
            return;
        }
        if (Room::order() == nullptr || Room::trayComing() || Room::spinning() || !ready(400)) {
            return;
        }
        if (Room::holding()) {
            if (Room::tray().visible) {
                click(Room::tray().x, Room::tray().y);
            }
            return;
        }
        std::vector<std::int32_t> need = Room::order()->items;
        for (const std::int32_t id : Room::trayIds()) {
            const auto found = std::find(need.begin(), need.end(), id);
            if (found != need.end()) {
                need.erase(found);
            }
        }
        if (need.empty()) {
            click(Room::sendButton().x, Room::sendButton().y);
            return;
        }
        const int wanted = need.front();
        if (wanted >= firstDrinkId) {
            const FoodItem* pour = Room::pour();
            if (pour != nullptr && Room::pouring() && pour->currentFrame() == pour->frameCount() - 1) {
                click(pour->x, pour->y);
            } else if (!Room::pouring()) {
                const Ombrel::Image& button = Room::drinkButton(static_cast<std::size_t>(wanted - 81));
                click(button.x, button.y);
            }
            return;
        }
        for (std::size_t m = 0; m < Room::machineCount(); ++m) {
            const auto& foods = Room::foods(m);
            const bool holds = std::any_of(foods.begin(), foods.end(),
                                           [wanted](const auto& f) { return f->id() == wanted && f->visible; });
            if (!holds) {
                continue;
            }
            const Ombrel::Image& spin = Room::spinButton(m);
            if (Room::stopped(m) && Room::doorOpen(m) && Room::windowIndex(m) >= 0) {
                const FoodItem& food = *foods[static_cast<std::size_t>(Room::windowIndex(m))];
                if (food.id() == wanted && food.visible) {
                    click(food.x, food.y);
                } else {
                    click(spin.x, spin.y);
                }
            } else if (!Room::stopAsked(m)) {
                click(spin.x, spin.y);
            }
            return;
        }
    };
    ASSERT_EQ(play(400000), 0) << backend.debugText();
    expectPlayed(scenesSeen, missing(), "LunchRoom");
    EXPECT_EQ(countVoices("vo4cSI_00%d", 7, 7), 1) << "the demonstration went to its end";
    EXPECT_EQ(countVoices("vo4cSC_0%2.2d", 1, 5), 1) << "level 1 served";
    EXPECT_EQ(countVoices("vo4cSC_0%2.2d", 6, 12), 1) << "level 2 lost";
}

// ---------------------------------------------------------------------------
// Day care: the door movie, the door, the intro movie; the toy that pleases
// Gaddle given to him; on level 2 a toy taken and put back, and the baby left
// to drift into unhappiness.

TEST_F(DemoPlay, DayCareThroughBothMoviesThenTheGoalToyWinsAndUnhappinessLoses)
{
    holdCard("DayCare", 1);
    bool played = false;
    step = [&] {
        if (!enter(1, "DayCare")) {
            return;
        }
        using Care = DayCareProbe;
        if (finished(countVoices("vo4bSC_0%2.2d", 6, 15) > 0)) {
            return;
        }
        if (Care::babyCount() == 0 || Care::toyCount() == 0 || !Care::inputEnabled() || !ready(500)) {
            return;
        }
        const bool holding = Ombrel::cursorGraphic != &dayCare.cursor;
        if (dayCare.currentLevel() == 2) {
            if (!played) {
                if (!holding) {
                    click(Care::shelfPicture(0).x, Care::shelfPicture(0).y);
                } else {
                    click(Care::shelfArea().x, Care::shelfArea().y);
                    played = true;
                }
            }
            return;
        }
        if (holding) {
            click(Care::babyPicture(0).x, Care::babyPicture(0).y);
            return;
        }
        const std::vector<std::string>& goal = Care::goal();
        for (std::size_t t = 0; t < Care::toyCount(); ++t) {
            const std::string mood = Care::moodFrom(0, Care::toyName(t));
            if (!mood.empty() && std::find(goal.begin(), goal.end(), mood) != goal.end()) {
                click(Care::shelfPicture(t).x, Care::shelfPicture(t).y);
                return;
            }
        }
    };
    ASSERT_EQ(play(300000), 0) << backend.debugText();
    expectPlayed(scenesSeen, missing(), "DayCare");
    EXPECT_EQ(countVoices("vo4bSC_0%2.2d", 1, 5), 1) << "level 1 won";
    EXPECT_EQ(countVoices("vo4bSC_0%2.2d", 9, 11), 1) << "level 2 lost: every baby unhappy";
}

// ---------------------------------------------------------------------------
// Scream collection: the tray dragged so that each canister falls into the
// tube of its kind, full tubes capped with the space key; on level 2 the tray
// held away from the pipe until the wastage floods the room.

TEST_F(DemoPlay, ScreamCollectionCatchesEachKindInItsTubeThenWastageFloodsLevelTwo)
{
    holdCard("ScreamCollection", 1);
    bool movedAway = false;
    step = [&] {
        if (!enter(7, "ScreamCollection")) {
            return;
        }
        using Room = ScreamCollectionProbe;
        if (finished(countVoices("vo4hMS_%3.3d", 3, 3) > 0)) {
            return;
        }
        if (!Room::started()) {
            if (ready(700)) {
                movedAway = false;
                press(Room::tray().x, Room::tray().y);
            }
            return;
        }
        if (screamCollection.currentLevel() == 2) {
            if (!movedAway && ready(300)) {
                move(std::min(pointerX() + 250, 300), Room::tray().y);
                movedAway = true;
            }
            return;
        }
        for (const MoveBlob* canister : Room::canisters()) {
            if (canister->isDone() || canister->hasSplashed()) {
                continue;
            }
            for (std::size_t i = 0; i < Room::tubeCount(); ++i) {
                if (Room::tubeKind(i).compare(canister->pictureName()) != 0) {
                    continue;
                }
                const int dx = canister->screenX() - Room::glass(i).x;
                if (dx != 0 && ready(80)) {
                    move(pointerX() + dx, Room::tray().y);
                }
            }
            break;
        }
        for (std::size_t i = 0; i < Room::tubeCount(); ++i) {
            const Ombrel::Animation& meter = Room::meter(i);
            if (meter.frameCount() > 0 && meter.currentFrame() == meter.frameCount() - 1 && ready(400)) {
                key(' ');
            }
        }
    };
    ASSERT_EQ(play(300000), 0) << backend.debugText();
    expectPlayed(scenesSeen, missing(), "ScreamCollection");
    EXPECT_EQ(countVoices("vo4hMC_0%2.2d", 1, 5), 1) << "level 1 won";
    EXPECT_EQ(countVoices("vo4hMS_%3.3d", 3, 3), 1) << "level 2 flooded";
}

// ---------------------------------------------------------------------------
// Door transport: each door clicked, then its country's flag card on the wall,
// then done; on level 2 a door clicked and the clock left to run out.

TEST_F(DemoPlay, DoorTransportGivesEachDoorItsFlagThenTheClockRunsOutOnLevelTwo)
{
    holdCard("DoorTransport", 1);
    bool doorClicked = false;
    step = [&] {
        if (!enter(8, "DoorTransport")) {
            return;
        }
        using Room = DoorTransportProbe;
        if (finished(countVoices("vo4jSC_0%2.2d", 6, 8) > 0)) {
            return;
        }
        if (!Room::inputReady() || !ready(400)) {
            return;
        }
        if (doorTransport.currentLevel() == 2) {
            if (!doorClicked && Room::doorCount() > 0) {
                click(Room::picture(0).x, Room::picture(0).y);
                doorClicked = true;
            }
            return;
        }
        for (std::size_t d = 0; d < Room::doorCount(); ++d) {
            if (Room::placedCountry(d) != 0) {
                continue;
            }
            if (Room::selectedDoor() != static_cast<int>(d)) {
                click(Room::picture(d).x, Room::picture(d).y);
                return;
            }
            for (std::size_t f = 0; f < Room::flagCount(); ++f) {
                if (Room::flagCountry(f) == Room::ownCountry(d) && Room::card(f).visible) {
                    click(Room::card(f).x, Room::card(f).y);
                    return;
                }
            }
            return;
        }
        click(Room::doneButton().x, Room::doneButton().y);
    };
    ASSERT_EQ(play(300000), 0) << backend.debugText();
    expectPlayed(scenesSeen, missing(), "DoorTransport");
    EXPECT_EQ(countVoices("vo4jSD_%3.3d", 1, 1), 1) << "level 1 won";
    EXPECT_EQ(countVoices("vo4jSC_0%2.2d", 6, 8), 1) << "level 2: the time ran out";
}

// ---------------------------------------------------------------------------
// Mail room: each parcel taken off the belt and dropped into the bin whose
// labels it matches; on level 2 the parcels left to fall off the belt.

TEST_F(DemoPlay, MailRoomSortsParcelsIntoTheirBinsThenMissesLoseLevelTwo)
{
    holdCard("MailRoom", 1);
    step = [&] {
        if (!enter(0, "MailRoom")) {
            return;
        }
        using Room = MailRoomProbe;
        if (finished(countVoices("vo4amc_%3.3d", 8, 11) > 0)) {
            return;
        }
        if (mailRoom.currentLevel() == 2 || Room::endState() != MailRoom::playing || !ready(300)) {
            return;
        }
        if (Room::cursorMode() == MailRoom::parcelMode && Room::held() != nullptr) {
            const MailParcel& parcel = *Room::held();
            for (std::size_t k = 0; k < Room::binCount(); ++k) {
                const MailBinDescriptor& bin = Room::bin(static_cast<int>(k));
                if (bin.colour == parcel.colour() && bin.shape == parcel.shape() && bin.cls == parcel.cls()) {
                    click(Room::binPicture(k).x, Room::binPicture(k).y);
                    return;
                }
            }
            return;
        }
        for (int i = 0; i < Room::belt().parcelCount(); ++i) {
            const MailParcel& parcel = *Room::belt().parcel(i);
            const int x = Room::x(parcel);
            if (Room::state(parcel) == MailParcel::onBelt && !Room::inHand(parcel) && !parcel.isToxic() &&
                !parcel.isBubbleWrap() && !parcel.isOutgoing() && x > -230 && x < 150) {
                click(x, Room::y(parcel));
                return;
            }
        }
    };
    ASSERT_EQ(play(300000), 0) << backend.debugText();
    expectPlayed(scenesSeen, missing(), "MailRoom");
    EXPECT_EQ(countVoices("vo4amc_%3.3d", 1, 5), 1) << "level 1 won";
    EXPECT_EQ(countVoices("vo4amc_%3.3d", 8, 11), 1) << "level 2 lost by misses";
}

// ---------------------------------------------------------------------------
// Simulation room: the spotlight steered with the arrow keys along a way round
// the walls and toys to the exit; on level 2 into a talking toy.

bool isExit(char cell) { return cell == '#'; }
bool isTalker(char cell) { return std::string("efghjkmnqt").find(cell) != std::string::npos; }
bool isSafe(char cell) { return cell == '-' || (cell >= 'a' && cell <= 'd'); }

TEST_F(DemoPlay, SimulationRoomSteersTheSpotlightToTheExitThenIntoATalkingToy)
{
    holdCard("SimulationRoom", 1);
    step = [&] {
        if (!enter(5, "SimulationRoom")) {
            return;
        }
        SimulationRoom& room = simulationRoom;
        if (finished(countVoices("vo4fSW_%3.3d", 1, 8) + countVoices("vo4fST_%3.3d", 1, 2) > 0)) {
            return;
        }
        const SimulationRoom::View view = room.view();
        if (!view.takesMove || !ready(150)) {
            return;
        }
        const bool lose = room.currentLevel() == 2;
        const int code = firstStep(view.floorMap, view.column, view.row, lose ? isTalker : isExit, isSafe);
        if (code != 0) {
            key(code);
        }
    };
    ASSERT_EQ(play(300000), 0) << backend.debugText();
    expectPlayed(scenesSeen, missing(), "SimulationRoom");
    EXPECT_EQ(countVoices("vo4fSC_%3.3d", 1, 8), 1) << "level 1 won";
    EXPECT_EQ(countVoices("vo4fSW_%3.3d", 1, 8) + countVoices("vo4fST_%3.3d", 1, 2), 1) << "level 2 lost";
}

} // namespace

// ---------------------------------------------------------------------------
// The check of the runs above: what a scene asks for and does not find is named.

TEST_F(DemoPlay, WhatIsMissingIsNamed)
{
    holdCard("MailRoom", 1);
    const std::filesystem::path disc = root / "disc" / "setup" / "game";
    std::filesystem::remove(disc / "audio" / "mu20_001.wv6");
    std::filesystem::remove(disc / "Movies" / "mv4aI_001.mov");
    step = [&] {
        if (enter(0, "MailRoom") && ready(1000)) {
            quit();
        }
    };
    ASSERT_EQ(play(60000), 0) << backend.debugText();
    const std::string lines = joined(missing());
    EXPECT_NE(lines.find("mu20_001"), std::string::npos) << lines;
    EXPECT_NE(lines.find("mv4aI_001"), std::string::npos) << lines;
}

// ---------------------------------------------------------------------------
// Later levels, entered directly, find everything they ask for: the specials,
// Pim and the diapers, the trash and four-tube trays, two rows of doors,
// toxic parcels, the smaller spotlight and the wide room.

struct LateLevel {
    const char* activity;
    int level;
};

void PrintTo(const LateLevel& late, std::ostream* out) { *out << late.activity << " level " << late.level; }

class LateLevels : public DemoPlay, public ::testing::WithParamInterface<LateLevel> {};

TEST_P(LateLevels, FindEverythingTheyAskFor)
{
    holdCard(GetParam().activity, GetParam().level);
    startAt(GetParam().activity);
    step = [&] {
        // The scream collection sends canisters only once the tray is taken.
        if (scene() == "ScreamCollection" && !ScreamCollectionProbe::started() && ready(1000)) {
            press(ScreamCollectionProbe::tray().x, ScreamCollectionProbe::tray().y);
        }
    };
    ASSERT_EQ(play(25000), 0) << backend.debugText();
    ASSERT_FALSE(scenesSeen.empty());
    EXPECT_EQ(scenesSeen.front(), GetParam().activity);
    EXPECT_TRUE(missing().empty()) << "asked for and not found:\n" << joined(missing());
}

INSTANTIATE_TEST_SUITE_P(Levels, LateLevels,
                         ::testing::Values(LateLevel{"LunchRoom", 5}, LateLevel{"LunchRoom", 30},
                                           LateLevel{"DayCare", 12}, LateLevel{"DayCare", 30},
                                           LateLevel{"ScreamCollection", 15}, LateLevel{"ScreamCollection", 25},
                                           LateLevel{"DoorTransport", 16}, LateLevel{"DoorTransport", 30},
                                           LateLevel{"MailRoom", 12}, LateLevel{"MailRoom", 30},
                                           LateLevel{"SimulationRoom", 18}, LateLevel{"SimulationRoom", 25}),
                         [](const ::testing::TestParamInfo<LateLevel>& param) {
                             return std::string(param.param.activity) + std::to_string(param.param.level);
                         });

// ---------------------------------------------------------------------------
// The activities whose play runs start inside the scene: each reached from the
// locker by its card (through its intro where it has one), with nothing the
// scenes ask for missing on the way.

namespace {

class LockerCard : public DemoPlay, public ::testing::WithParamInterface<const char*> {};

TEST_P(LockerCard, LeadsIntoItsActivity)
{
    const char* activity = GetParam();
    const int index = activityIndex(activity);
    ASSERT_GE(index, 0);
    holdCard(activity, 1);
    int arrived = -1;
    step = [&] {
        if (arrived < 0 && enter(index, activity)) {
            arrived = now();
        }
        finished(arrived >= 0 && now() - arrived > 3000);
    };
    ASSERT_EQ(play(60000), 0) << backend.debugText();
    ASSERT_GE(arrived, 0) << joined(scenesSeen);
    const auto at = [this](const std::string& name) { return std::find(scenesSeen.begin(), scenesSeen.end(), name); };
    ASSERT_NE(at("Locker"), scenesSeen.end()) << joined(scenesSeen);
    EXPECT_LT(at("Locker"), at(activity)) << joined(scenesSeen);
    EXPECT_TRUE(missing().empty()) << "asked for and not found:\n" << joined(missing());
}

INSTANTIATE_TEST_SUITE_P(Demo, LockerCard, ::testing::Values("ParkingLot", "DoorVault", "Dispatch", "CanisterStorage"),
                         [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

} // namespace
