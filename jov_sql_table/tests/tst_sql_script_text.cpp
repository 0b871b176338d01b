/*
 * Checks the text side of running SQL scripts: stripping comments, cutting a script into
 * statements, recognising special statements and rewriting a keyword. Script text goes in as plain
 * strings, and the returned strings, lists and out-parameters are compared exactly, blanks and
 * line ends included. Most checks come in pairs: a function that fills a table of named rows, and
 * one that Qt Test runs once per row to fetch the columns and call the code. The rows for the
 * splitter carry the most detail, since quoting, comments and terminators differ between dialects.
 * No row relies on another one.
 */
#include "sql_script.h"
#include "sql_table_widget.h"

#include <QtTest>

// Qt Test runs the private slots as test functions and uses a slot with the suffix _data as the
// row source of the slot it is named after. Renaming one of a pair therefore means renaming both.
// The two slots without a _data partner run once.
class TestSQLScriptText : public QObject {
    Q_OBJECT

private slots:
    void removeComments_data();
    void removeComments();
    void mysqlCommentRemovalKeepsClientCommands();
    void unterminatedBlockCommentEndsTheScript();
    void statements_data();
    void statements();
    void dialects_data();
    void dialects();
    void transactionControl_data();
    void transactionControl();
    void execStatement_data();
    void execStatement();
    void fixAutoIncrement_data();
    void fixAutoIncrement();
};

void TestSQLScriptText::removeComments_data()
{
    // The name and type given here must match the QFETCH in removeComments(), which looks columns
    // up by name at run time, so a mismatch shows up when the test runs and not when it compiles.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("last line gets its line end") << "SELECT 1;"
                                                 << "SELECT 1;\n";
    QTest::newRow("line comment") << "a; -- note\nb;\n"
                                  << "a; \nb;\n";
    // The blank before the dashes belongs to the code and stays, and the missing final line end is
    // still added after the comment is cut.
    QTest::newRow("line comment on the last line") << "a; -- note"
                                                   << "a; \n";
    QTest::newRow("whole-line comment keeps its line end") << "-- head\na;"
                                                           << "\na;\n";
    QTest::newRow("crlf") << "a;\r\nb; -- x\r\n"
                          << "a;\nb; \n";
    QTest::newRow("block comment") << "a /* x */ b"
                                   << "a  b\n";
    // Line ends inside a block comment go with it, so three lines become two. The blanks on both
    // sides stay, which gives the two blanks between a and b.
    QTest::newRow("block comment over lines") << "a /* x;\ny; */ b\nc"
                                              << "a  b\nc\n";
    // Nothing is put in place of a removed comment, so a and b join into one word.
    QTest::newRow("two block comments") << "/*1*/a/*2*/b"
                                        << "ab\n";
    QTest::newRow("block comment right after another") << "/*1*//*2*/a"
                                                       << "a\n";
    QTest::newRow("dashes inside a block comment") << "/* -- */a;"
                                                   << "a;\n";
    QTest::newRow("block start inside a line comment") << "-- /* x\na;"
                                                       << "\na;\n";
    QTest::newRow("quote inside a line comment") << "-- don't\na;"
                                                 << "\na;\n";
    QTest::newRow("quote inside a block comment") << "/* it's */a;"
                                                  << "a;\n";
    QTest::newRow("dashes in a literal") << "'live--remastered' -- cut"
                                         << "'live--remastered' \n";
    QTest::newRow("block start in a literal") << "'/* x */' /* y */"
                                              << "'/* x */' \n";
    QTest::newRow("doubled quote") << "'it''s -- x' -- y"
                                   << "'it''s -- x' \n";
    // The two quotes open and close an empty literal. Read as a doubled quote inside a literal,
    // they would leave it open and the comment would stay in the text.
    QTest::newRow("empty literal") << "'' -- y"
                                   << "'' \n";
    QTest::newRow("double quotes") << "\"a--b\" --c"
                                   << "\"a--b\" \n";
    QTest::newRow("backquotes") << "`a/*b` /* c */"
                                << "`a/*b` \n";
    // The open quote has to be remembered across the line end, or the second line would be taken
    // for a comment. The script already ends with a line end, so no other is added.
    QTest::newRow("literal over lines") << "'a\n-- b' -- c\n"
                                        << "'a\n-- b' \n";
    QTest::newRow("single dash and slash") << "a - b / c * d"
                                           << "a - b / c * d\n";
    QTest::newRow("closing mark alone") << "a */ b"
                                        << "a */ b\n";
    // The first line end is the one after the line comment; the second is added for the last line,
    // although removing its comment left it empty.
    QTest::newRow("only comments") << "-- a\n/* b */"
                                   << "\n\n";
}

void TestSQLScriptText::removeComments()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);

    QCOMPARE(SQLTableWidget::preprocessScript(script), expected);
}

// A removed '#' comment leaves the blank before it, as in "a; ", while on the DELIMITER line the
// blank after the terminator goes as well.
void TestSQLScriptText::mysqlCommentRemovalKeepsClientCommands()
{
    // The DELIMITER line (its rest of line passed over) and each terminator stay, so the text
    // still splits as before.
    QCOMPARE(SQLScript::removeComments(
                 "DELIMITER // -- x\na; # c\nb//\nDELIMITER ;\n", SQLScript::Dialect::MySQL),
        QStringLiteral("DELIMITER //\na; \nb//\nDELIMITER ;\n"));
}

void TestSQLScriptText::unterminatedBlockCommentEndsTheScript()
{
    QTest::ignoreMessage(
        QtDebugMsg, QRegularExpression("ends inside a \"/\\*\" comment that begins on line 2"));
    // The text stops right where the unclosed comment begins, and in this case no final line end
    // is added after "b; ".
    QCOMPARE(
        SQLTableWidget::preprocessScript("a; -- x\nb; /* c;\nd;\n"), QStringLiteral("a; \nb; "));
}

void TestSQLScriptText::statements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("statements");
    // Holds what is left after the last complete statement, trimmed, or an empty string if nothing
    // is left.
    QTest::addColumn<QString>("trailing");

    QTest::newRow("two") << "a; b;\n" << QStringList({ "a;", "b;" }) << "";
    QTest::newRow("trimmed, inner blanks kept") << "  a\n  b ;\n"
                                                << QStringList({ "a\n  b ;" }) << "";
    QTest::newRow("semicolon in a literal")
        << "INSERT INTO t VALUES('rock; pop'); b;"
        << QStringList({ "INSERT INTO t VALUES('rock; pop');", "b;" }) << "";
    QTest::newRow("doubled quote")
        << "'it''s; x'; b;" << QStringList({ "'it''s; x';", "b;" }) << "";
    QTest::newRow("double quotes") << "\"a;\"; b;" << QStringList({ "\"a;\";", "b;" }) << "";
    QTest::newRow("backquotes") << "`c;d`; b;" << QStringList({ "`c;d`;", "b;" }) << "";
    QTest::newRow("other quotes inside")
        << "'a\";`'; b;" << QStringList({ "'a\";`';", "b;" }) << "";
    QTest::newRow("leading semicolon") << ";a;" << QStringList({ "a;" }) << "";
    // A terminator with nothing but blanks before it yields no list entry, so five semicolons give
    // two statements here.
    QTest::newRow("empty statements") << "a;;  ;\n;b;" << QStringList({ "a;", "b;" }) << "";
    QTest::newRow("text after the last semicolon")
        << "a; INSERT x" << QStringList({ "a;" }) << "INSERT x";
    QTest::newRow("no semicolon") << "SELECT 1\n" << QStringList() << "SELECT 1";
    // The open quote swallows the later semicolons, so "b;" is not split off and everything from
    // the quote on is returned as trailing text.
    QTest::newRow("unterminated literal") << "a; 'x; b;" << QStringList({ "a;" }) << "'x; b;";
    QTest::newRow("nothing") << "" << QStringList() << "";
    // Comments are removed as part of splitting, so callers can pass raw text. The semicolons
    // inside them end nothing, and the blank and line end before the real semicolon stay in the
    // statement.
    QTest::newRow("comments left out")
        << "a -- x;\n; /* b; */ c;" << QStringList({ "a \n;", "c;" }) << "";
    QTest::newRow("comment after the last statement") << "a; -- b;" << QStringList({ "a;" }) << "";
    QTest::newRow("crlf inside a literal") << "'x\r\ny';" << QStringList({ "'x\ny';" }) << "";
    // The text before the unclosed comment is reported as trailing, but the comment's own text is
    // not.
    QTest::newRow("unclosed comment") << "a; b /* c;" << QStringList({ "a;" }) << "b";
}

void TestSQLScriptText::statements()
{
    QFETCH(QString, text);
    QFETCH(QStringList, statements);
    QFETCH(QString, trailing);

    // Starting from a value that no row expects shows that the out-parameter is written even when
    // nothing trails; with an empty start, a forgotten assignment would go unnoticed.
    QString rest = QStringLiteral("unset");
    QCOMPARE(SQLScript::statements(text, &rest), statements);
    QCOMPARE(rest, trailing);
}

void TestSQLScriptText::dialects_data()
{
    QTest::addColumn<int>("dialect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("statements");
    // Line, counted from 1, on which a quote or comment that is still open at the end of the text
    // began; 0 if none is open.
    QTest::addColumn<int>("unterminatedLine");

    // The enumerators travel through the table as int, which needs no metatype declaration, and
    // dialects() casts them back.
    const int standard = int(SQLScript::Dialect::Standard);
    const int mysql = int(SQLScript::Dialect::MySQL);
    const QString escaped = QStringLiteral("INSERT INTO t VALUES ('Up An\\' Atom; x');");
    QTest::newRow("MySQL: backslash escapes a quote")
        << mysql << escaped + "\nb;" << QStringList({ escaped, "b;" }) << 0;
    QTest::newRow("standard: the same text is cut short")
        << standard << escaped + "\nb;"
        << QStringList({ QStringLiteral("INSERT INTO t VALUES ('Up An\\' Atom;") }) << 1;
    const QString path = QStringLiteral("INSERT INTO t VALUES ('C:\\');");
    QTest::newRow("standard: a path ends with a backslash")
        << standard << path + "\nb;" << QStringList({ path, "b;" }) << 0;
    QTest::newRow("MySQL: the path's quote is escaped")
        << mysql << path + "\nb;" << QStringList() << 1;
    // Escapes are taken in pairs: the first backslash escapes the second, which leaves the quote
    // free to close the literal.
    QTest::newRow("MySQL: escaped backslash")
        << mysql << "'a\\\\'; b;" << QStringList({ "'a\\\\';", "b;" }) << 0;
    QTest::newRow("MySQL: double quotes escape too")
        << mysql << "\"a\\\";\"; b;" << QStringList({ "\"a\\\";\";", "b;" }) << 0;
    QTest::newRow("MySQL: no escapes in backquotes")
        << mysql << "`a\\`; b;" << QStringList({ "`a\\`;", "b;" }) << 0;
    const QString executable = QStringLiteral("/*!40101 SET @a=1; */;\n/*M!100101 SET @b=2 */;\n"
                                              "CREATE TABLE t (id INT) /*!50100 ENGINE=InnoDB */;");
    QTest::newRow("MySQL: executable comments stay")
        << mysql << executable
        << QStringList({ "/*!40101 SET @a=1; */;", "/*M!100101 SET @b=2 */;",
               "CREATE TABLE t (id INT) /*!50100 ENGINE=InnoDB */;" })
        << 0;
    // Both leading comments vanish, leaving two bare semicolons that are dropped as empty
    // statements.
    QTest::newRow("standard: executable comments are comments")
        << standard << executable << QStringList({ "CREATE TABLE t (id INT) ;" }) << 0;
    QTest::newRow("unclosed comment names its line")
        << standard << "a;\n\n /* x;\ny;" << QStringList({ "a;" }) << 3;
    QTest::newRow("MySQL: unclosed executable comment")
        << mysql << "a;\n/*!40101 x;" << QStringList({ "a;" }) << 2;
    QTest::newRow("unclosed quote over lines")
        << standard << "a;\nb;\nc 'x;\ny;" << QStringList({ "a;", "b;" }) << 3;
    QTest::newRow("MySQL: '#' comment")
        << mysql << "a; # x; 'y\nb;" << QStringList({ "a;", "b;" }) << 0;
    QTest::newRow("standard: '#' is text")
        << standard << "a # x;\nb;" << QStringList({ "a # x;", "b;" }) << 0;
    QTest::newRow("MySQL: '#' in quotes")
        << mysql << "'#x'; `#`;" << QStringList({ "'#x';", "`#`;" }) << 0;
    // DELIMITER lines change the terminator and are not returned as statements. The custom
    // terminator is replaced by a semicolon and the blank before it is trimmed, so "END //" comes
    // back as "END;".
    QTest::newRow("MySQL: DELIMITER for a routine")
        << mysql
        << "DELIMITER //\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END //\nDELIMITER ;\nb;"
        << QStringList({ "CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END;", "b;" }) << 0;
    QTest::newRow("MySQL: trigger as mariadb-dump writes it")
        << mysql
        << "DELIMITER ;;\n/*!50003 CREATE*/ /*!50003 TRIGGER t BEGIN x; y; END */;;\nDELIMITER ;\n"
        << QStringList({ "/*!50003 CREATE*/ /*!50003 TRIGGER t BEGIN x; y; END */;" }) << 0;
    QTest::newRow("MySQL: '*/' in quoted text inside an executable comment")
        << mysql << "/*!50003 TRIGGER t BEGIN x(' */ ;'); y(\"*/\"); END */; b;"
        << QStringList({ "/*!50003 TRIGGER t BEGIN x(' */ ;'); y(\"*/\"); END */;", "b;" }) << 0;
    QTest::newRow("MySQL: executable comment ending in quoted text")
        << mysql << "a;\n/*!50003 x('*/;" << QStringList({ "a;" }) << 2;
    QTest::newRow("standard: '*/' after a quote in a comment closes it")
        << standard << "/* it's */ a; 'b';" << QStringList({ "a;", "'b';" }) << 0;
    QTest::newRow("MySQL: routine as mariadb-dump writes it")
        << mysql << "DELIMITER ;;\nCREATE PROCEDURE p()\nBEGIN\n  x;\nEND\n;;\nDELIMITER ;\n"
        << QStringList({ "CREATE PROCEDURE p()\nBEGIN\n  x;\nEND;" }) << 0;
    QTest::newRow("MySQL: delimiter word in any case, after comment lines")
        << mysql << "-- x\n# y\n  dElImItEr $$\na; b$$" << QStringList({ "a; b;" }) << 0;
    // A statement that already ends in a semicolon gets no second one: "END;$$" gives "END;" while
    // "c $$" gives "c;".
    QTest::newRow("MySQL: a statement ending in ';' before the terminator")
        << mysql << "DELIMITER $$\nEND;$$ c $$" << QStringList({ "END;", "c;" }) << 0;
    QTest::newRow("MySQL: quoted argument, rest of the line passed over")
        << mysql << "DELIMITER '$$' junk;\na$$" << QStringList({ "a;" }) << 0;
    // The command is recognised in the middle of a line as long as no statement has been started
    // there.
    QTest::newRow("MySQL: after the statement ending on its line")
        << mysql << "a; DELIMITER ;;\nb; c;;" << QStringList({ "a;", "b; c;" }) << 0;
    QTest::newRow("MySQL: the terminator in quotes is text")
        << mysql << "DELIMITER //\n'a//b' \"//\"//" << QStringList({ "'a//b' \"//\";" }) << 0;
    // Nothing is complete before the new terminator appears, yet the line is 0, because an
    // unfinished statement is not an open quote or comment.
    QTest::newRow("MySQL: the old ';' no longer ends")
        << mysql << "DELIMITER //\na; b" << QStringList() << 0;
    QTest::newRow("MySQL: DELIMITER in quoted text is data")
        << mysql << "INSERT INTO t VALUES ('\nDELIMITER //\n'); b;"
        << QStringList({ "INSERT INTO t VALUES ('\nDELIMITER //\n');", "b;" }) << 0;
    QTest::newRow("MySQL: DELIMITER inside a statement is text")
        << mysql << "SELECT\ndelimiter //\n;" << QStringList({ "SELECT\ndelimiter //\n;" }) << 0;
    QTest::newRow("MySQL: DELIMITER after a comment on its line is text")
        << mysql << "/* c */ DELIMITER //\na;" << QStringList({ "DELIMITER //\na;" }) << 0;
    // The terminator is not looked for on the next line, so without one the word is ordinary text
    // and runs on to the semicolon.
    QTest::newRow("MySQL: DELIMITER without a terminator goes to the server")
        << mysql << "DELIMITER\nb;" << QStringList({ "DELIMITER\nb;" }) << 0;
    QTest::newRow("MySQL: a backslash terminator goes to the server")
        << mysql << "DELIMITER \\\nb;" << QStringList({ "DELIMITER \\\nb;" }) << 0;
    QTest::newRow("standard: DELIMITER is text")
        << standard << "DELIMITER //\na; b//" << QStringList({ "DELIMITER //\na;" }) << 0;

    const int sqlite = int(SQLScript::Dialect::SQLite);
    // The semicolons in the body, the 'end;' in the literal and the END that closes CASE must all
    // leave the trigger whole; it ends at the last END.
    const QString trigger = QStringLiteral(
        "CREATE TRIGGER t AFTER INSERT ON x BEGIN\n  UPDATE y SET n = n + 1;\n"
        "  INSERT INTO z VALUES (CASE WHEN new.a > 0 THEN 'end;' ELSE 'b' END);\nEND;");
    QTest::newRow("SQLite: a trigger body with CASE ... END is one statement")
        << sqlite << trigger + "\nSELECT 1;" << QStringList({ trigger, "SELECT 1;" }) << 0;
    const QString temporary = QStringLiteral(
        "create temp trigger \"t;\" before delete on x begin select 1; /* end; */ end;");
    QTest::newRow("SQLite: temporary trigger, quoted name, comment in the body")
        << sqlite << temporary
        << QStringList({ "create temp trigger \"t;\" before delete on x "
                         "begin select 1;  end;" })
        << 0;
    // The first "end;" follows AS and does not close the body; the second comes straight after a
    // semicolon and does.
    QTest::newRow("SQLite: END as a column ends nothing before its ';'")
        << sqlite << "CREATE TRIGGER t AFTER UPDATE ON x BEGIN SELECT a AS end; END; b;"
        << QStringList({ "CREATE TRIGGER t AFTER UPDATE ON x BEGIN SELECT a AS end; END;", "b;" })
        << 0;
    // Neither a table name that merely starts with the word trigger nor a plain BEGIN may switch
    // on the trigger rule, or the following statements would be joined.
    QTest::newRow("SQLite: statements around triggers split as before")
        << sqlite << "CREATE TABLE triggers (a); BEGIN TRANSACTION; END;"
        << QStringList({ "CREATE TABLE triggers (a);", "BEGIN TRANSACTION;", "END;" }) << 0;
    QTest::newRow("SQLite: a trigger cut short is no statement")
        << sqlite << "a; CREATE TRIGGER t AFTER INSERT ON x BEGIN SELECT 1;"
        << QStringList({ "a;" }) << 0;
    QTest::newRow("standard: the trigger rule is SQLite's")
        << standard << "CREATE TRIGGER t BEGIN x; END;"
        << QStringList({ "CREATE TRIGGER t BEGIN x;", "END;" }) << 0;

    const int postgres = int(SQLScript::Dialect::PostgreSQL);
    const QString function = QStringLiteral(
        "CREATE FUNCTION f() RETURNS int LANGUAGE plpgsql AS $$ BEGIN RETURN 1; END; $$;");
    QTest::newRow("PostgreSQL: a $$ body is one literal")
        << postgres << function + "\nb;" << QStringList({ function, "b;" }) << 0;
    // Only the same tag closes the body, so the "$$" inside, along with its semicolon, is plain
    // content.
    const QString tagged = QStringLiteral("DO $fn$ BEGIN PERFORM '$$;'; END $fn$;");
    QTest::newRow("PostgreSQL: a tagged body holds $$")
        << postgres << tagged + " b;" << QStringList({ tagged, "b;" }) << 0;
    // A dollar sign followed by a digit is a parameter, and one inside a word is part of the name;
    // neither may open a dollar quote.
    QTest::newRow("PostgreSQL: $1 and a$b are no quotes")
        << postgres << "PREPARE p AS SELECT $1; SELECT a$b; c;"
        << QStringList({ "PREPARE p AS SELECT $1;", "SELECT a$b;", "c;" }) << 0;
    QTest::newRow("PostgreSQL: E'' takes backslash escapes")
        << postgres << "SELECT E'a\\'; b'; c;" << QStringList({ "SELECT E'a\\'; b';", "c;" }) << 0;
    QTest::newRow("PostgreSQL: a plain '' keeps its backslash")
        << postgres << "SELECT 'C:\\'; c;" << QStringList({ "SELECT 'C:\\';", "c;" }) << 0;
    // The e before the quote is the end of a longer word, so the literal is a plain one and its
    // backslash escapes nothing.
    QTest::newRow("PostgreSQL: a word ending in e is no E''")
        << postgres << "SELECT name'a\\'; c;" << QStringList({ "SELECT name'a\\';", "c;" }) << 0;
    QTest::newRow("PostgreSQL: block comments nest")
        << postgres << "a /* x /* y; */ z; */ b; c;" << QStringList({ "a  b;", "c;" }) << 0;
    QTest::newRow("standard: block comments do not nest")
        << standard << "a /* x /* y; */ z; */ b;" << QStringList({ "a  z;", "*/ b;" }) << 0;
    QTest::newRow("PostgreSQL: backquotes are no quotes")
        << postgres << "SELECT '`'; `a; b`;" << QStringList({ "SELECT '`';", "`a;", "b`;" }) << 0;
    // A backslash command at the start of a statement is dropped to the end of its line and needs
    // no semicolon, so it does not get glued to the SET that follows.
    QTest::newRow("PostgreSQL: psql commands are not statements")
        << postgres << "\\restrict K3y\nSET a = 1;\n  \\connect zi\nb;\n\\unrestrict K3y\n"
        << QStringList({ "SET a = 1;", "b;" }) << 0;
    QTest::newRow("PostgreSQL: a backslash inside a statement is text")
        << postgres << "SELECT\n\\x;" << QStringList({ "SELECT\n\\x;" }) << 0;
    QTest::newRow("PostgreSQL: unclosed dollar quote")
        << postgres << "a;\nDO $$ x;" << QStringList({ "a;" }) << 2;
}

void TestSQLScriptText::dialects()
{
    QFETCH(int, dialect);
    QFETCH(QString, text);
    QFETCH(QStringList, statements);
    QFETCH(int, unterminatedLine);

    // Starts at a value that no row expects, so a 0 in the result proves that the function wrote
    // it.
    int line = -1;
    QCOMPARE(SQLScript::statements(text, nullptr, SQLScript::Dialect(dialect), &line), statements);
    QCOMPARE(line, unterminatedLine);
}

void TestSQLScriptText::transactionControl_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("control");
    for (const char* yes : { "BEGIN TRANSACTION;", "begin;", "BEGIN IMMEDIATE;", "BEGIN WORK;",
             "START TRANSACTION;", "COMMIT;", "commit work;", "END TRANSACTION;", "END;" })
        QTest::newRow(yes) << yes << true;
    // Near misses: longer words that begin with COMMIT or END, the word inside a literal, and a
    // BEGIN that opens a compound statement instead of a transaction. ROLLBACK is expected to be
    // false too.
    for (const char* no : { "ROLLBACK;", "BEGIN NOT ATOMIC SELECT 1; END;", "COMMITTED;",
             "INSERT INTO t VALUES ('COMMIT');", "ENDS;" })
        QTest::newRow(no) << no << false;
}

void TestSQLScriptText::transactionControl()
{
    QFETCH(QString, statement);
    QFETCH(bool, control);
    QCOMPARE(SQLScript::isTransactionControl(statement), control);
}

void TestSQLScriptText::execStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("isExec");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("single quotes") << "EXEC 'more.sql';" << true << "more.sql";
    QTest::newRow("no quotes") << "exec more.sql;" << true << "more.sql";
    QTest::newRow("execute, double quotes") << "Execute \"dir/x.sql\";" << true << "dir/x.sql";
    QTest::newRow("blanks") << "EXEC   'a b.sql'  ;" << true << "a b.sql";
    QTest::newRow("tab after the word") << "exec\tfile.sql;" << true << "file.sql";
    QTest::newRow("line end after the word") << "EXEC\n'file.sql';" << true << "file.sql";
    // One quote is taken off each side and no more, so the inner pair stays part of the name.
    QTest::newRow("one quote each side only") << "EXEC ''x.sql'';" << true << "'x.sql'";
    // A blank after the word is enough to make it an EXEC statement, even with an empty name, so
    // callers have to expect one. Without the blank, as in "EXEC;" below, it is not recognised.
    QTest::newRow("no name") << "EXEC ;" << true << "";
    QTest::newRow("longer word") << "EXECUTED x;" << false << "";
    QTest::newRow("word glued to the semicolon") << "EXEC;" << false << "";
    QTest::newRow("exec in a literal") << "SELECT 'EXEC x';" << false << "";
    QTest::newRow("other statement") << "INSERT INTO exec VALUES(1);" << false << "";
}

void TestSQLScriptText::execStatement()
{
    QFETCH(QString, statement);
    QFETCH(bool, isExec);
    QFETCH(QString, fileName);

    QString name;
    QCOMPARE(SQLScript::isExecStatement(statement, &name), isExec);
    // For other statements the name is not compared, so the empty fileName in those rows is just a
    // filler.
    if (isExec)
        QCOMPARE(name, fileName);
}

void TestSQLScriptText::fixAutoIncrement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("lower case") << "id INTEGER PRIMARY KEY auto_increment,"
                                << "id INTEGER PRIMARY KEY autoincrement,";
    // The match is case-sensitive: the lower-case spelling is rewritten and capitals pass through
    // as they are.
    QTest::newRow("capitals unchanged") << "id INT AUTO_INCREMENT"
                                        << "id INT AUTO_INCREMENT";
    QTest::newRow("every one") << "a auto_increment, b auto_increment"
                               << "a autoincrement, b autoincrement";
    QTest::newRow("literal unchanged") << "VALUES('auto_increment')"
                                       << "VALUES('auto_increment')";
    // The same word appears once in backquotes and once bare, which shows that quoting is tracked
    // within a statement and not decided for it as a whole.
    QTest::newRow("quoted identifier unchanged") << "`auto_increment` auto_increment"
                                                 << "`auto_increment` autoincrement";
    QTest::newRow("none") << "SELECT 1;"
                          << "SELECT 1;";
}

void TestSQLScriptText::fixAutoIncrement()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);

    QCOMPARE(SQLScript::fixAutoIncrement(statement), expected);
}

// Generates a main() that creates no application object. That is enough here because
// preprocessScript is called without a widget instance. The moc output is included below because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_APPLESS_MAIN(TestSQLScriptText)
#include "tst_sql_script_text.moc"
