#pragma once
#include "engine/files/file.h"
#include "engine/resources/ras.h"
#include "engine/resources/resource.h"
#include "graphics_fixture.h"
#include "tools/assetwriters/asset_writers.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <filesystem>

// A fresh working folder with the archive manager started: records go straight
// into the root archive, archives into data/.
class ImageTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        root = tempFolder.path();
        std::filesystem::create_directories(root / "data");
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(root);
        Ombrel::forgetPathCache();
        Ombrel::rasManager().start();
    }

    void TearDown() override
    {
        GraphicsTest::TearDown();
        Ombrel::rasManager().stop();
        std::filesystem::current_path(previousFolder);
    }

    // Parses a record and puts it into the root archive.
    static void add(const char* type, const char* name, const Assets::Bytes& record)
    {
        Ombrel::Resource* resource = Ombrel::createResource(type, name);
        resource->parse(record.data());
        Ombrel::rootRas->addResource(resource);
    }

    static Assets::PixelmapOptions placed(int px, int py, int depth)
    {
        Assets::PixelmapOptions options;
        options.x = px;
        options.y = py;
        options.depth = depth;
        options.coding = Assets::Coding::raw;
        return options;
    }

    // A raw 32-bit picture of one colour.
    static void addPicture(const char* name, int w, int h, std::uint32_t argb, Assets::PixelmapOptions options)
    {
        add("sp5", name,
            Assets::pixelmapRecord(name, Assets::Plane::colours(w, h, std::vector<std::uint32_t>(w * h, argb)),
                                   options));
    }

    ZibTest::TempFolder tempFolder{"graphics"};    // goes with the fixture
    std::filesystem::path root;
    std::filesystem::path previousFolder;
};
