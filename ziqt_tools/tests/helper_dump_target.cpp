// A process linked with libzim that lives until its standard input closes, so that tests can
// ask it for its dump by signal. It names a few objects of its own to look for in the dump.
#include <zim/ziobject.h>

#include <cstdio>
#include <unistd.h>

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
    std::printf("ready\n");
    std::fflush(stdout);
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) { }
    return 0;
}
