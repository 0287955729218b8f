#pragma once
#include <string>
#include <vector>

namespace plat {

// The running process: its arguments and folders.
class Process {
public:
    virtual ~Process() = default;
    // The arguments after the program name, as given (byte strings).
    virtual std::vector<std::string> arguments() = 0;
    // The folder that holds the program file, with no trailing separator.
    virtual std::string programFolder() = 0;
    virtual std::string workingFolder() = 0;
    virtual bool changeWorkingFolder(const std::string& folder) = 0;
    // Ends the process at once, without running static destructors.
    [[noreturn]] virtual void exitNow(int code) = 0;
};

} // namespace plat
