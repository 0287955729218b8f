// Writes the demo data: placeholder pictures, sounds and movies under the
// names the game asks for, for running the game without its own data.
//   zib_demo_data INSTALL DISC
// INSTALL receives the folder "data" (the archives), DISC, the disc's data
// folder ("setup/game" of the disc), the folders "audio" and "Movies".
#include "tools/demodata/demo_data.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: zib_demo_data INSTALL DISC\n";
        return 2;
    }
    try {
        const Demo::Counts counts = Demo::writeDemoData(argv[1], argv[2]);
        std::cout << "demo data: " << counts.archives << " archives with " << counts.pictures << " pictures in "
                  << argv[1] << ", " << counts.sounds << " sounds and " << counts.movies << " movies in " << argv[2] << ", " << counts.levelFiles << " level files in " << argv[1]
                  << "\n";
    } catch (const std::exception& error) {
        std::cerr << "zib_demo_data: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
