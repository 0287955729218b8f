#pragma once
#include <string_view>

namespace plat {

// One running copy per name. The first copy holds the claim until the process ends.
class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // True when this process is the first holder of the name (name in code page 1251).
    virtual bool claim(std::string_view name) = 0;
    // Asks the copy holding the name to restore its window when it is minimised.
    // True when the request was delivered.
    virtual bool askToRestore(std::string_view name) = 0;
};

} // namespace plat
