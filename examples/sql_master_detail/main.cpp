/*
 * Opens one database under a fixed connection name, either from a connection file given on the
 * command line or from the default SQLite path, and shows the window on it. Both ways of opening
 * also make the tables when they are missing, so the window, which is given only the connection's
 * name, finds them in place.
 */
#include "master_detail_window.h"
#include "sample_database.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Has to come before defaultPath() is called: the application data folder it asks for depends
    // on this name.
    QApplication::setApplicationName(QStringLiteral("sql_master_detail"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("main", "Items and their owners in a table and a form."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("connection-file"),
        QCoreApplication::translate("main",
            "A connection file (keys driver, host, port, database, login, password); without "
            "one, an SQLite file in the application data folder."),
        QStringLiteral("[connection-file]"));
    parser.process(application);

    const QString connectionName = QStringLiteral("sql_master_detail");
    // value(0) gives an empty string without an argument, and that chooses SQLite below.
    const QString file = parser.positionalArguments().value(0);
    const QString source = file.isEmpty() ? SampleDatabase::defaultPath() : file;
    QString error;
    const bool opened = file.isEmpty()
        ? SampleDatabase::openSQLite(source, connectionName, &error)
        : SampleDatabase::openConnectionFile(file, connectionName, &error);
    if (!opened) {
        QMessageBox::critical(nullptr, QCoreApplication::translate("main", "Items"),
            QCoreApplication::translate("main", "The database %1 cannot be opened: %2")
                .arg(source, error));
        return 1;
    }
    MasterDetailWindow window(connectionName);
    window.show();
    return application.exec();
}
