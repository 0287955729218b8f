/*
 * Turns the arguments of one command into a single file conversion. The argument loop fills in
 * paths and options, defaults are then derived for what was left out, and the WAV is read whole,
 * decoded, encoded in memory and written. Argument errors return 2 before any file is opened;
 * exceptions from the conversion end in one handler that returns 1.
 */
#include "tools/packer/wv6_command.h"

#include "tools/assetwriters/wv6_writer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

namespace Packer {

const char* const wv6Usage =
    R"(usage: zibpack wv6 [options] INPUT.wav

Turns a PCM WAV file (8 or 16 bits; several channels are averaged to mono)
into a WV6 sound at the WAV's sample rate: 4-bit ADPCM, or raw 16-bit PCM.
An odd number of samples gets one more, a copy of the last.

  -o, --output PATH   the .wv6 file (default: INPUT with the extension .wv6)
  --raw               raw 16-bit samples instead of ADPCM
  --name TEXT         the name in the header (default: the file name)
  -h, --help          this text

Example:
  zibpack wv6 -o audio/vo4aMC_013.wv6 vo4aMC_013.wav
)";

int runWv6(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err)
{
    std::string input;
    std::string output;
    Assets::Wv6Options options;
    bool named = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Without a following argument, "-o" or "--name" matches no branch below and is reported
        // as unexpected.
        const bool hasValue = i + 1 < arguments.size();
        if (a == "-h" || a == "--help") {
            out << wv6Usage;
            return 0;
        } else if ((a == "-o" || a == "--output") && hasValue) {
            output = arguments[++i];
        } else if (a == "--name" && hasValue) {
            options.name = arguments[++i];
            named = true;
        } else if (a == "--raw") {
            options.compressed = false;
        } else if (!a.empty() && a[0] != '-' && input.empty()) {
            // Only the first non-empty argument without a leading dash becomes the input; a second
            // one is an error.
            input = a;
        } else {
            err << "zibpack wv6: unexpected argument " << a << "\n(zibpack wv6 --help tells how to use it)\n";
            return 2;
        }
    }
    if (input.empty()) {
        err << "zibpack wv6: no WAV file given\n(zibpack wv6 --help tells how to use it)\n";
        return 2;
    }
    if (output.empty()) {
        // Only the last extension changes and the folder stays: "audio/a.b.wav" gives
        // "audio/a.b.wv6".
        output = std::filesystem::path(input).replace_extension(".wv6").string();
    }
    // The flag, unlike a test for an empty name, lets --name "" stand. The default comes from the
    // output path, so "-o audio/x.wv6" gives "x" whatever the input is called.
    if (!named) {
        options.name = std::filesystem::path(output).stem().string();
    }
    try {
        std::ifstream in(input, std::ios::binary);
        if (!in) {
            throw std::runtime_error(input + ": cannot be opened");
        }
        const Assets::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Assets::WavSound sound;
        std::string error;
        if (!Assets::readWav(bytes, sound, error)) {
            throw std::runtime_error(input + ": " + error);
        }
        // Must be set before writeWv6, which receives the rate only through the options.
        options.sampleRate = sound.sampleRate;
        const Assets::Bytes file = Assets::writeWv6(sound.samples, options);
        Assets::writeFile(output, file);
        out << "zibpack: " << sound.samples.size() << " samples at " << sound.sampleRate << " Hz, " << file.size()
            << " bytes, in " << output << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "zibpack: " << e.what() << "\n";
        return 1;
    }
}

} // namespace Packer
