#include "mainwindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // The scene's data files are found relative to the program, wherever it is started from.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    MainWindow window;
    window.show();
    return application.exec();
}
