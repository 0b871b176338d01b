#include "zidir.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

ZiString ZiDir::home()
{
    ZiString path;
    if (const char* env = std::getenv("HOME"); env && *env) {
        path = env;
    } else {
        struct passwd entry;
        struct passwd* result = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result)
            path = result->pw_dir;
    }
    // The size test keeps a plain "/" from becoming empty.
    while (path.size() > 1 && path.endsWith("/"))
        path.cutMid(path.length() - 1);
    return path;
}
