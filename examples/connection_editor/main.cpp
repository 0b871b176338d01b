// Starts the connection editor host; a connection file given as the only argument is opened.
#include "connection_editor_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    ConnectionEditorWindow window;
    window.show();
    if (argc > 1)
        window.open(QString::fromLocal8Bit(argv[1]));
    return application.exec();
}
