#pragma once
#include "platform/dialog_window.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a Windows bitmap file (".bmp") held in memory: uncompressed pictures of
// 1, 4, 8, 16, 24 or 32 bits per pixel, 16 and 32 bits also with colour masks,
// bottom-up or top-down. False, with what is wrong in error, for anything else or
// anything damaged; picture is then left as it was.
bool readBitmapFile(const std::uint8_t* data, std::size_t size, plat::DialogPicture& picture, std::string& error);

// The largest picture taken, in pixels on either side and in all.
inline constexpr int bitmapMaxSide = 16384;
inline constexpr std::int64_t bitmapMaxPixels = 16 * 1024 * 1024;
