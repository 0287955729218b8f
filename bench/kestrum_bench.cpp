// The foundation types beside plain standard-library references, measured in
// the same run: compare each Kestrum benchmark with the Reference one below it.
#include "engine/kestrum/node.h"
#include "engine/kestrum/string.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A line of level data: numbers separated by commas and blanks.
constexpr const char* levelLine = "12, 3, 450, 7, 0, 1, 22, 5, 9, 100, 33, 8, 64, 2, 18, 250";
// Must equal the number of values in levelLine, since the Kestrum loop asks for exactly this many
// fields, while the reference loop finds its end from the text.
constexpr int levelFields = 16;

// Each field is requested by its index from the whole line, then converted. The reference below
// walks the line once instead. Both add up the same values, 984 in total.
void KestrumStringField(benchmark::State& state)
{
    const Kestrum::String line(levelLine);
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < levelFields; ++i) {
            sum += line.field(i, ',').toInt();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * levelFields);
}
BENCHMARK(KestrumStringField);

void ReferenceStringViewSplit(benchmark::State& state)
{
    const std::string line(levelLine);
    for (auto _ : state) {
        int sum = 0;
        std::string_view rest(line);
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            std::string_view field = rest.substr(0, comma);
            // from_chars does not skip blanks, so " 3" is cut to "3" first. For a field of blanks
            // only, the search returns npos and the clamp to the size leaves it empty, so value
            // stays 0.
            field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
            int value = 0;
            std::from_chars(field.data(), field.data() + field.size(), value);
            sum += value;
            // The last field has no comma. Without this test npos + 1 would wrap to 0, rest would
            // stay whole and the loop would never end.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * levelFields);
}
BENCHMARK(ReferenceStringViewSplit);

constexpr int childCount = 200;

// Gives Child000 to Child199; the fixed three digits keep all names at 8 characters, well within
// the buffer.
std::vector<std::string> childNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < childCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "Child%03d", i);
        names.emplace_back(name);
    }
    return names;
}

// Looked up in lower case, spread over the whole list.
std::vector<std::string> lookups()
{
    std::vector<std::string> names;
    // A step of 7 gives 29 names, from child000 to child196.
    for (int i = 0; i < childCount; i += 7) {
        char name[16];
        std::snprintf(name, sizeof name, "child%03d", i);
        names.emplace_back(name);
    }
    return names;
}

// The children are added before the timing. One pass looks up all 29 names, and each lookup counts
// as an item.
void KestrumNodeFind(benchmark::State& state)
{
    Kestrum::Node node;
    for (const std::string& name : childNames()) {
        node.addNamedChild(nullptr, name.c_str());
    }
    const std::vector<std::string> wanted = lookups();
    for (auto _ : state) {
        for (const std::string& name : wanted) {
            benchmark::DoNotOptimize(node.find(name.c_str(), 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(wanted.size()));
}
BENCHMARK(KestrumNodeFind);

// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one. Only the letters a to z are folded; other characters must match exactly.
bool sameNoCase(std::string_view a, std::string_view b)
{
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

void ReferenceVectorFind(benchmark::State& state)
{
    const std::vector<std::string> names = childNames();
    const std::vector<std::string> wanted = lookups();
    for (auto _ : state) {
        for (const std::string& name : wanted) {
            // The search stops at the first match, so child000 takes 1 comparison and child196
            // takes 197, or 2,871 for one pass over the wanted names.
            auto found = std::find_if(
                names.begin(), names.end(), [&](const std::string& candidate) { return sameNoCase(candidate, name); });
            benchmark::DoNotOptimize(found);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(wanted.size()));
}
BENCHMARK(ReferenceVectorFind);

} // namespace

BENCHMARK_MAIN();
