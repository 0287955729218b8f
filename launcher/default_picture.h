#pragma once
#include "platform/dialog_window.h"

// The built-in notice picture (IDB_DEFAULT_PICTURE): 400 × 350 pixels in the 16
// colours of the standard Windows palette, drawn by code.
plat::DialogPicture defaultPicture();

// The program's icon (IDI_LAUNCHER): 32 × 32 pixels, the warning sign of the
// notice on a clear ground; the top byte of a pixel is its opacity.
plat::DialogPicture launcherIcon();

inline constexpr int defaultPictureWidth = 400;
inline constexpr int launcherIconSize = 32;
inline constexpr int defaultPictureHeight = 350;
