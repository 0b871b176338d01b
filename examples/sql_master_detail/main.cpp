/*
 * Opens the sample database under a connection name and hands that name to the window, or reports
 * the failure and exits with 1.
 */
#include "master_detail_window.h"
#include "sample_database.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Set before defaultPath() is called, because the application data directory depends on the
    // application name.
    QApplication::setApplicationName(QStringLiteral("sql_master_detail"));
    const QString connectionName = QStringLiteral("sql_master_detail");
    QString error;
    if (!SampleDatabase::openSQLite(SampleDatabase::defaultPath(), connectionName, &error)) {
        QMessageBox::critical(nullptr, QCoreApplication::translate("main", "Items"),
            QCoreApplication::translate("main", "The database %1 cannot be opened: %2")
                .arg(SampleDatabase::defaultPath(), error));
        return 1;
    }
    MasterDetailWindow window(connectionName);
    window.show();
    return application.exec();
}
