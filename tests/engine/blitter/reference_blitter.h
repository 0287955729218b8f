#pragma once
// A plain per-pixel blitter, written for clarity rather than speed: it decodes
// the picture into a plane, turns the plane, and then asks for every target
// pixel which source pixel it shows and what that pixel does to it.
#include "engine/blitter/blit32.h"

namespace BlitTest {

void referenceBlit(const Ombrel::BlitSource& source, const Ombrel::BlitTarget& target);

} // namespace BlitTest
