#pragma once
#include <string_view>

namespace Ombrel {

// The engine made, renamed or replaced the entry at this Linux path (as
// translatePath gave it): its folder's cached listing is out of date.
void forgetListingOf(std::string_view linuxPath);

} // namespace Ombrel
