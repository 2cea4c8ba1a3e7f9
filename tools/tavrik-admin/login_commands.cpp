/*
 * Sets up who may sell where and when: stations, cashiers and their groups, schedules, shifts and
 * back-office rights. runLoginCommand finds the company-year database, checks text widths, then
 * lets run carry out the one command inside a transaction. Args sits between the parser and the
 * commands and turns options into trimmed texts, numbers and dates. Each refusal found here is
 * thrown as SetupError and becomes a message and exit code 1 in runLoginCommand. The report is
 * held back in a string until the commit, so a failed command does not claim success.
 */
#include "tools/tavrik-admin/login_commands.h"

#include "app/AccessGrant.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/login_setup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tools/tavrik-admin/input_checks.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>
#include <cstdio>
#include <optional>
#include <termios.h>
#include <unistd.h>

namespace tavrik::admin {

using database::SetupError;
using db::Connection;
using db::Query;
using db::textOrNull;
using db::Value;

namespace {

// One command-line option as addLoginOptions registers it. The value text is the placeholder shown
// in the help, and its being null or not also decides whether the option takes a value at all.
struct Opt
{
    const char* name;
    const char* help;
    const char* value; // nullptr: a switch
};

// The commands share these options, so one name can serve several of them: code is a station for
// add-station and a cashier for add-cashier. Which ones are required is decided where Args reads
// them, not here.
const Opt kOptions[] = {
    {"year", "company-year database to work on (default: the active one)", "name"},
    {"code", "code of the station or cashier", "code"},
    {"name", "name of the station, cashier, group or schedule", "text"},
    {"family", "family name of the cashier", "text"},
    {"warehouse", "default warehouse code of a station", "code"},
    {"person", "default person (customer) code of a station", "code"},
    {"printer1", "name of the station's first printer", "printer"},
    {"printer1-copies", "copies the first printer prints", "n"},
    {"printer1-template",
     "report template file of the first printer (default: the shipped receipt, Factor_Retail.fr3)",
     "file"},
    {"printer2", "name of the station's second printer", "printer"},
    {"printer2-copies", "copies the second printer prints", "n"},
    {"printer2-template", "report template file of the second printer (default: Factor_Retail.fr3)",
     "file"},
    {"scale-port", "port of the station's scale", "port"},
    {"drawer-port", "port of the station's cash drawer", "port"},
    {"display-port", "port of the station's customer display", "port"},
    {"id", "number of a cashier group", "n"},
    {"capability", "capability text of a cashier group, 20 characters 0 or 1", "text"},
    {"accessibility", "accessibility text of a cashier group, 2 characters 0 or 1", "text"},
    {"login-name", "user name the cashier types", "name"},
    {"group", "cashier group number of a cashier", "n"},
    {"account", "the cashier's own account code", "code"},
    {"shortage-account", "the cashier's account of shortages and overages", "code"},
    {"from", "first day of a schedule: yyyy-mm-dd, solar yyyy/mm/dd or today", "date"},
    {"to", "last day of a schedule, also year-end: the fiscal year's last day", "date"},
    {"shift", "a shift of each day of a schedule, hh:mm:ss-hh:mm:ss (repeatable)", "range"},
    {"work", "CASHIER@STATION working every shift of a schedule (repeatable)", "who"},
    {"shift-row", "shift row of a schedule (as add-schedule printed it)", "id"},
    {"date", "day of a shift: yyyy-mm-dd, solar yyyy/mm/dd or today", "date"},
    {"station", "code of the station a cashier joins a shift at", "code"},
    {"right",
     "a back-office right of a cashier group, NAME or NAME=MEMBER,... (repeatable), e.g. "
     "F_Anbar=TI_Create,TI_View",
     "right"},
    {"set", "a named set of rights of a cashier group (repeatable): back-office-manager", "name"},
    {"list", "grant-rights: list every right with its members and what it opens", nullptr},
};

// The texts each command stores, with their columns: a longer text is refused, naming the
// option, before anything is written.
struct Width
{
    const char* command;
    const char* option;
    const char* table;
    const char* column;
};
// A new text option of a command needs a row here to be refused by name. TextColumnWidth answers
// nothing for a column it cannot find, and checkWidths then skips it, so a misspelt table or
// column quietly turns its check off.
const Width kWidths[] = {
    {"add-station", "code", "Cash", "Ch_Code"},
    {"add-station", "name", "Cash", "Ch_Name"},
    {"add-station", "station-host", "Cash", "Ch_PcName"},
    {"add-station", "warehouse", "Cash", "Defult_A_Code"},
    {"add-station", "person", "Cash", "Defult_G_Code"},
    {"add-station", "printer1", "Cash", "P1_Name"},
    {"add-station", "printer1-template", "Cash", "P1_FileName"},
    {"add-station", "printer2", "Cash", "P2_Name"},
    {"add-station", "printer2-template", "Cash", "P2_FileName"},
    {"add-station", "display-port", "Cash", "Display_Port"},
    {"add-station", "drawer-port", "Cash", "MoneyBox_Port"},
    {"add-station", "scale-port", "Cash", "Balance_Port"},
    {"add-cashier-group", "name", "CashierGroup", "ChrG_Name"},
    {"add-cashier-group", "capability", "CashierGroup", "ChrG_Capability"},
    {"add-cashier-group", "accessibility", "CashierGroup", "ChrG_Accessibility"},
    {"add-cashier", "code", "Cashier", "Chr_Code"},
    {"add-cashier", "name", "Cashier", "Chr_Name"},
    {"add-cashier", "family", "Cashier", "Chr_Famil"},
    {"add-cashier", "login-name", "Cashier", "Chr_UserName"},
    {"add-schedule", "name", "H_Pos_Schedule", "PS_Name"},
};

// Compares each option given for this command with the width the database itself declares, so no
// lengths are repeated in the code. It needs an open connection and throws at the first text that
// is too long. A column without a declared width accepts any length here.
void checkWidths(const QString& command, const QCommandLineParser& p, Connection& year)
{
    for (const Width& w : kWidths) {
        const QString option = QString::fromLatin1(w.option);
        // Changing a station stores the same columns as adding one.
        const QString as = command == u"edit-station" ? QStringLiteral("add-station") : command;
        if (as != QLatin1String(w.command) || !p.isSet(option))
            continue;
        const auto width =
            TextColumnWidth(year, QString::fromLatin1(w.table), QString::fromLatin1(w.column));
        // Measured after trimming, the way editStation stores these texts, so blanks around a
        // value do not count against the column.
        const QString v = p.value(option).trimmed();
        if (width && v.size() > *width)
            throw SetupError(
                QStringLiteral("--%1 is longer than its column (%2 characters at most)")
                    .arg(option)
                    .arg(*width));
    }
}

// isLoginCommand answers from this list, while run has a branch for each name. A name added here
// without a branch there would do nothing and still end with exit code 0.
const QStringList kCommands = {QStringLiteral("add-station"),       QStringLiteral("edit-station"),
                               QStringLiteral("add-cashier-group"), QStringLiteral("add-cashier"),
                               QStringLiteral("add-schedule"),      QStringLiteral("open-shift"),
                               QStringLiteral("join-shift"),        QStringLiteral("reset-cashier"),
                               QStringLiteral("grant-rights")};

// The receipt template the program ships; a printer set without a template prints nothing.
const QString kReceiptTemplate = QStringLiteral("Factor_Retail.fr3");

// Reads options for the commands and throws SetupError naming the option when a value cannot be
// used. It keeps only a reference to the parser, so the parser must outlive it. Option names are
// given without the dashes and are passed as Latin-1.
class Args
{
public:
    explicit Args(const QCommandLineParser& p) : m_p(p) {}
    // The last day of the fiscal year worked on, which "year-end" names.
    QDate yearEnd;
    // Gives the text untrimmed, and an empty string when the option is absent; use isSet to tell
    // absent from empty. Of a repeated option this returns the last value, and values returns them
    // all.
    QString value(const char* name) const { return m_p.value(QString::fromLatin1(name)); }
    QStringList values(const char* name) const { return m_p.values(QString::fromLatin1(name)); }
    bool isSet(const char* name) const { return m_p.isSet(QString::fromLatin1(name)); }
    // A missing option and one holding only blanks are refused alike.
    QString required(const char* name) const
    {
        const QString v = value(name).trimmed();
        if (v.isEmpty())
            throw SetupError(QStringLiteral("--%1 is needed").arg(QString::fromLatin1(name)));
        return v;
    }
    // The fallback stands in only for an absent option. An option given with an empty or
    // non-numeric text is an error, so a typing slip does not silently become the default.
    int number(const char* name, int fallback) const
    {
        if (!isSet(name))
            return fallback;
        bool ok = false;
        const int n = value(name).toInt(&ok);
        if (!ok)
            throw SetupError(QStringLiteral("--%1 takes a number").arg(QString::fromLatin1(name)));
        return n;
    }
    // With defaultToday a missing or blank option means today; without it the empty text reaches
    // ParseAdminDate and is refused as no date. The word year-end works only once runLoginCommand
    // has filled yearEnd; for a year without a known last day it is refused like any other text
    // that is no date.
    QDate date(const char* name, bool defaultToday) const
    {
        const QString t = value(name).trimmed();
        if (t.isEmpty() && defaultToday)
            return Clock::today();
        if (t == u"year-end" && yearEnd.isValid())
            return yearEnd;
        const auto d = ParseAdminDate(t);
        if (!d)
            throw SetupError(
                QStringLiteral("--%1 \"%2\" is not a date (yyyy-mm-dd, solar yyyy/mm/dd, today or "
                               "year-end)")
                    .arg(QString::fromLatin1(name), t));
        return *d;
    }

private:
    const QCommandLineParser& m_p;
};

// Picks the database in the same way for every login command: a given --year wins and is checked
// as a plain name, otherwise the master database is asked for the active year of the active
// company. Only the name is settled here; runLoginCommand checks that the database exists.
QString activeYearDb(database::Installer& installer, const Args& a)
{
    if (a.isSet("year")) {
        const QString y = a.required("year");
        if (!IsPlainDatabaseName(y))
            throw SetupError(QStringLiteral("--year \"%1\" is not a database name (letters, "
                                            "digits and _)")
                                 .arg(y));
        return y;
    }
    Connection master(installer.settingsFor(database::kMasterDb, database::Area::Master));
    master.open();
    Query q(master,
            QStringLiteral("SELECT y.Year_DbNAme FROM Active_Co c JOIN Active_Year a ON a.Co_Id = "
                           "c.Co_Id JOIN Years y ON y.Co_Id = a.Co_Id AND y.Year_Id = a.A_Year"));
    if (!q.first())
        throw SetupError(QStringLiteral("no active company and fiscal year; give --year"));
    return q.at(0).toString();
}

// The password from TAVRIK_CASHIER_PASSWORD, else typed at a prompt without echo (or read as
// one line from a pipe). Never from the command line.
QString readPassword(QTextStream& err)
{
    // Decodes strictly, so a password in another encoding is refused instead of being stored with
    // replacement characters the cashier could never type. The conversion to QString does the
    // decoding, so hasError has to be asked after it.
    const auto decode = [](const QByteArray& bytes) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            throw SetupError(QStringLiteral("the password is not valid UTF-8"));
        return text;
    };
    // A variable that is set wins even when it is empty, and then nothing is asked. Its text is
    // taken whole; line ends are cut only from a typed or piped line.
    if (qEnvironmentVariableIsSet("TAVRIK_CASHIER_PASSWORD"))
        return decode(qgetenv("TAVRIK_CASHIER_PASSWORD"));
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    // Echo is turned off only for a terminal; a pipe has no such settings and needs no prompt. The
    // prompt goes to err and is flushed at once, because the user has to see it before readLine
    // waits. TCSAFLUSH also drops keys typed before the prompt.
    if (tty) {
        err << "Password: " << Qt::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    QFile in;
    (void)in.open(stdin, QIODevice::ReadOnly);
    const QByteArray line = in.readLine();
    // The old settings come back before decode runs, since decode can throw and would leave the
    // terminal without echo. The line end is written because the user's Enter was not shown
    // either.
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << Qt::endl;
    }
    QString pw = decode(line);
    // readLine keeps the line end, which is no part of the password. The loop also removes the
    // pair \r\n; blanks are kept.
    while (pw.endsWith(u'\n') || pw.endsWith(u'\r'))
        pw.chop(1);
    return pw;
}

// Builds one printer of a new station from its three options: for n = 2 these are printer2,
// printer2-copies and printer2-template. The printer is active exactly when it has a name, and
// copies default to 1. The option names stay in local variables because constData points into
// them.
database::CashPrinter printer(const Args& a, int n)
{
    const QByteArray base = QByteArray("printer") + QByteArray::number(n);
    const QByteArray copies = base + QByteArray("-copies");
    const QByteArray file = base + QByteArray("-template");
    database::CashPrinter p;
    p.name = a.value(base.constData()).trimmed();
    p.active = !p.name.isEmpty();
    p.copies = a.number(copies.constData(), 1);
    p.templateFile = a.value(file.constData()).trimmed();
    if (p.active && p.templateFile.isEmpty())
        p.templateFile = kReceiptTemplate;
    return p;
}

// The statement must hold the placeholder :V, which takes the value; only whether a row comes back
// matters, not what is in it.
bool rowExists(Connection& c, const QString& sql, const Value& v)
{
    Query q(c, sql);
    q.bind(QStringLiteral("V"), v);
    return q.first();
}

// edit-station: the options given change the station, the others keep what it has. An empty
// printer name or port switches that device off.
void editStation(Connection& year, const Args& a)
{
    const QString code = a.required("code");
    Query cur(year, QStringLiteral("SELECT * FROM Cash WHERE Ch_Code = :C"));
    // The whole row is read because the printer part below fills options that were not given from
    // what is stored.
    if (!cur.bind(QStringLiteral("C"), code).first())
        throw SetupError(QStringLiteral("there is no station %1").arg(code));
    const qint64 id = cur[u"Ch_Id"].toInt64();
    struct Column
    {
        const char* option;
        const char* column;
    };
    // Collects the changes first and writes them in one UPDATE at the end, so a refusal anywhere
    // on the way leaves the station as it was. An option that was not given adds nothing, and its
    // column is not touched.
    QList<std::pair<QString, Value>> set; // column, value
    const auto text = [&](const char* option, const char* column) {
        if (a.isSet(option))
            set.push_back({QString::fromLatin1(column), textOrNull(a.value(option).trimmed())});
    };
    text("name", "Ch_Name");
    if (a.isSet("station-host")) {
        const QString host = a.required("station-host");
        // Two stations may not share a host, whatever the letter case: PC1 and pc1 count as the
        // same. The station's own row is left out, so giving it the host it already has is no
        // conflict.
        Query other(year, QStringLiteral("SELECT Ch_Code FROM Cash WHERE UPPER(Ch_PcName) = "
                                         "UPPER(:H) AND Ch_Id <> :Id"));
        other.bind(QStringLiteral("H"), host).bind(QStringLiteral("Id"), qlonglong(id));
        if (other.first())
            throw SetupError(QStringLiteral("a station is bound to the host %1 already").arg(host));
        set.push_back({QStringLiteral("Ch_PcName"), Value(host)});
    }
    if (a.isSet("warehouse")) {
        const QString w = a.value("warehouse").trimmed();
        // Only a code that is not empty is looked up. An empty one passes, which lets a station
        // give up its default warehouse; the person below follows the same rule.
        if (!w.isEmpty() &&
            !rowExists(year, QStringLiteral("SELECT A_Code FROM AnbarId WHERE A_Code = :V"), w))
            throw SetupError(QStringLiteral("the warehouse %1 does not exist").arg(w));
        set.push_back({QStringLiteral("Defult_A_Code"), textOrNull(w.trimmed())});
    }
    if (a.isSet("person")) {
        const QString g = a.value("person").trimmed();
        if (!g.isEmpty() &&
            !rowExists(year, QStringLiteral("SELECT Guy_Code FROM Guys WHERE Guy_Code = :V"), g))
            throw SetupError(QStringLiteral("the person %1 does not exist").arg(g));
        set.push_back({QStringLiteral("Defult_G_Code"), textOrNull(g.trimmed())});
    }
    // A printer is written as a group of four columns as soon as one of its three options is
    // given, because the active flag, name, copies and template depend on each other. A printer
    // with none of them given is skipped and keeps all four.
    for (int n : {1, 2}) {
        const QByteArray base = QByteArray("printer") + QByteArray::number(n);
        const QByteArray copies = base + QByteArray("-copies");
        const QByteArray file = base + QByteArray("-template");
        const QString col = QStringLiteral("P%1_").arg(n);
        if (!a.isSet(base.constData()) && !a.isSet(copies.constData()) &&
            !a.isSet(file.constData()))
            continue;
        const auto field = [&](const char* suffix) {
            return cur[QString(col + QString::fromLatin1(suffix))];
        };
        // The stored name counts only while the printer is active. A printer that was switched off
        // therefore starts without a name here, and changing just its copies does not switch it on
        // again.
        QString name = field("IsActive").toBool() ? field("Name").toString().trimmed() : QString();
        if (a.isSet(base.constData()))
            name = a.value(base.constData()).trimmed();
        // A missing or too small stored number is read as 1, so changing only the name of a
        // printer stored with 0 copies is not refused by the range check. A typed number is not
        // corrected and has to pass it.
        const int stored = field("Qty").isNull() ? 1 : field("Qty").toInt();
        const int qty = a.number(copies.constData(), stored < 1 ? 1 : stored);
        QString templ = a.isSet(file.constData()) ? a.value(file.constData()).trimmed()
                                                  : field("FileName").toString().trimmed();
        // Giving an empty template for a printer in use falls back to the shipped receipt rather
        // than leaving it without one.
        if (!name.isEmpty() && templ.isEmpty())
            templ = kReceiptTemplate;
        if (!name.isEmpty() && (qty < 1 || qty > 255))
            throw SetupError(QStringLiteral("a printer in use needs its name and 1 to 255 copies"));
        // Copies or a template for a printer without a name would be stored without effect, so
        // they are refused: --printer2-copies 2 on an inactive second printer asks for --printer2.
        // When --printer2 is given empty on purpose, the others may stand beside it.
        if (name.isEmpty() && (a.isSet(copies.constData()) || a.isSet(file.constData())) &&
            !a.isSet(base.constData()))
            throw SetupError(
                QStringLiteral("--%1 needs the printer's name (--%2)")
                    .arg(QString::fromLatin1(a.isSet(copies.constData()) ? copies : file),
                         QString::fromLatin1(base)));
        set.push_back({col + QStringLiteral("IsActive"), Value(name.isEmpty() ? 0 : 1)});
        set.push_back({col + QStringLiteral("Name"), textOrNull(name.trimmed())});
        set.push_back({col + QStringLiteral("Qty"), Value(qty)});
        set.push_back({col + QStringLiteral("FileName"), textOrNull(templ.trimmed())});
    }
    // Here column holds only the start of a column name: drawer-port with MoneyBox sets
    // MoneyBox_IsActive and MoneyBox_Port. The flag follows from whether the port is empty, so the
    // two cannot disagree.
    const Column ports[] = {
        {"scale-port", "Balance"}, {"drawer-port", "MoneyBox"}, {"display-port", "Display"}};
    for (const Column& d : ports) {
        if (!a.isSet(d.option))
            continue;
        const QString port = a.value(d.option).trimmed();
        const QString device = QString::fromLatin1(d.column);
        set.push_back({device + QStringLiteral("_IsActive"), Value(port.isEmpty() ? 0 : 1)});
        set.push_back({device + QStringLiteral("_Port"), textOrNull(port.trimmed())});
    }
    // Ends the SELECT before the same table is updated. The printer part above still reads from
    // cur, so this cannot move up.
    cur.close();
    // Without this check, --code alone would build an UPDATE with nothing after SET.
    if (set.isEmpty())
        throw SetupError(QStringLiteral("edit-station needs something to change (--name, "
                                        "--printer1, --drawer-port, ...)"));
    // The column names come from the lists above, never from what was typed.
    QString sql = QStringLiteral("UPDATE Cash SET ");
    // Numbers the placeholders by position, and the loop below binds them by the same index. With
    // --name and --warehouse the text becomes UPDATE Cash SET Ch_Name = :V0, Defult_A_Code = :V1
    // WHERE Ch_Id = :Id. The list must not change between the two loops.
    for (qsizetype i = 0; i < set.size(); ++i)
        sql += (i ? QStringLiteral(", ") : QString()) + set[i].first +
               QStringLiteral(" = :V%1").arg(i);
    sql += QStringLiteral(" WHERE Ch_Id = :Id");
    Query up(year, sql);
    for (qsizetype i = 0; i < set.size(); ++i)
        up.bind(QStringLiteral("V%1").arg(i), set[i].second);
    up.bind(QStringLiteral("Id"), qlonglong(id)).exec();
}

// Where the schedule of a shift row begins and ends; refuses a row that does not exist.
std::pair<QDate, QDate> scheduleOfRow(Connection& year, qint64 row)
{
    // Goes from the shift row through P_RowId to its header, since the days belong to the schedule
    // and not to the single shift.
    Query s(year, QStringLiteral("SELECT h.PS_AzDate, h.PS_TaDate FROM D_Pos_Schedule d JOIN "
                                 "H_Pos_Schedule h ON h.Row_Id = d.P_RowId WHERE d.Row_Id = :D"));
    if (!s.bind(QStringLiteral("D"), qlonglong(row)).first())
        throw SetupError(QStringLiteral("the shift row %1 does not exist").arg(row));
    return {s[u"PS_AzDate"].toDate(), s[u"PS_TaDate"].toDate()};
}

// The shift rows of every shift open on a day. The login takes the first schedule whose days
// and hours hold the moment (on the demo its all-day schedule), so a cashier joining today's
// work joins each open shift.
QList<qint64> openShiftRowsOn(Connection& year, const QDate& day)
{
    // The day is a half-open range from its midnight to the next one, so a ShiftDate with a time
    // of day is found as well. DISTINCT keeps a shift row opened more than once that day from
    // being joined twice.
    Query q(year, QStringLiteral("SELECT DISTINCT PS_DRowID FROM Pos_ShiftH WHERE CloseAtDate IS "
                                 "NULL AND ShiftDate >= :Day AND ShiftDate < :Next ORDER BY "
                                 "PS_DRowID"));
    q.bind(QStringLiteral("Day"), day.startOfDay())
        .bind(QStringLiteral("Next"), day.addDays(1).startOfDay());
    q.exec();
    QList<qint64> rows;
    while (q.next())
        rows << q.at(0).toInt64();
    return rows;
}

// Every right, one a line: its name, its members in brackets (a switch has none) and what it
// opens; then the named sets.
void listRights(QTextStream& out)
{
    for (const app::AccessRightEntry& r : app::AccessRightCatalogue()) {
        out << r.name;
        if (!r.members.isEmpty())
            out << " [" << r.members.join(u',') << ']';
        out << "  " << r.opens << '\n';
    }
    for (const QString& set : app::AccessRightSetNames()) {
        out << "\n--set " << set << ':';
        const auto rights = app::AccessRightSet(set);
        for (const auto& [name, members] : *rights)
            out << ' ' << name;
        out << '\n';
    }
    out << Qt::flush;
}

// Carries out one command on a connection that is already inside the caller's transaction, and
// must not commit by itself. A refusal has to be thrown: the caller ignores the return value and
// would commit. Text for the user goes to out, which is held back until the commit, while err
// reaches the screen at once and so carries the password prompt.
int run(const QString& command, const Args& a, Connection& year, QTextStream& out, QTextStream& err)
{
    if (command == u"add-station") {
        database::CashStation s;
        s.code = a.required("code");
        s.name = a.value("name");
        s.hostName = a.required("station-host");
        s.warehouse = a.value("warehouse");
        s.person = a.value("person");
        s.printer1 = printer(a, 1);
        s.printer2 = printer(a, 2);
        s.scalePort = a.value("scale-port");
        s.drawerPort = a.value("drawer-port");
        s.displayPort = a.value("display-port");
        database::AddCashStation(year, s);
        out << "station " << s.code << " added for host " << s.hostName << Qt::endl;
    } else if (command == u"edit-station") {
        editStation(year, a);
        out << "station " << a.required("code") << " changed" << Qt::endl;
    } else if (command == u"add-cashier-group") {
        const int id = a.number("id", 0);
        database::AddCashierGroup(year, id, a.value("name"), a.value("capability"),
                                  a.value("accessibility"));
        out << "cashier group " << id << " added" << Qt::endl;
    } else if (command == u"add-cashier") {
        database::CashierSpec s;
        s.code = a.required("code");
        s.name = a.value("name");
        s.family = a.value("family");
        s.userName = a.value("login-name");
        s.groupId = a.number("group", 0);
        s.account = a.value("account");
        s.diffAccount = a.value("shortage-account");
        database::AddCashier(year, s, readPassword(err));
        out << "cashier " << s.code << " added" << Qt::endl;
    } else if (command == u"add-schedule") {
        QList<database::ShiftTimes> shifts;
        for (const QString& range : a.values("shift")) {
            // The text 08:00:00-16:00:00 splits into two parts, its start and end. Only the number
            // of parts is checked here; the times go on to AddSchedule as text.
            const QStringList t = range.split(u'-');
            if (t.size() != 2)
                throw SetupError(
                    QStringLiteral("--shift \"%1\" is not hh:mm:ss-hh:mm:ss").arg(range));
            shifts.push_back({t[0], t[1]});
        }
        // Neither day has a default, so leaving out --from or --to is refused as a wrong date. A
        // schedule ending today is still accepted, because only an end before today counts as
        // over.
        const QDate from = a.date("from", false), to = a.date("to", false);
        // Nobody could ever log in to a schedule that is over.
        if (to.isValid() && to < Clock::today())
            throw SetupError(
                QStringLiteral("بازه این برنامه نوبت کاری در %1 به پایان رسیده است و "
                               "امروز %2 است؛ روز پایان را امروز یا پس از آن بدهید")
                    .arg(DateTimeToSolarText(to), DateTimeToSolarText(Clock::today())));
        const auto rows = database::AddSchedule(year, a.value("name"), from, to, shifts);
        // The schedule comes first because the assignments need its new row ids. Each --work entry
        // is applied to each shift: two shifts and three entries make six assignments. A malformed
        // entry throws, and the schedule just added is not committed.
        for (const QString& who : a.values("work")) {
            const QStringList w = who.split(u'@');
            if (w.size() != 2)
                throw SetupError(QStringLiteral("--work \"%1\" is not CASHIER@STATION").arg(who));
            for (qint64 row : rows.shiftRowIds)
                database::AssignWorkShift(year, row, w[0], w[1]);
        }
        out << "schedule " << rows.headerId << " added with shift rows";
        for (qint64 row : rows.shiftRowIds)
            out << ' ' << row;
        out << Qt::endl;
    } else if (command == u"open-shift") {
        bool ok = false;
        const qint64 row = a.required("shift-row").toLongLong(&ok);
        if (!ok)
            throw SetupError(QStringLiteral("--shift-row takes a number"));
        const QDate day = a.date("date", true);
        const auto [first, last] = scheduleOfRow(year, row);
        // Both ends belong to the schedule, so its first and last day can be opened.
        if (day < first || day > last)
            throw SetupError(QStringLiteral("تاریخ %1 بیرون از بازه برنامه نوبت کاری این شیفت (%2 "
                                            "تا %3) است")
                                 .arg(DateTimeToSolarText(day), DateTimeToSolarText(first),
                                      DateTimeToSolarText(last)));
        const qint64 id = database::OpenShift(year, row, day);
        out << "shift " << id << " open on " << day.toString(Qt::ISODate) << Qt::endl;
    } else if (command == u"join-shift") {
        const QString cashier = a.required("code");
        const QString station = a.required("station");
        QList<qint64> rows;
        // A given shift row is used alone, and --date is then not read. Otherwise the cashier
        // joins every shift open on the day, which is today when no date is given; a day with no
        // open shift is an error, not a silent success.
        if (a.isSet("shift-row")) {
            bool ok = false;
            rows << a.required("shift-row").toLongLong(&ok);
            if (!ok)
                throw SetupError(QStringLiteral("--shift-row takes a number"));
        } else {
            rows = openShiftRowsOn(year, a.date("date", true));
            if (rows.isEmpty())
                throw SetupError(
                    QStringLiteral("no shift is open on that day; open one or give --shift-row"));
        }
        for (qint64 row : rows)
            database::AssignWorkShift(year, row, cashier, station);
        out << "cashier " << cashier << " works at station " << station << " in shift row";
        for (qint64 row : rows)
            out << ' ' << row;
        out << Qt::endl;
    } else if (command == u"grant-rights") {
        const int id = a.number("group", 0);
        QList<std::pair<QString, QString>> rights;
        // The named sets go into the list before the single rights, whatever their order on the
        // command line.
        for (const QString& set : a.values("set")) {
            const auto named = app::AccessRightSet(set);
            if (!named)
                throw SetupError(
                    QStringLiteral("--set \"%1\" is not a set of rights; the sets are: %2")
                        .arg(set, app::AccessRightSetNames().join(u", ")));
            rights << *named;
        }
        // A scratch object that is thrown away: granting each typed right to it first finds
        // unknown names or members, with a reason for the message, before anything is written.
        // Only the pairs collected in rights reach the database.
        app::TAccess check;
        for (const QString& r : a.values("right")) {
            // Only the first equals sign splits, so F_Anbar=TI_Create,TI_View gives the name
            // F_Anbar and the members TI_Create,TI_View. Without one the member text stays empty.
            const qsizetype eq = r.indexOf(u'=');
            const QString name = (eq < 0 ? r : r.left(eq)).trimmed();
            const QString members = eq < 0 ? QString() : r.mid(eq + 1).trimmed();
            QString why;
            if (!app::GrantAccessRight(check, name, members, &why))
                throw SetupError(QStringLiteral("--right \"%1\": %2; grant-rights --list names "
                                                "every right with its members")
                                     .arg(r, why));
            rights.push_back({name, members});
        }
        database::GrantCashierGroupRights(year, id, rights);
        out << "cashier group " << id << " granted";
        for (const auto& r : rights)
            out << ' ' << r.first;
        out << Qt::endl;
    } else if (command == u"reset-cashier") {
        const QString code = a.required("code");
        if (!database::ResetCashierLogin(year, code))
            throw SetupError(QStringLiteral("there is no cashier %1").arg(code));
        out << "cashier " << code << " may log in again" << Qt::endl;
    }
    return 0;
}

} // namespace

void addLoginOptions(QCommandLineParser& p)
{
    for (const Opt& o : kOptions) {
        if (o.value)
            p.addOption(QCommandLineOption(QString::fromLatin1(o.name), QString::fromLatin1(o.help),
                                           QString::fromLatin1(o.value)));
        else
            p.addOption(
                QCommandLineOption(QString::fromLatin1(o.name), QString::fromLatin1(o.help)));
    }
}

QString loginCommandsHelp()
{
    return QStringLiteral(
        "  add-station        a cash station bound to a host name (--code --name\n"
        "                     --station-host [--warehouse --person --printer1 ... --drawer-port])\n"
        "  edit-station       change a station (--code and what changes: --printer1 NAME\n"
        "                     --printer1-copies --printer1-template, --drawer-port, "
        "--display-port,\n"
        "                     ...; an empty name or port switches that device off)\n"
        "  add-cashier-group  a cashier group (--id --name --capability --accessibility)\n"
        "  add-cashier        a cashier (--code --name --family --login-name --group\n"
        "                     [--account --shortage-account]); the password is read from\n"
        "                     TAVRIK_CASHIER_PASSWORD or asked for, never from the command line\n"
        "  add-schedule       a shift schedule (--name --from --to --shift ... [--work C@S ...])\n"
        "  open-shift         open a shift (--shift-row [--date])\n"
        "  join-shift         put a cashier at a station into every shift open today (--code\n"
        "                     --station [--shift-row --date]), e.g. a new cashier of today\n"
        "  reset-cashier      clear a cashier's wrong passwords and activate it again (--code)\n"
        "  grant-rights       back-office rights of a cashier group, applied at its cashiers'\n"
        "                     next login (--group --set back-office-manager, --right\n"
        "                     NAME[=MEMBER,...] ...); --list names every right\n");
}

bool isLoginCommand(const QString& command)
{
    return kCommands.contains(command);
}

int runLoginCommand(const QString& command, const QCommandLineParser& p,
                    database::Installer& installer, QTextStream& out, QTextStream& err)
{
    Args a(p);
    // Listing the rights needs no database, so it is answered before one is looked for and works
    // without an active year.
    if (command == u"grant-rights" && p.isSet(QStringLiteral("list"))) {
        listRights(out);
        return 0;
    }
    try {
        const QString yearDb = activeYearDb(installer, a);
        if (!installer.exists(yearDb))
            throw SetupError(
                QStringLiteral("the company-year database %1 does not exist").arg(yearDb));
        {
            // Reads the last day of the year for the word year-end, which has to be known before
            // run parses any dates. A database not listed in Years leaves yearEnd invalid and only
            // that word unusable. The block closes the master connection before the year's is
            // opened.
            Connection master(installer.settingsFor(database::kMasterDb, database::Area::Master));
            master.open();
            Query y(master,
                    QStringLiteral("SELECT Year_LastDate FROM Years WHERE Year_DbNAme = :Y"));
            if (y.bind(QStringLiteral("Y"), yearDb).first())
                a.yearEnd = y.at(0).toDate();
        }
        Connection year(installer.settingsFor(yearDb, database::Area::CompanyYear));
        year.open();
        // Runs before the transaction starts, since it only reads column widths and may already
        // refuse the command.
        checkWidths(command, p, year);
        // What the command reports is printed once it is committed.
        QString report;
        QTextStream said(&report);
        {
            // A throw from run leaves this block without reaching commit, and also skips the
            // printing of the report below.
            db::Transaction t(year);
            run(command, a, year, said, err);
            t.commit();
        }
        // The stream buffers its text, so without this flush the report could be printed empty or
        // cut short.
        said.flush();
        out << report << Qt::flush;
    } catch (const SetupError& e) {
        // Only refusals are turned into a message here; a DbError passes on to the caller.
        err << "tavrik-admin: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace tavrik::admin
