#pragma once
// The engine's foundation types.
#include "engine/kestrum/archive.h"
#include "engine/kestrum/color.h"
#include "engine/kestrum/node.h"
#include "engine/kestrum/object.h"
#include "engine/kestrum/random.h"
#include "engine/kestrum/string.h"
