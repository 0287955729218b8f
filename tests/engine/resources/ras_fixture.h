#pragma once
#include "engine/core/stage.h"
#include "engine/files/file.h"
#include "engine/resources/ras.h"
#include "engine/resources/resource.h"
#include "tests/engine/files/temp_tree.h"
#include "tools/assetwriters/asset_writers.h"

#include <platform/headless/backend.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

// The files tests' folder tree (install/ the working folder, disc/ the game
// disc in drive E:) with a "data" folder in both, the archives' disc root
// "E:\setup\game\" and the archive manager started.
class RasFixture : public TempTree {
protected:
    void SetUp() override
    {
        TempTree::SetUp();
        std::filesystem::create_directories(install / "data");
        std::filesystem::create_directories(disc / "setup" / "game" / "data");
        useDisc(true);
        Ombrel::rasManager().start();
    }

    void TearDown() override
    {
        Ombrel::rasManager().stop();
        useDisc(false);
        TempTree::TearDown();
    }

    static void useDisc(bool on)
    {
        Ombrel::discRoot = on ? "E:\\setup\\game\\" : "";
        Ombrel::fileDiscRoot = Ombrel::discRoot;
        Ombrel::forgetPathCache();
    }

    // A small 8-bit picture record.
    static Assets::Bytes picture(const std::string& name, int size = 2)
    {
        Assets::PixelmapOptions options;
        options.coding = Assets::Coding::raw;
        return Assets::pixelmapRecord(name, Assets::Plane::indexed(size, 1, std::vector<std::uint32_t>(size, 1)), options);
    }

    static Assets::Bytes wad(const std::vector<Assets::Bytes>& records)
    {
        Assets::WadWriter writer;
        for (const Assets::Bytes& r : records) {
            writer.add(r);
        }
        return writer.bytes();
    }

    // Writes a file below install/ or below the disc's data folder ("/" separators).
    void putLocal(const std::string& path, const Assets::Bytes& bytes) const { putBytes(local(path), bytes); }
    void putOnDisc(const std::string& path, const Assets::Bytes& bytes) const { putBytes(onDisc(path), bytes); }
    static void putBytes(const std::filesystem::path& file, const Assets::Bytes& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        Assets::writeFile(file.string(), bytes);
        Ombrel::forgetPathCache();
    }

    // An archive opened, made current and waited for, as scenes do.
    static Ombrel::Ras* openAndWait(const char* name)
    {
        Ombrel::Ras* ras = Ombrel::Ras::open(name, nullptr, &Ombrel::dataDevice);
        ras->makeCurrent();
        ras->waitLoaded();
        return ras;
    }

    static int archiveCount() { return Ombrel::allRas().children.count; }

    static std::vector<std::string> names(Kestrum::Node& list)
    {
        std::vector<std::string> out;
        for (Kestrum::Node* node = list.firstChild; node != nullptr; node = node->next) {
            out.emplace_back(node->payload->name());
        }
        return out;
    }

    bool logged(const std::string& line) const
    {
        return backend.debugText().find("\n" + line + "\n") != std::string::npos;
    }

};
