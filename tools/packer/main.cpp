/*
 * Passes what follows a leading "wv6" to Packer::runWv6, and otherwise all arguments after the
 * program name to Packer::run.
 */
#include "tools/packer/packer.h"
#include "tools/packer/wv6_command.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "wv6") {
        return Packer::runWv6(std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    }
    return Packer::run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
