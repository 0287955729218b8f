/*
 * Holds the single definitions of the probes the fixture declares extern.
 */
#include "tests/game/movie_scene_fixture.h"

namespace GameTest {

ProbeScene signInProbe("SignIn");
ProbeScene lockerProbe("Locker");

} // namespace GameTest
