#pragma once
// A fixture for the readers of the game's files: an empty working folder of the
// test's own (gone with the fixture), no game disc, the path cache fresh; and a
// database parsed from a text.
#include "engine/core/stage.h"
#include "engine/files/database.h"
#include "engine/files/file.h"
#include "tests/support/temp_folder.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace ZibTest {

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = tempFolder.path();
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(root);
        Ombrel::fileDiscRoot.clear();
        Ombrel::forgetPathCache();
    }

    void TearDown() override
    {
        std::filesystem::current_path(previousFolder);
        Ombrel::forgetPathCache();
    }

    plat::headless::Backend backend;
    TempFolder tempFolder{"data"};
    std::filesystem::path root;
    std::filesystem::path previousFolder;
};

// The database NAME.dat, opened as the game opens it, holding the text parsed.
inline Ombrel::Database& parsedDatabase(const char* name, const char* text)
{
    Ombrel::Database* database = Ombrel::Database::open(name, "dat");
    database->parse(text);
    return *database;
}

} // namespace ZibTest
