#pragma once
#include "platform/dialog_window.h"

// The built-in notice picture (IDB_DEFAULT_PICTURE): 400 × 350 pixels in the 16
// colours of the standard Windows palette, drawn by code.
plat::DialogPicture defaultPicture();

inline constexpr int defaultPictureWidth = 400;
inline constexpr int defaultPictureHeight = 350;
