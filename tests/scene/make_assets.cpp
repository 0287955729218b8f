// zib_testscene_assets INSTALL DISC: writes the test scene's installation and disc folders.
#include "tests/scene/scene_assets.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s INSTALL-FOLDER DISC-FOLDER\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!TestScene::writeAssets(argv[1], argv[2], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
