// translatePath of a path whose folders are cached, beside a plain stat() of the
// Linux path it gives, and the text database read and written, beside splitting
// and copying its text, measured in the same run: compare each Files benchmark
// with the Reference one below it.
#include "engine/files/database.h"
#include "engine/files/file.h"

#include <platform/file_system.h>
#include <platform/services.h>

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Gives the file and database calls a real folder tree and a set of installed services, then times
// them against bare system calls and string work. The path benchmarks share one Installation,
// created on first use, whose folder becomes the working folder of the process, so relative paths
// resolve inside it. They warm the path cache before timing. The record benchmarks use no folder:
// they all work on the text from recordsText, parsing it, writing it back, splitting it or copying
// it.
class QuietDebug final : public plat::Debug {
public:
    void output(std::string_view) override {}
    std::uint32_t lastError() override { return 0; }
    void setLastError(std::uint32_t) override {}
    std::string errorText(std::uint32_t) override { return {}; }
};

// An installation folder with assets in mixed case, the working folder while the
// benchmarks run.
class Installation {
public:
    // The files are created before the working folder changes, and the services are installed
    // last, once the tree and the objects they point to exist.
    Installation()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zib-files-bench-XXXXXX").string();
        // mkdtemp replaces the X characters inside the string itself, so pattern holds the real
        // folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        for (const char* file : {"audio/vo4aMD_001.wv6", "audio/vo4amd_002.wv6",
                                 "Activities/LunchRoom/Audio/vo4cLR_017.wv6"}) {
            std::filesystem::create_directories((folder_ / file).parent_path());
            std::ofstream(folder_ / file) << "x";
        }
        // With the two voice files above, the audio folder holds 502 entries, which makes a fresh
        // read of it noticeably dearer than a cached lookup.
        for (int i = 0; i < 500; ++i) {
            std::ofstream(folder_ / "audio" / ("fx00SN_" + std::to_string(i) + ".wv6")) << "x";
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        services_.debug = &debug_;
        services_.files = files_.get();
        plat::install(services_);
    }
    ~Installation()
    {
        // The teardown runs in reverse: the services are uninstalled while debug_ and files_ still
        // exist, and the old working folder is restored before the tree is deleted, so the process
        // is not left in a removed folder.
        plat::uninstall();
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

private:
    std::filesystem::path folder_;
    std::filesystem::path previous_;
    QuietDebug debug_;
    // Owned here, while services_ holds only a raw pointer to it, so this object must outlive the
    // installation of the services.
    std::unique_ptr<plat::FileSystem> files_ = plat::makePosixFileSystem();
    plat::Services services_;
};

// The local static is built at the first call and destroyed at program exit. The library may call
// a benchmark function several times, and all those calls reuse the same tree.
Installation& installation()
{
    static Installation tree;
    return tree;
}

void translate(benchmark::State& state, const char* path)
{
    installation();
    // This untimed call has the folders read beforehand, so the loop measures translation from the
    // cache. The timed part still includes building and freeing the returned string.
    Ombrel::translatePath(path);
    for (auto _ : state) {
        std::string linux = Ombrel::translatePath(path);
        benchmark::DoNotOptimize(linux.data());
    }
}

void statOf(benchmark::State& state, const char* path)
{
    installation();
    // Translated once outside the loop, so that only the stat call is timed, on the same file the
    // matching translate benchmark names.
    const std::string linux = Ombrel::translatePath(path);
    struct stat st {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(::stat(linux.c_str(), &st));
    }
}

void FilesTranslateTwoComponents(benchmark::State& state) { translate(state, "AUDIO\\VO4AMD_001.WV6"); }
BENCHMARK(FilesTranslateTwoComponents);

void ReferenceStatTwoComponents(benchmark::State& state) { statOf(state, "AUDIO\\VO4AMD_001.WV6"); }
BENCHMARK(ReferenceStatTwoComponents);

void FilesTranslateFourComponents(benchmark::State& state)
{
    translate(state, "activities\\lunchroom\\audio\\VO4CLR_017.wv6");
}
BENCHMARK(FilesTranslateFourComponents);

void ReferenceStatFourComponents(benchmark::State& state)
{
    statOf(state, "activities\\lunchroom\\audio\\VO4CLR_017.wv6");
}
BENCHMARK(ReferenceStatFourComponents);

// A folder the engine makes in the folder of 500 (and that goes again), then a
// path of that folder translated: the engine's own change must not cost a new
// read of the folder at the next translation.
void FilesTranslateAfterAFolderMade(benchmark::State& state)
{
    installation();
    Ombrel::translatePath("AUDIO\\VO4AMD_001.WV6");
    for (auto _ : state) {
        // Each pass makes the folder through the engine but removes it with a direct system call,
        // so the next pass can make it again. The time covers all three steps; the share of the
        // translation shows when ReferenceMakeFolder is subtracted.
        if (!Ombrel::makeDir("audio\\made")) {
            state.SkipWithError("the folder was not made");
            break;
        }
        ::rmdir("audio/made");
        std::string linux = Ombrel::translatePath("AUDIO\\VO4AMD_001.WV6");
        benchmark::DoNotOptimize(linux.data());
    }
}
BENCHMARK(FilesTranslateAfterAFolderMade);

// The folder made and removed alone.
void ReferenceMakeFolder(benchmark::State& state)
{
    installation();
    for (auto _ : state) {
        // Removing the folder in each pass lets the next mkdir create it anew instead of failing
        // because it exists.
        benchmark::DoNotOptimize(::mkdir("audio/made", 0755));
        ::rmdir("audio/made");
    }
}
BENCHMARK(ReferenceMakeFolder);

// Player records as the game writes them: eight players holding all ten cards.
std::string recordsText()
{
    const char* const activities[] = {"MailRoom", "DayCare", "LunchRoom", "ScreamCollection", "DoorVault",
                                      "CanisterStorage", "ParkingLot", "SimulationRoom", "DoorTransport", "Dispatch"};
    // The line ends, tabs and blank lines matter: FilesRecordsWrite expects serialize to return
    // exactly this text. It has 355 lines, 3 here and 44 for each player.
    std::string text = "[CurrentGrumkin]\r\nname=Grumkin3\r\n\r\n";
    for (int player = 1; player <= 8; ++player) {
        text += "[Grumkin" + std::to_string(player) + "]\r\nCards\r\n";
        for (const char* activity : activities) {
            text += std::string("\t") + activity + "\r\n";
            // The numbers grow with the player: player 8 gets MaxLevel 24, CurrentLevel 8 and
            // TimePlaying 987656.
            text += "\t\tMaxLevel=" + std::to_string(player * 3) + "\r\n";
            text += "\t\tCurrentLevel=" + std::to_string(player) + "\r\n";
            text += "\t\tKeyCardsGiven=1\r\n";
        }
        text += "TimePlaying=" + std::to_string(player * 123457) + "\r\n\r\n";
    }
    return text;
}

void FilesRecordsParse(benchmark::State& state)
{
    const std::string text = recordsText();
    Ombrel::Database* records = Ombrel::Database::open("BenchRecords", "dat");
    for (auto _ : state) {
        // The database is not cleared between passes, so from the second pass on the text is
        // parsed into one that has already taken it. The clear comes after the timing.
        const Ombrel::LoadResult result = records->tryParse(text.c_str());
        benchmark::DoNotOptimize(result.status);
    }
    records->clear();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FilesRecordsParse);

// The text cut into lines, each a string of its own.
void ReferenceRecordsLines(benchmark::State& state)
{
    const std::string text = recordsText();
    for (auto _ : state) {
        std::vector<std::string> lines;
        std::string_view rest(text);
        while (!rest.empty()) {
            // For "name=Grumkin3" the return character is found at 13, so 13 characters are kept
            // and 15 removed. A blank line gives 0 and an empty string. Without a further return
            // character, the clamp to the size makes the remainder the last line and ends the
            // loop.
            const std::size_t end = std::min(rest.find('\r'), rest.size());
            lines.emplace_back(rest.substr(0, end));
            rest.remove_prefix(std::min(end + 2, rest.size()));
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReferenceRecordsLines);

void FilesRecordsWrite(benchmark::State& state)
{
    const std::string text = recordsText();
    Ombrel::Database* records = Ombrel::Database::open("BenchRecords", "dat");
    // Parsed once before the loop, so only the writing is timed.
    records->tryParse(text.c_str());
    Kestrum::String written;
    for (auto _ : state) {
        records->serialize(written);
        benchmark::DoNotOptimize(written.chars());
    }
    // The check runs after the timing and looks at the last pass. As written is reused, serialize
    // has to replace its content: appended output would differ from the second pass on.
    if (text != written.chars()) {
        state.SkipWithError("the records were written otherwise");
    }
    records->clear();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(FilesRecordsWrite);

// The text copied.
void ReferenceRecordsCopy(benchmark::State& state)
{
    const std::string text = recordsText();
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReferenceRecordsCopy);

} // namespace

BENCHMARK_MAIN();
