#pragma once
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

// A fresh folder with install/ (the working folder) and disc/, which stands for the
// game disc in drive E: with its data folder setup/game, the disc root "E:\setup\game\".
class TempTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tempFolder.path();
        ASSERT_FALSE(root.empty());
        install = root / "install";
        disc = root / "disc";
        std::filesystem::create_directories(install);
        std::filesystem::create_directories(disc / "setup" / "game");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(install);

        backend.driveScans.push_back({plat::Drive{'E', "Dureduvu Ro", disc.string() + "/"}});
        ASSERT_EQ(Ombrel::findGameDisc("Dureduvu Ro"), 'E');
        Ombrel::fileDiscRoot = "E:\\setup\\game\\";
        Ombrel::forgetPathCache();
    }

    void TearDown() override
    {
        std::filesystem::current_path(previousFolder);
        Ombrel::fileDiscRoot.clear();
        Ombrel::forgetPathCache();
    }

    // Files by their path below the install or the disc data folder ("/" separators).
    std::filesystem::path local(const std::string& path) const { return install / path; }
    std::filesystem::path onDisc(const std::string& path) const { return disc / "setup" / "game" / path; }

    // The file of that path installed and on the disc with these bytes, or not there
    // (null), and the disc root set or cleared.
    void arrange(const std::string& path, const char* localBytes, const char* discBytes, bool discRoot)
    {
        for (const auto& [file, bytes] : {std::pair{local(path), localBytes}, std::pair{onDisc(path), discBytes}}) {
            std::filesystem::remove(file);
            if (bytes != nullptr) {
                put(file, bytes);
            }
        }
        Ombrel::fileDiscRoot = discRoot ? "E:\\setup\\game\\" : "";
        Ombrel::forgetPathCache();
    }

    static void put(const std::filesystem::path& file, const std::string& bytes) { ZibTest::writeFile(file, bytes); }
    static std::string contents(const std::filesystem::path& file) { return ZibTest::readFile(file); }

    // Files in a folder other than the ones named.
    static int strayFiles(const std::filesystem::path& folder, const std::string& except)
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            count += entry.path().filename() != except ? 1 : 0;
        }
        return count;
    }

    plat::headless::Backend backend;
    ZibTest::TempFolder tempFolder{"files"};    // removed after TearDown
    std::filesystem::path root;
    std::filesystem::path install;
    std::filesystem::path disc;
    std::filesystem::path previousFolder;
};

// The text of the fatal error the call raises, or a note that it raised none.
template <typename Call>
std::string fatalText(Call&& call)
{
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "(no fatal error)";
}
