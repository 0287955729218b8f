/*
 * Plays the movie for an award and then returns to the locker. begin picks the movie from the
 * global awardKind and the signed-in character, run starts it and polls for its end, and end
 * resumes rendering and frees it. A click ends the visit early; movieDone tells the task that the
 * scene change has already been asked for.
 */
#include "game/award_scene.h"

#include "engine/core/debug.h"
#include "engine/graphics/frame.h"
#include "engine/input/input_events.h"
#include "game/game_state.h"
#include "game/player_profile.h"

#include <cstring>

namespace {

// Also the longest the task normally sleeps on after a click has set movieDone.
constexpr int pollMs = 50;

struct AwardLetter {
    const char* kind;
    char letter;
};

constexpr AwardLetter awardLetters[] = {{"day", 'D'}, {"month", 'M'}, {"year", 'Y'}};

struct Presenter {
    const char* character;
    int number;
};

// In the order they are compared.
constexpr Presenter presenters[] = {{"Wobbleton", 2}, {"Quiba", 4}, {"Gaddle", 1},
                                    {"Tupp", 3},      {"Ossira", 5}, {"Drubb", 6}};

} // namespace

// Builds the name from a letter for the kind and a two-digit number for the character: "month" and
// "Gaddle" give 'M' and 1, hence "mv2bSM_001". If either is unknown it returns false and leaves
// name untouched.
bool awardMovieName(const char* kind, const char* character, Kestrum::String& name)
{
    char letter = 0;
    for (const AwardLetter& award : awardLetters) {
        if (std::strcmp(kind, award.kind) == 0) {
            letter = award.letter;
        }
    }
    int number = 0;
    for (const Presenter& presenter : presenters) {
        if (number == 0 && std::strcmp(character, presenter.character) == 0) {
            number = presenter.number;
        }
    }
    if (letter == 0 || number == 0) {
        return false;
    }
    name.format("mv2bS%c_0%2.2d", letter, number);
    return true;
}

AwardScene::AwardScene() : Base_Scene("AwardScene") {}

// Covers a scene destroyed before end() has run; after end() the pointer is null and the delete
// does nothing.
AwardScene::~AwardScene() { delete movie; }

void AwardScene::addGraphics() {}

void AwardScene::begin()
{
    profile = PlayerProfile::instance();
    movie = nullptr;
    movieStarted = 0;
    movieDone = 0;
    const Kestrum::String character = profile->currentName();
    Kestrum::String name;
    if (awardMovieName(awardKind.chars(), character.chars(), name)) {
        movie = new QTMovie(name.chars());
    } else {
        // The locker never comes here then; without a movie the scene goes back at once.
        Ombrel::debugPrint("AwardScene: no award movie for \"%s\" of \"%s\"", awardKind.chars(), character.chars());
    }
}

Ombrel::TaskBody AwardScene::run()
{
    co_await sleep(0);
    while (movieDone == 0) {
        // The movie is started from the task, once per visit, and rendering stays suspended until
        // end() resumes it.
        if (movieStarted == 0 && movie != nullptr) {
            Ombrel::renderingSuspended = 1;
            movie->open();
            movie->play();
            movieStarted = 1;
        }
        // A missing movie takes the same way out as a finished one, so the scene cannot get stuck.
        if (movie == nullptr || !movie->isPlaying()) {
            Ombrel::goToScene("Locker");
            movieDone = 1;
        } else {
            co_await sleep(pollMs);
        }
    }
    finish();
    co_return;
}

void AwardScene::onNotify(Ombrel::Service* sender)
{
    Base_Scene::onNotify(sender);
    if (sender == &mouse && Ombrel::mouseDown) {
        Ombrel::goToScene("Locker");
        // Ends the loop in run(), which would otherwise see the movie stop and ask for the locker
        // a second time.
        movieDone = 1;
    }
}

void AwardScene::end()
{
    // The flag is set only after a movie was opened, so movie is not null in here.
    if (movieStarted != 0) {
        Ombrel::renderingSuspended = 0;
        movie->stop();
        movie->close();
    }
    delete movie;
    // Nulled after the delete, so that the destructor does not free the movie twice.
    movie = nullptr;
    deactivate();
}

AwardScene awardScene;
