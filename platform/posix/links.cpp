#include "platform/real/posix.h"

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace plat::real {

bool XdgLinks::openLink(std::string_view link)
{
    if (!isWebLink(link)) {
        debug_.output("\nLink refused: not an http or https link.\n");
        return false;
    }
    // The bytes as the program was given them: a link is not text to convert.
    const std::string bytes(link);
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(bytes.c_str()), nullptr};
    // Started from a grandchild, so that the browser outlives us without leaving a zombie.
    const pid_t child = ::fork();
    if (child < 0) {
        debug_.output("\nLink not opened: fork failed.\n");
        return false;
    }
    if (child == 0) {
        if (::fork() == 0) {
            ::execvp(program, argv);
            ::_exit(127);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace plat::real
