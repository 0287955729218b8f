#include "platform/real/posix.h"

#include "platform/text_encoding.h"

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
    const std::string utf8 = cp1251ToUtf8(link);
    char program[] = "xdg-open";
    char* const argv[] = {program, const_cast<char*>(utf8.c_str()), nullptr};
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
