// A process linked with libzim that lives until its standard input closes, so that tests can
// ask it for its dump by signal. It names a few objects of its own to look for in the dump, and
// makes another one for each line "add NAME" it reads, so that its dump changes when told.
#include <zim/ziobject.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <string>

namespace {

class Target : public ZiObject {
public:
    explicit Target(const ZiString& name)
        : ZiObject(name)
    {
        ziDeclareClass("Target", nullptr);
        setProperty("role", ZiString("dump target"));
    }
};

} // namespace

int main()
{
    Target first("first target");
    Target second("second target");
    std::list<Target> added;
    std::printf("ready\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "add ", 4) != 0)
            continue;
        std::string name(line + 4);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        added.emplace_back(ZiString(name));
        std::printf("added\n");
        std::fflush(stdout);
    }
    return 0;
}
