#pragma once
#include <string>
#include <string_view>

namespace Ombrel {

// The engine made, renamed, replaced or removed the entry at this Linux path
// (as translatePath gave it): its folder's cached listing takes the change and
// the cached translations through that entry are forgotten.
void forgetListingOf(std::string_view linuxPath);

// fileSize and readWholeFile (without the disc) on a path translatePath gave.
int fileSizeAt(const std::string& linuxPath);
bool readWholeFileAt(const std::string& linuxPath, void* buffer, int n);

} // namespace Ombrel
