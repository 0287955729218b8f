/*
 * Hands the command line to plat::runProgram, whose callback runs theApp and returns 0.
 */
#include "launcher/launcher.h"
#include "platform/program.h"

int main(int argc, char** argv)
{
    return plat::runProgram(argc, argv, [](const char*) {
        theApp.InitInstance();
        return 0;
    });
}
