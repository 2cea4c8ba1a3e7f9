#pragma once

// The demo company under a real X display: its database made by tavrik-admin, the reads and
// changes the tests make of its SQLite file, xdotool's keyboard and the demo cashier's login.

#include "tests/app/XDisplay.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantList>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

namespace tavrik::test::x {

// Runs the statements one after the other on a SQLite file, the values bound in order to the
// last one, and answers the last one's rows. A failed statement answers one row: "error: " and
// the driver's text.
inline QList<QStringList> SqliteTable(const QString& file, const QStringList& statements,
                                      const QVariantList& binds = {})
{
    QList<QStringList> out;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo-on-x"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            for (qsizetype i = 0; i < statements.size(); ++i) {
                out.clear();
                q.prepare(statements[i]);
                if (i + 1 == statements.size())
                    for (const QVariant& b : binds)
                        q.addBindValue(b);
                if (!q.exec()) {
                    out = {{QStringLiteral("error: ") + q.lastError().text()}};
                    break;
                }
                while (q.next()) {
                    QStringList cols;
                    for (int c = 0; c < q.record().count(); ++c)
                        cols << q.value(c).toString();
                    out << cols;
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("demo-on-x"));
    return out;
}

// Each row's columns joined by ':'.
inline QStringList SqliteRows(const QString& file, const QString& sql,
                              const QVariantList& binds = {})
{
    QStringList rows;
    for (const QStringList& r : SqliteTable(file, {sql}, binds))
        rows << r.join(u':');
    return rows;
}

// The first column of the last statement's first row; empty when there is none.
inline QString SqliteScript(const QString& file, const QStringList& statements,
                            const QVariantList& binds = {})
{
    const QList<QStringList> t = SqliteTable(file, statements, binds);
    return t.isEmpty() || t.first().isEmpty() ? QString() : t.first().first();
}
inline QString SqliteValue(const QString& file, const QString& sql, const QVariantList& binds = {})
{
    return SqliteScript(file, QStringList{sql}, binds);
}

// Barcodes of up to `count` plain goods of the demo station's warehouse, lowest code first:
// active, not weighed, tracking no serial, expiry or model, sold at `priceAtLeast` or more and,
// when `stockAbove` is given, with more than that on hand.
inline QStringList PlainDemoBarcodes(const QString& yearFile, int count, qint64 priceAtLeast = 1,
                                     std::optional<int> stockAbove = std::nullopt)
{
    return SqliteRows(
        yearFile,
        QStringLiteral("SELECT K.Barcode FROM KalaId K JOIN Inventory I ON I.K_Code = K.K_Code "
                       "JOIN Cash C ON C.Defult_A_Code = I.A_Code WHERE K.Active = 1 AND "
                       "K.Point_Flag = 0 AND K.Serial_Flag = 0 AND K.Exp_Flag = 0 AND "
                       "K.Model_Flag = 0 AND K.Barcode IS NOT NULL AND K.K_PrRe >= ? AND (? IS "
                       "NULL OR I.Mojodi > ?) ORDER BY K.K_Code LIMIT ?"),
        {priceAtLeast, stockAbove ? QVariant(*stockAbove) : QVariant(),
         stockAbove ? QVariant(*stockAbove) : QVariant(), count});
}

// Removes the goods' own prices, so that a scan of it adds the line without the price picker.
inline void DropOwnPrices(const QString& yearFile, const QString& barcode)
{
    SqliteRows(yearFile,
               QStringLiteral("DELETE FROM KalaPrices WHERE K_Code IN (SELECT K_Code FROM KalaId "
                              "WHERE Barcode = ?)"),
               {barcode});
}

// Makes the demo company under `data` with tavrik-admin; the company-year database file, empty
// when none was made.
// The tests of one ctest run copy one demo, made on the day they run (its shifts are the day's),
// rather than each running the demo again; a test run without ctest makes its own.
inline QString MakeDemo(const QString& adminPath, const QString& data,
                        const QProcessEnvironment& env)
{
    const auto made = [](const QString& folder) {
        return !QDir(folder).entryList({QStringLiteral("Tavrik_*.db")}).isEmpty();
    };
    const QString shared = sharedTemplate(
        QStringLiteral("demo-") + QDate::currentDate().toString(Qt::ISODate),
        [&](const QString& folder) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(adminPath, {QStringLiteral("demo"), QStringLiteral("--data"), folder});
            const bool done = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
                              p.exitCode() == 0;
            if (!done) {
                p.kill();
                p.waitForFinished();
            }
            return done && made(folder);
        });
    if (!shared.isEmpty()) {
        QDir().mkpath(data);
        for (const QString& f : QDir(shared).entryList(QDir::Files))
            QFile::copy(QDir(shared).filePath(f), QDir(data).filePath(f));
    } else {
        run(adminPath, {QStringLiteral("demo"), QStringLiteral("--data"), data}, env, 120000);
    }
    QString yearFile;
    for (const QString& f : QDir(data).entryList({QStringLiteral("Tavrik_*.db")}))
        yearFile = QDir(data).filePath(f);
    return yearFile;
}

// xdotool on the display of `env`.
struct XKeys
{
    QProcessEnvironment env;
    int pauseAfterKeyMs = 0;

    void key(const char* k) const
    {
        run(tool("xdotool"), {QStringLiteral("key"), QString::fromLatin1(k)}, env);
        if (pauseAfterKeyMs > 0)
            QThread::msleep(pauseAfterKeyMs);
    }
    void type(const QString& t) const
    {
        run(tool("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), t}, env);
    }
    void focus(const QString& windowId) const
    {
        run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId},
            env);
    }
    // The newest visible window of the process (a dialog just opened).
    QString newestWindow(qint64 pid) const
    {
        const QStringList wins = run(tool("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--pid"), QString::number(pid)},
                                     env)
                                     .split(u'\n', Qt::SkipEmptyParts);
        qulonglong newest = 0;
        for (const QString& id : wins)
            newest = std::max(newest, id.trimmed().toULongLong());
        return QString::number(newest);
    }
    void focusNewest(qint64 pid) const { focus(newestWindow(pid)); }
};

// The screen at each step, in a folder that stays when the test failed.
class Shots
{
public:
    explicit Shots(const QProcessEnvironment& env) : m_env(env) { m_dir.setAutoRemove(true); }
    ~Shots()
    {
        if (::testing::Test::HasFailure())
            take(QStringLiteral("at-failure"));
        const bool keep =
            ::testing::Test::HasFailure() || qEnvironmentVariableIntValue("TAVRIK_KEEP_SHOTS") == 1;
        m_dir.setAutoRemove(!keep);
        if (keep)
            std::cerr << "screenshots kept in " << m_dir.path().toStdString() << "\n";
    }
    void take(const QString& name)
    {
        run(tool("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
             m_dir.filePath(QStringLiteral("%1-%2.png").arg(++m_n, 2, 10, QChar(u'0')).arg(name))},
            m_env);
    }

private:
    QProcessEnvironment m_env;
    QTemporaryDir m_dir;
    int m_n = 0;
};

// The newest window of the process once it is newer than `than`; empty after the wait.
inline QString newerWindow(const XKeys& keys, qint64 pid, const QString& than,
                           int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QString w = keys.newestWindow(pid);
        if (w.toULongLong() > than.toULongLong())
            return w;
        QThread::msleep(200);
    }
    return {};
}

// The receipt PDF of invoice `rNu` in the test queue's output folder, which other tests and
// earlier runs share: a file that was not there before, or one written since `since` (cups-pdf
// names a file by its job's title and number, and another server's job may have had both);
// empty after the wait.
inline QString NewReceiptPdf(const QString& pdfDir, const QString& rNu, const QStringList& before,
                             const QDateTime& since, int timeoutMs = 60000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        for (const QFileInfo& f :
             QDir(pdfDir).entryInfoList({QStringLiteral("*Retail_%1*.pdf").arg(rNu)}, QDir::Files))
            if (!before.contains(f.fileName()) || f.lastModified() >= since)
                return f.absoluteFilePath();
        QThread::msleep(200);
    }
    return {};
}

// The text of a PDF, its presentation forms folded back to the letters typed.
inline QString pdfText(const QString& pdf, const QProcessEnvironment& env)
{
    return run(tool("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, env)
        .normalized(QString::NormalizationForm_KC);
}

// From the report preview `preview` of process `pid`: Ctrl+P, and Enter on the print dialog's
// last printer (the tests' PDF file printer, which writes the report's name .pdf in the home);
// `beforeEnter` runs with the dialog shown. False when no print dialog came.
inline bool PrintFromPreview(const XKeys& keys, qint64 pid, const QString& preview,
                             const std::function<void()>& beforeEnter = {})
{
    keys.focus(preview);
    keys.key("ctrl+p");
    const QString dialog = newerWindow(keys, pid, preview);
    if (dialog.isEmpty())
        return false;
    QThread::msleep(800);
    keys.focus(dialog);
    keys.key("End");
    QThread::msleep(500);
    if (beforeEnter)
        beforeEnter();
    keys.key("Return");
    return true;
}

// Whether the file is there within the time.
inline bool WaitForFile(const QString& path, int timeoutMs = 30000)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(path) && waited.elapsed() < timeoutMs)
        QThread::msleep(300);
    return QFileInfo::exists(path);
}

// The text of a PDF still being written, read again until it holds `expected` (at most ten
// seconds).
inline QString PdfTextHolding(const QString& pdf, const QString& expected,
                              const QProcessEnvironment& env)
{
    QString text;
    for (int i = 0; i < 50 && !text.contains(expected); ++i) {
        QThread::msleep(200);
        text = pdfText(pdf, env);
    }
    return text;
}

// Whether the focus goes to `control` ("window/control", as tavrik.focus writes it) within the
// time.
inline bool FocusOn(ProgramOutput& out, const QString& control, int timeoutMs = 20000)
{
    return out
        .waitForMatch(QStringLiteral("focus: %1\\n").arg(QRegularExpression::escape(control)),
                      timeoutMs)
        .hasMatch();
}

// Presses `key` until the focus goes to `control`, at most `presses` times.
inline bool PressUntil(const XKeys& keys, ProgramOutput& out, const char* key,
                       const QString& control, int presses = 40)
{
    for (int i = 0; i < presses; ++i) {
        keys.key(key);
        if (FocusOn(out, control, 1200))
            return true;
    }
    return false;
}

inline bool TabTo(const XKeys& keys, ProgramOutput& out, const QString& control, int presses = 40)
{
    return PressUntil(keys, out, "Tab", control, presses);
}

// A visible window whose title holds the text; empty when none shows within the time.
inline QString VisibleWindow(const QString& title, const QProcessEnvironment& env,
                             int timeoutMs = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QString ids = run(tool("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), title},
                                env);
        if (!ids.trimmed().isEmpty())
            return ids.trimmed().split(u'\n').last();
        QThread::msleep(150);
    }
    return {};
}

// A message box titled `title`: given the keyboard and answered with `key`, then the keyboard
// goes back to the window `back` when one is named. False when no such box shows.
inline bool AnswerBox(const XKeys& keys, const char* title, const char* key,
                      const QString& back = {})
{
    const QString box = VisibleWindow(QString::fromUtf8(title), keys.env);
    if (box.isEmpty())
        return false;
    QThread::msleep(200);
    keys.focus(box);
    keys.key(key);
    QThread::msleep(300);
    if (!back.isEmpty())
        keys.focus(back);
    return true;
}

// What the program is doing when an awaited window did not come: whether it still runs, the
// names of its windows (a message box in place of the login, say), the end of its error log and
// a picture of the screen, with what it wrote.
inline QString ProgramStateReport(const XKeys& keys, ProgramOutput& out)
{
    QString r;
    const QString written = out.drain();
    QProcess& p = out.process();
    if (p.state() == QProcess::NotRunning)
        r += QStringLiteral("the program has ended (exit code %1, %2)\n")
                 .arg(p.exitCode())
                 .arg(p.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal exit")
                                                             : QStringLiteral("crashed"));
    else {
        r += QStringLiteral("the program still runs (pid %1); its windows:\n").arg(p.processId());
        const QStringList wins =
            run(tool("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(p.processId())},
                keys.env)
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& w : wins)
            r += QStringLiteral("  %1 \"%2\"\n")
                     .arg(w, run(tool("xdotool"), {QStringLiteral("getwindowname"), w}, keys.env));
    }
    QString display;
    if (DisplayAnswers(keys.env.value(QStringLiteral("DISPLAY")), &display))
        r += QStringLiteral("the display answers\n");
    else
        r += display + u'\n';
    const QString log =
        keys.env.value(QStringLiteral("XDG_STATE_HOME")) + QStringLiteral("/tavrik/tavrik.log");
    QFile f(log);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray all = f.readAll();
        r += QStringLiteral("the end of its error log:\n") + QString::fromUtf8(all.right(4000)) +
             u'\n';
    }
    const QString shot = QDir::temp().filePath(
        QStringLiteral("tavrik-failed-start-%1.png").arg(QCoreApplication::applicationPid()));
    run(tool("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot}, keys.env);
    if (QFile::exists(shot))
        r += QStringLiteral("the screen: ") + shot + u'\n';
    return r + QStringLiteral("what it wrote:\n") + written;
}

// The login window once it shows; empty, with `why` saying what the program is doing, when it
// does not within the time (three minutes: a loaded machine starting a sanitised build).
// What Qt writes when the program cannot open its display.
inline const QString kNoDisplay = QStringLiteral("could not connect to display");

// Runs `attempt` (true when the program's window came). Now and then, on a loaded machine, a
// program cannot open a display that answers xdotool: then `restart` starts it once more and
// `attempt` runs again. Answers the first start's output when there was a second, else nothing.
inline QString OnceMoreWithoutDisplay(ProgramOutput& out, const std::function<bool()>& attempt,
                                      const std::function<void()>& restart)
{
    if (attempt() || !out.all().contains(kNoDisplay))
        return {};
    const QString first = out.all();
    restart();
    out.reset();
    attempt();
    return first;
}

// The login window's id; empty, with `why`, when it did not come within three minutes or the
// program ended or could not open its display first.
inline QString WaitForLoginWindow(const XKeys& keys, ProgramOutput& out, QString* why)
{
    QElapsedTimer t;
    t.start();
    QString login;
    while (t.elapsed() < 180000) {
        login = run(tool("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--name"),
                     QStringLiteral("ورود اطلاعات کاربر")},
                    keys.env)
                    .section(u'\n', 0, 0);
        if (!login.isEmpty() || out.process().state() == QProcess::NotRunning ||
            out.drain().contains(kNoDisplay))
            break;
    }
    if (login.isEmpty() && why)
        *why = QStringLiteral("no login window\n") + ProgramStateReport(keys, out);
    return login;
}

// The login window of `running`, which is started once more when it could not open its display
// (as DemoProgram does); empty, with `why`, when it did not come.
inline QString LoginWindowOf(RunningProgram& running, ProgramOutput& out, const XKeys& keys,
                             QString* why)
{
    QString login;
    const QString first = OnceMoreWithoutDisplay(
        out,
        [&] {
            login = WaitForLoginWindow(keys, out, why);
            return !login.isEmpty();
        },
        [&] { running.restart(); });
    if (!first.isEmpty() && login.isEmpty() && why)
        *why = QStringLiteral("first start:\n") + first + QStringLiteral("\nagain:\n") + *why;
    return login;
}

// Waits for the login window, logs in as the demo cashier and focuses the main window. Empty on
// success, else what went wrong and the program's output.
inline QString LogInAsDemo(const XKeys& keys, ProgramOutput& out, QString* mainWindow = nullptr)
{
    QString why;
    const QString login = WaitForLoginWindow(keys, out, &why);
    if (login.isEmpty())
        return why;
    keys.focus(login);
    for (int i = 0; i < 2; ++i) {
        keys.type(QStringLiteral("demo"));
        keys.key("Return");
    }
    if (!out.waitForMatch(QStringLiteral("status bar:"), 30000).hasMatch())
        return QStringLiteral("the demo cashier was not logged in\n") + out.all();
    const QString main = waitForWindow(QStringLiteral("4.0.4.6"), keys.env, 10000);
    if (main.isEmpty())
        return QStringLiteral("no main window\n") + out.all();
    keys.focus(main);
    if (mainWindow)
        *mainWindow = main;
    return {};
}

#ifdef TAVRIK_ADMIN_PATH
// A temporary folder with the demo company made in it, and the program's environment on
// `display` with the logging rules `logRules`.
struct DemoFolder
{
    QTemporaryDir dir;
    QProcessEnvironment env;
    QString yearFile; // the company-year database file; empty when no demo was made

    DemoFolder(const QString& display, const QString& logRules)
        : env(programEnvironment(dir.path(), display, logRules)),
          yearFile(MakeDemo(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
                            dir.filePath(QStringLiteral("data")), env))
    {
    }

    // Runs tavrik-admin on this demo as the README's commands do; what it printed on either
    // output, and whether it answered 0.
    bool admin(const QStringList& args, QString* said = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
                QStringList(args) << QStringLiteral("--data")
                                  << dir.filePath(QStringLiteral("data")));
        const bool done = p.waitForFinished(60000);
        if (said)
            *said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};
#endif

// The program started on `env` with the demo cashier logged in and the main window focused;
// `failed` says what went wrong, empty when all went well.
struct DemoProgram
{
    RunningProgram running;
    ProgramOutput out;
    XKeys keys;
    QString mainWindow;
    QString failed;

    explicit DemoProgram(const QProcessEnvironment& env, int pauseAfterKeyMs = 0)
        : running(env), out(running.process), keys{env, pauseAfterKeyMs}
    {
        // Both outputs stay in a failure's text when the program was started twice.
        const QString first = OnceMoreWithoutDisplay(
            out,
            [&] {
                failed = start();
                return failed.isEmpty();
            },
            [&] { running.restart(); });
        if (!first.isEmpty() && !failed.isEmpty())
            failed =
                QStringLiteral("first start:\n") + first + QStringLiteral("\nagain:\n") + failed;
    }

private:
    QString start()
    {
        return running.process.waitForStarted(10000)
                   ? LogInAsDemo(keys, out, &mainWindow)
                   : QStringLiteral("the program did not start: ") + running.process.errorString();
    }
};

// From the warehouses list (FAnbarId, its grid holding the keyboard): F2, the name and Ctrl+S
// (no keeper, none of the goods for now); then Ctrl+F2, a section (F2) and a shelf in it
// (Ctrl+F2), each confirmed by Enter, ending on the sections' tree. The new warehouse's code;
// empty when a step did not come.
inline QString NewWarehouseWithShelf(const XKeys& keys, ProgramOutput& out, Shots& shots,
                                     const QString& name, const QString& section,
                                     const QString& shelf)
{
    keys.key("F2");
    if (!FocusOn(out, QStringLiteral("FAnbarId_NE/Edit1")))
        return {};
    keys.type(name);
    shots.take(QStringLiteral("new-warehouse"));
    keys.key("ctrl+s");
    if (!AnswerBox(keys, "اخطار", "Escape") || !AnswerBox(keys, "تاييد", "Escape"))
        return {};
    const auto created = out.waitForMatch(QStringLiteral("created (\\d+) answer 1"), 20000);
    if (!created.hasMatch() || !FocusOn(out, QStringLiteral("FAnbarId/cxGrid1")))
        return {};
    keys.key("ctrl+F2");
    if (!FocusOn(out, QStringLiteral("F_AnbarPart/cxTreeList1")))
        return {};
    keys.key("F2");
    if (!FocusOn(out, QStringLiteral("F_AnbarPart_NE/EdSection")))
        return {};
    keys.type(section);
    keys.key("Return");
    if (!AnswerBox(keys, "اطلاع", "Return"))
        return {};
    // The new section is current: the shelf's dialog starts at the shelf's name.
    keys.key("ctrl+F2");
    if (!FocusOn(out, QStringLiteral("F_AnbarPart_NE/EdPart")))
        return {};
    keys.type(shelf);
    shots.take(QStringLiteral("new-shelf"));
    keys.key("Return");
    if (!AnswerBox(keys, "اطلاع", "Return") ||
        !FocusOn(out, QStringLiteral("F_AnbarPart/cxTreeList1")))
        return {};
    shots.take(QStringLiteral("sections"));
    return created.captured(1);
}

// In the account-party picker, which opens in its name box: Down to the code box, the code,
// Enter to the list and Enter takes the row.
inline void PickPartyByCode(const XKeys& keys, const QString& code)
{
    keys.key("Down");
    keys.type(code);
    QThread::msleep(500);
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
}

// In an open sale window: F1, the account-party picker, the person's code and Enter make the person
// the invoice's customer; the keyboard goes back to the sale window. False when the picker or
// the customer did not come.
inline bool ChooseCounterCustomer(const XKeys& keys, ProgramOutput& out, qint64 pid,
                                  const QString& mainWindow, const QString& code)
{
    keys.key("F1");
    if (!out.waitFor(QStringLiteral("open TFSelectTarafHesab"), 20000))
        return false;
    QThread::msleep(800);
    keys.focusNewest(pid);
    PickPartyByCode(keys, code);
    if (!out.waitFor(QStringLiteral("customer %1 kind 0").arg(code), 20000))
        return false;
    QThread::msleep(500);
    keys.focus(mainWindow);
    QThread::msleep(300);
    return true;
}

// The newest window of the program (a message or a question) answered with a key.
inline void AnswerNewest(const XKeys& keys, qint64 pid, const char* key)
{
    QThread::msleep(700);
    keys.focusNewest(pid);
    keys.key(key);
    QThread::msleep(400);
}

// From the main window: the goods list (Ctrl+K) narrowed by a word of the goods' name to that
// goods, Ctrl+1 its opening stock; when its opening stock list comes (it has warehouse rows),
// F2 there. The entry's window is then open. *viaList says whether the list came. False when a
// step did not come.
inline bool OpenOpeningStockEntry(const XKeys& keys, ProgramOutput& out, qint64 pid,
                                  const QString& word, const QString& code, bool* viaList)
{
    keys.key("ctrl+k");
    if (!out.waitForMatch(QStringLiteral("goods list opened rows (\\d+)"), 30000).hasMatch() ||
        !FocusOn(out, QStringLiteral("MainForm/EdName")))
        return false;
    keys.type(word);
    if (!out.waitFor(QStringLiteral("name search %1 rows 1 first %2").arg(word, code), 20000))
        return false;
    keys.key("ctrl+1");
    const auto opens = out.waitForMatch(
        QStringLiteral("opening stock of %1 opens (\\d)").arg(QRegularExpression::escape(code)),
        20000);
    if (!opens.hasMatch())
        return false;
    *viaList = opens.captured(1) == QStringLiteral("2");
    if (*viaList) {
        QThread::msleep(600);
        keys.focusNewest(pid);
        keys.key("F2");
    }
    return true;
}

// The seven prices of a goods as the goods editor takes them: purchase, wholesale, retail and
// consumer on its first page, the third, fourth and fifth sale prices on its fifth.
using GoodsPrices = std::array<const char*, 7>;

// From the main window: the goods list (Ctrl+K), F2 the goods editor, the keyboard on its
// group box. The editor's window; empty when a step did not come.
inline QString OpenNewGoodsEditor(const XKeys& keys, ProgramOutput& out,
                                  const QProcessEnvironment& env)
{
    keys.key("ctrl+k");
    if (!out.waitForMatch(QStringLiteral("goods list opened rows"), 30000).hasMatch())
        return {};
    QThread::msleep(500);
    keys.key("F2");
    const QString entry = waitForWindow(QStringLiteral("ايجاد و اصلاح کالا"), env, 20000);
    if (entry.isEmpty())
        return {};
    QThread::msleep(800);
    keys.focus(entry);
    return FocusOn(out, QStringLiteral("FKala_NE/LookupGroup"), 10000) ? entry : QString();
}

// In the goods editor on its group box: the first group and its section, the proposed code,
// the demo's one maker, `name`, the first unit; back to the barcode box, where F2 generates
// the barcode from the maker's code; Enter on to the prices, the first page's four typed with
// Enter, Ctrl+5 and the other three (the keyboard stays on the fifth). Screenshots of the
// barcode and of both price pages. The box the keyboard did not reach; empty when all came.
inline QString FillNewGoods(const XKeys& keys, ProgramOutput& out, Shots& shots,
                            const QString& name, const GoodsPrices& prices)
{
    const auto on = [&](const char* control) {
        return FocusOn(out, QStringLiteral("FKala_NE/") + QString::fromLatin1(control), 10000);
    };
    keys.key("Down");
    keys.key("Return");
    if (!on("LookupItem"))
        return QStringLiteral("LookupItem");
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    if (!on("LookupSazandeh"))
        return QStringLiteral("LookupSazandeh");
    keys.key("Return");
    if (!on("cxKalaName"))
        return QStringLiteral("cxKalaName");
    keys.type(name);
    keys.key("Return");
    if (!on("LookupUnit1"))
        return QStringLiteral("LookupUnit1");
    keys.key("Down");
    keys.key("Return");
    if (!on("CxKalaCodeUser"))
        return QStringLiteral("CxKalaCodeUser");
    keys.key("shift+Tab");
    if (!on("Btn_Barcode"))
        return QStringLiteral("Btn_Barcode");
    keys.key("shift+Tab");
    if (!on("cxBarCode"))
        return QStringLiteral("cxBarCode");
    keys.key("F2");
    QThread::msleep(500);
    shots.take(QStringLiteral("barcode"));
    keys.key("Return");
    if (!on("CxKalaCodeUser"))
        return QStringLiteral("CxKalaCodeUser after the barcode");
    keys.key("Return");
    const char* const boxes[] = {"K_PriceKh",  "K_PriceFo",  "K_PriceRetail", "K_PriceFo2",
                                 "K_PriceFo3", "K_PriceFo4", "K_PriceFo5"};
    for (size_t i = 0; i < prices.size(); ++i) {
        if (i == 4) {
            QThread::msleep(300);
            shots.take(QStringLiteral("prices-1"));
            keys.key("ctrl+5");
        }
        if (!on(boxes[i]))
            return QString::fromLatin1(boxes[i]);
        keys.type(QString::fromLatin1(prices[i]));
        if (i + 1 < prices.size() && i != 3)
            keys.key("Return");
    }
    QThread::msleep(300);
    shots.take(QStringLiteral("prices-5"));
    return {};
}

} // namespace tavrik::test::x
