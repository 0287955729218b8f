#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace Packer {

// "zibpack wv6 [--raw] [--name NAME] [-o OUT.wv6] IN.wav": a WAV file (PCM, 8 or 16
// bits, channels averaged to mono) to a WV6 sound at the WAV's own rate. The
// arguments after "wv6"; the exit status, messages on out and err.
int runWv6(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

extern const char* const wv6Usage;

} // namespace Packer
