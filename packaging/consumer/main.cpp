// Uses one piece of every library of the suite and checks that it works: an SQLTableWidget
// shows a table of an SQLite database, the core library writes this process's dump.
#include <jov_blockview/block_view.h>
#include <jov_sql_table/sql_table_widget.h>
#include <jov_utils/qstring2int.h>
#include <jov_widgets/spin_slider.h>
#include <zim/ziapplicationdump.h>
#include <zim/zistring.h>
#include <ziqt_utils/q2zistring.h>

// The plain form that uic writes for the include files of Designer's custom widgets.
#include "sql_table_widget.h"

// The scene and touch libraries are optional parts of a build.
#if __has_include(<scenor/load_from_3ds_file.h>)
#include <scenor/load_from_3ds_file.h>
#define HAVE_SCENOR 1
#endif
#if __has_include(<brisel/touchslider.h>)
#include <brisel/touchslider.h>
#define HAVE_BRISEL 1
#endif

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTableView>
#include <cstdio>
#include <cstring>

// Returns 1 so that main can print the message and leave with a failing exit status in one
// statement.
static int failed(const char* what)
{
    std::fprintf(stderr, "consumer: %s\n", what);
    return 1;
}

static bool tableShowsRows(int expected)
{
    // Added without a name, this becomes the default connection, which matters because db is never
    // handed to the widget. A :memory: database lives inside its own connection, so no other
    // connection would see the rows.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open())
        return false;
    QSqlQuery query(db);
    query.exec(QStringLiteral("CREATE TABLE track (id INTEGER PRIMARY KEY, title TEXT)"));
    query.exec(QStringLiteral("INSERT INTO track (title) VALUES ('One'), ('Two'), ('Three')"));

    SQLTableWidget table;
    table.setTableName(QStringLiteral("track"));
    table.resize(480, 320);
    table.show();
    QElapsedTimer clock;
    clock.start();
    // Keeps events running while it waits, and returns as soon as the row count matches; five
    // seconds without a match end in false.
    while (clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Asked for again in each pass, since the view may have no model yet.
        const QAbstractItemModel* model = table.tableView()->model();
        if (model && model->rowCount() == expected)
            return true;
    }
    return false;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    if (!tableShowsRows(3))
        return failed("SQLTableWidget did not show the three rows");

    const ZiString dump = dumpApplicationText();
    if (!std::strstr(dump.data(), "application {"))
        return failed("the application dump has no application section");

    if (Q2ZiString(QStringLiteral("port")) != ZiString("port"))
        return failed("Q2ZiString changed the text");
    // Starts as false, so the check passes only if the conversion itself reports success.
    bool ok = false;
    if (QString2int(QStringLiteral("3306"), &ok) != 3306 || !ok)
        return failed("QString2int did not read 3306");

    SpinSlider slider;
    BlockView view;
    if (!view.scene())
        return failed("BlockView has no scene");

#ifdef HAVE_SCENOR
    if (loadFrom3DSFile(QStringLiteral("/nonexistent/model.3ds"), 1.0))
        return failed("loadFrom3DSFile gave a model for a missing file");
#endif
#ifdef HAVE_BRISEL
    TouchSlider touch;
    touch.setMinimum(-5);
    touch.setMaximum(5);
    // Set before the value: with the default step of 1, 2.23 would snap to 2.
    touch.setPrecision(0.2);
    touch.setValue(2.23);
    // Steps count from the minimum: (2.23 + 5) / 0.2 = 36.15, rounded to 36, and -5 + 36 * 0.2 =
    // 2.2. The tolerance absorbs binary rounding, as 0.2 has no exact double.
    if (qAbs(touch.value() - 2.2) > 1e-9)
        return failed("TouchSlider did not snap 2.23 to 2.2");
#endif

    std::printf("consumer: every library works\n");
    return 0;
}
