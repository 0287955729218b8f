#pragma once
// Window messages as the platform delivers them, for tests that queue input.
#include <platform/window.h>

namespace ZibTest {

inline plat::Event key(plat::EventKind kind, int code)
{
    plat::Event event;
    event.kind = kind;
    event.code = code;
    return event;
}

inline plat::Event pointer(plat::EventKind kind, int x, int y)
{
    plat::Event event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

} // namespace ZibTest
