// Time from setTableName to the first painted rows, and the refresh after a filter change, of
// SQLTableWidget against a plain QSqlQueryModel with a QTableView running the same SELECT, on a
// table of a million rows in SQLite, MariaDB and PostgreSQL. Prints times, ratios and resident
// memory. Each side's clock runs from the call on a shown, idle view (setTableName; setQuery and
// setModel) to the first paint of its viewport with rows; both views have the same size and row
// height. Both sides are measured warm, after one unmeasured run each, in turns.

#include "../../jov_sql_table/src/sql_filter_edit.h"
#include "../../jov_sql_table/src/sql_uni_edit.h"
#include "paint_watcher.h"
#include "sql_table_widget.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// ZI_BENCH_ROWS makes the table smaller for runs under callgrind.
const int rowCount = qEnvironmentVariableIsSet("ZI_BENCH_ROWS")
    ? qMax(1000, qEnvironmentVariableIntValue("ZI_BENCH_ROWS"))
    : 1000000;
const int rowsPerInsert = 2000;
const int runs = 15;
const int paintTimeoutMs = 120000;
const char* const table = "bench_rows";

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0)
                             : 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool fillTable(const QString& connection)
{
    QSqlDatabase db = QSqlDatabase::database(connection);
    QSqlQuery query(db);
    query.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(table)));
    if (!query.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(32), "
                                   "n INTEGER, d DATE)")
                        .arg(QLatin1String(table)))) {
        std::printf("cannot create the table: %s\n", qPrintable(query.lastError().text()));
        return false;
    }
    db.transaction();
    for (int first = 1; first <= rowCount; first += rowsPerInsert) {
        QString statement = QStringLiteral("INSERT INTO %1 VALUES ").arg(QLatin1String(table));
        for (int id = first; id < first + rowsPerInsert && id <= rowCount; ++id) {
            if (id != first)
                statement += QLatin1Char(',');
            statement += QStringLiteral("(%1,'name %2',%3,'2024-%4-%5')")
                             .arg(id)
                             .arg(id % 9973)
                             .arg(id % 100000)
                             .arg(1 + id % 12, 2, 10, QLatin1Char('0'))
                             .arg(1 + id % 28, 2, 10, QLatin1Char('0'));
        }
        if (!query.exec(statement)) {
            std::printf("cannot fill the table: %s\n", qPrintable(query.lastError().text()));
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// The SELECT texts the widget ran: at the start, with the filter typed in before the timed
// change, and after it.
struct Selects {
    QString open;
    QString prepared;
    QString filtered;
};

QString shownSelect(const QTableView* view)
{
    return qobject_cast<QSqlQueryModel*>(view->model())->query().lastQuery();
}

struct Sample {
    double openMs = 0;
    double filterMs = 0;
    double memoryMiB = 0;
};

struct Figures {
    double openMs = 0;
    double filterMs = 0;
    double memoryMiB = 0;
};

Figures medians(const std::vector<Sample>& samples)
{
    std::vector<double> open, filter, memory;
    for (const Sample& sample : samples) {
        open.push_back(sample.openMs);
        filter.push_back(sample.filterMs);
        memory.push_back(sample.memoryMiB);
    }
    return { median(open), median(filter), median(memory) };
}

// The filter of the refresh: n = 99000 is typed beforehand, then the operator changes to ">",
// which keeps about one row in a hundred.
SQLFilterEdit* prepareWidgetFilter(SQLTableWidget& widget)
{
    auto* filter = widget.findChildren<SQLFilterEdit*>().at(2);
    filter->findChild<SQLUniEdit*>()->setValue(99000);
    return filter;
}

// The timed steps of both sides, apart so that a profiler can count them alone
// (valgrind --tool=callgrind --toggle-collect='*timedOpen*').
Q_NEVER_INLINE bool timedOpenWidget(SQLTableWidget& widget, PaintWatcher& watcher)
{
    widget.setTableName(QLatin1String(table));
    return watcher.waitForRows(paintTimeoutMs);
}

Q_NEVER_INLINE bool timedOpenPlain(
    QTableView& view, PaintWatcher& watcher, const QString& select, const QSqlDatabase& db)
{
    auto* model = new QSqlQueryModel(&view);
    model->setQuery(select, db);
    view.setModel(model);
    return watcher.waitForRows(paintTimeoutMs);
}

// Both sides start the same way: the view is shown and idle before the clock starts, and the
// clock stops at the first paint of its viewport with rows in the model.
Sample measureWidget(const QString& connection, Selects* selects, QSize* viewSize)
{
    Sample sample;
    const double before = residentMiB();
    auto widget = std::make_unique<SQLTableWidget>();
    widget->setConnectionName(connection);
    widget->resize(900, 600);
    widget->show();
    QCoreApplication::processEvents();
    PaintWatcher watcher(widget->tableView());

    QElapsedTimer clock;
    clock.start();
    if (!timedOpenWidget(*widget, watcher))
        std::printf("  (widget: no rows painted)\n");
    sample.openMs = clock.nsecsElapsed() / 1e6;
    sample.memoryMiB = residentMiB() - before;
    selects->open = shownSelect(widget->tableView());
    *viewSize = widget->tableView()->size();

    SQLFilterEdit* filter = prepareWidgetFilter(*widget);
    QCoreApplication::processEvents();
    selects->prepared = shownSelect(widget->tableView());
    watcher.reset();
    clock.restart();
    filter->findChild<QComboBox*>()->setCurrentIndex(4);
    if (!watcher.waitForRows(paintTimeoutMs))
        std::printf("  (widget: no filtered rows painted)\n");
    sample.filterMs = clock.nsecsElapsed() / 1e6;
    selects->filtered = shownSelect(widget->tableView());
    return sample;
}

// The plain view gets the size and row height of the widget's view, so that both paint the
// same rows.
Sample measurePlain(const QString& connection, const Selects& selects, const QSize& viewSize)
{
    Sample sample;
    QSqlDatabase db = QSqlDatabase::database(connection);
    const double before = residentMiB();
    auto view = std::make_unique<QTableView>();
    view->verticalHeader()->setDefaultSectionSize(24);
    view->resize(viewSize);
    view->show();
    QCoreApplication::processEvents();
    PaintWatcher watcher(view.get());

    QElapsedTimer clock;
    clock.start();
    if (!timedOpenPlain(*view, watcher, selects.open, db))
        std::printf("  (plain: no rows painted)\n");
    auto* model = qobject_cast<QSqlQueryModel*>(view->model());
    sample.openMs = clock.nsecsElapsed() / 1e6;
    sample.memoryMiB = residentMiB() - before;

    model->setQuery(selects.prepared, db);
    QCoreApplication::processEvents();
    watcher.reset();
    clock.restart();
    model->setQuery(selects.filtered, db);
    if (!watcher.waitForRows(paintTimeoutMs))
        std::printf("  (plain: no filtered rows painted)\n");
    sample.filterMs = clock.nsecsElapsed() / 1e6;
    return sample;
}

void runBenchmark(const QString& label, const QString& connection)
{
    QElapsedTimer clock;
    clock.start();
    if (!fillTable(connection))
        return;
    std::printf(
        "%s: %d rows written in %.1f s\n", qPrintable(label), rowCount, clock.elapsed() / 1000.0);

    // One unmeasured run of each side first: both are then measured warm, with the table's
    // pages, the styles and the fonts loaded. The measured runs take turns in which side goes
    // first, so that neither always finds what the other left behind.
    Selects selects;
    QSize viewSize;
    measureWidget(connection, &selects, &viewSize);
    measurePlain(connection, selects, viewSize);
    std::vector<Sample> widgetSamples, plainSamples;
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0)
            widgetSamples.push_back(measureWidget(connection, &selects, &viewSize));
        plainSamples.push_back(measurePlain(connection, selects, viewSize));
        if (run % 2 == 1)
            widgetSamples.push_back(measureWidget(connection, &selects, &viewSize));
    }
    const Figures widget = medians(widgetSamples);
    const Figures plain = medians(plainSamples);
    std::printf(
        "  SELECT: %s\n  filtered: %s\n", qPrintable(selects.open), qPrintable(selects.filtered));
    std::printf("  both sides warm, alternating; view %dx%d, the clock stops at the first paint "
                "with rows\n",
        viewSize.width(), viewSize.height());
    std::printf("  %-28s %12s %12s %8s\n",
        qPrintable(QStringLiteral("median of %1 runs").arg(runs)), "SQLTable", "plain", "ratio");
    std::printf("  %-28s %10.1f ms %10.1f ms %8.2f\n", "setTableName to rows painted",
        widget.openMs, plain.openMs, widget.openMs / plain.openMs);
    std::printf("  %-28s %10.1f ms %10.1f ms %8.2f\n", "filter change to rows painted",
        widget.filterMs, plain.filterMs, widget.filterMs / plain.filterMs);
    std::printf("  %-28s %9.1f MiB %9.1f MiB %8.2f\n", "resident memory growth", widget.memoryMiB,
        plain.memoryMiB, plain.memoryMiB > 0.5 ? widget.memoryMiB / plain.memoryMiB : 0.0);
    QSqlQuery(QSqlDatabase::database(connection))
        .exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
}

// Opens a connection to a private test server from its environment settings (prefix
// ZI_TEST_MYSQL_ or ZI_TEST_PSQL_); the reason when they are missing or the server refuses.
QString openServer(const QString& driver, const char* prefix, const QString& connection)
{
    auto setting = [prefix](const char* name) {
        return qEnvironmentVariable((QByteArray(prefix) + name).constData());
    };
    for (const char* name : { "HOST", "PORT", "DATABASE", "USER", "PASSWORD" }) {
        if (!qEnvironmentVariableIsSet((QByteArray(prefix) + name).constData()))
            return QStringLiteral("%1%2 is not set: start its test server script and source its "
                                  "env file")
                .arg(QLatin1String(prefix), QLatin1String(name));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection);
    db.setHostName(setting("HOST"));
    db.setPort(setting("PORT").toInt());
    db.setDatabaseName(setting("DATABASE"));
    db.setUserName(setting("USER"));
    db.setPassword(setting("PASSWORD"));
    return db.open() ? QString() : db.lastError().text();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;

    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lite"));
        db.setDatabaseName(dir.filePath(QStringLiteral("bench.sqlite")));
        if (db.open())
            runBenchmark(QStringLiteral("SQLite file"), QStringLiteral("lite"));
        else
            std::printf("SQLite: %s\n", qPrintable(db.lastError().text()));
    }
    const struct {
        const char* label;
        const char* driver;
        const char* prefix;
    } servers[]
        = { { "MariaDB", "QMYSQL", "ZI_TEST_MYSQL_" }, { "PostgreSQL", "QPSQL", "ZI_TEST_PSQL_" } };
    for (const auto& server : servers) {
        const QString connection = QLatin1String(server.driver);
        const QString error = openServer(QLatin1String(server.driver), server.prefix, connection);
        if (error.isEmpty())
            runBenchmark(QLatin1String(server.label), connection);
        else
            std::printf("%s: not measured, %s\n", server.label, qPrintable(error));
    }
    return 0;
}
