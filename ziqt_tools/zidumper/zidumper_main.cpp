#include "ccm.h"
#include "zidumper.h"

#include <QApplication>

// Fills the registry of enum names in this process before main, so that the dump of the
// viewer's own process lists them.
static __ClassInfo_CCM_H_Initializer__ ccmInitializer;

int main(int argc, char* argv[])
{
    ZiDumper::shareOneAllocatorArena();
    QApplication application(argc, argv);
    ZiDumper window;
    window.show();
    return application.exec();
}
