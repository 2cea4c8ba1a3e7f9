#include "tools/tavrik-admin/login_commands.h"

#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/login_setup.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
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

namespace {

struct Opt
{
    const char* name;
    const char* help;
    const char* value; // nullptr: a switch
};

const Opt kOptions[] = {
    {"year", "company-year database to work on (default: the active one)", "name"},
    {"code", "code of the station or cashier", "code"},
    {"name", "name of the station, cashier, group or schedule", "text"},
    {"family", "family name of the cashier", "text"},
    {"warehouse", "default warehouse code of a station", "code"},
    {"person", "default person (customer) code of a station", "code"},
    {"printer1", "name of the station's first printer", "printer"},
    {"printer1-copies", "copies the first printer prints", "n"},
    {"printer1-template", "report template file of the first printer", "file"},
    {"printer2", "name of the station's second printer", "printer"},
    {"printer2-copies", "copies the second printer prints", "n"},
    {"printer2-template", "report template file of the second printer", "file"},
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
    {"to", "last day of a schedule", "date"},
    {"shift", "a shift of each day of a schedule, hh:mm:ss-hh:mm:ss (repeatable)", "range"},
    {"work", "CASHIER@STATION working every shift of a schedule (repeatable)", "who"},
    {"shift-row", "shift row of a schedule (as add-schedule printed it)", "id"},
    {"date", "day of a shift: yyyy-mm-dd, solar yyyy/mm/dd or today", "date"},
    {"station", "code of the station a cashier joins a shift at", "code"},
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

void checkWidths(const QString& command, const QCommandLineParser& p, Connection& year)
{
    for (const Width& w : kWidths) {
        const QString option = QString::fromLatin1(w.option);
        if (command != QLatin1String(w.command) || !p.isSet(option))
            continue;
        const auto width =
            TextColumnWidth(year, QString::fromLatin1(w.table), QString::fromLatin1(w.column));
        const QString v = p.value(option).trimmed();
        if (width && v.size() > *width)
            throw SetupError(
                QStringLiteral("--%1 is longer than its column (%2 characters at most)")
                    .arg(option)
                    .arg(*width));
    }
}

const QStringList kCommands = {QStringLiteral("add-station"),  QStringLiteral("add-cashier-group"),
                               QStringLiteral("add-cashier"),  QStringLiteral("add-schedule"),
                               QStringLiteral("open-shift"),   QStringLiteral("join-shift"),
                               QStringLiteral("reset-cashier")};

class Args
{
public:
    explicit Args(const QCommandLineParser& p) : m_p(p) {}
    QString value(const char* name) const { return m_p.value(QString::fromLatin1(name)); }
    QStringList values(const char* name) const { return m_p.values(QString::fromLatin1(name)); }
    bool isSet(const char* name) const { return m_p.isSet(QString::fromLatin1(name)); }
    QString required(const char* name) const
    {
        const QString v = value(name).trimmed();
        if (v.isEmpty())
            throw SetupError(QStringLiteral("--%1 is needed").arg(QString::fromLatin1(name)));
        return v;
    }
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
    QDate date(const char* name, bool defaultToday) const
    {
        const QString t = value(name).trimmed();
        if (t.isEmpty() && defaultToday)
            return Clock::today();
        const auto d = ParseAdminDate(t);
        if (!d)
            throw SetupError(
                QStringLiteral("--%1 \"%2\" is not a date (yyyy-mm-dd, solar yyyy/mm/dd or today)")
                    .arg(QString::fromLatin1(name), t));
        return *d;
    }

private:
    const QCommandLineParser& m_p;
};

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
    const auto decode = [](const QByteArray& bytes) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (utf8.hasError())
            throw SetupError(QStringLiteral("the password is not valid UTF-8"));
        return text;
    };
    if (qEnvironmentVariableIsSet("TAVRIK_CASHIER_PASSWORD"))
        return decode(qgetenv("TAVRIK_CASHIER_PASSWORD"));
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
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
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        err << Qt::endl;
    }
    QString pw = decode(line);
    while (pw.endsWith(u'\n') || pw.endsWith(u'\r'))
        pw.chop(1);
    return pw;
}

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
    return p;
}

// The shift rows of the shifts open on a day in which someone works at the station.
QList<qint64> openShiftRowsAt(Connection& year, const QString& station, const QDate& day)
{
    Query q(year, QStringLiteral("SELECT DISTINCT h.PS_DRowID FROM Pos_ShiftH h JOIN Pos_Workshift "
                                 "w ON w.Ps_DrowId = h.PS_DRowID JOIN Cash c ON c.Ch_Id = w.Ch_Id "
                                 "WHERE c.Ch_Code = :S AND h.CloseAtDate IS NULL AND h.ShiftDate "
                                 ">= :Day AND h.ShiftDate < :Next ORDER BY h.PS_DRowID"));
    q.bind(QStringLiteral("S"), station.trimmed())
        .bind(QStringLiteral("Day"), day.startOfDay())
        .bind(QStringLiteral("Next"), day.addDays(1).startOfDay());
    q.exec();
    QList<qint64> rows;
    while (q.next())
        rows << q.at(0).toInt64();
    return rows;
}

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
            const QStringList t = range.split(u'-');
            if (t.size() != 2)
                throw SetupError(
                    QStringLiteral("--shift \"%1\" is not hh:mm:ss-hh:mm:ss").arg(range));
            shifts.push_back({t[0], t[1]});
        }
        const auto rows = database::AddSchedule(year, a.value("name"), a.date("from", false),
                                                a.date("to", false), shifts);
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
        const qint64 id = database::OpenShift(year, row, day);
        out << "shift " << id << " open on " << day.toString(Qt::ISODate) << Qt::endl;
    } else if (command == u"join-shift") {
        const QString cashier = a.required("code");
        const QString station = a.required("station");
        QList<qint64> rows;
        if (a.isSet("shift-row")) {
            bool ok = false;
            rows << a.required("shift-row").toLongLong(&ok);
            if (!ok)
                throw SetupError(QStringLiteral("--shift-row takes a number"));
        } else {
            rows = openShiftRowsAt(year, station, a.date("date", true));
            if (rows.isEmpty())
                throw SetupError(QStringLiteral("no shift is open at station %1 on that day; "
                                                "give --shift-row")
                                     .arg(station));
        }
        for (qint64 row : rows)
            database::AssignWorkShift(year, row, cashier, station);
        out << "cashier " << cashier << " works at station " << station << " in shift row";
        for (qint64 row : rows)
            out << ' ' << row;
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
        "  add-cashier-group  a cashier group (--id --name --capability --accessibility)\n"
        "  add-cashier        a cashier (--code --name --family --login-name --group\n"
        "                     [--account --shortage-account]); the password is read from\n"
        "                     TAVRIK_CASHIER_PASSWORD or asked for, never from the command line\n"
        "  add-schedule       a shift schedule (--name --from --to --shift ... [--work C@S ...])\n"
        "  open-shift         open a shift (--shift-row [--date])\n"
        "  join-shift         put a cashier into the shifts open at a station (--code --station\n"
        "                     [--shift-row --date]), e.g. a second cashier of today's shift\n"
        "  reset-cashier      clear a cashier's wrong passwords and activate it again (--code)\n");
}

bool isLoginCommand(const QString& command)
{
    return kCommands.contains(command);
}

int runLoginCommand(const QString& command, const QCommandLineParser& p,
                    database::Installer& installer, QTextStream& out, QTextStream& err)
{
    const Args a(p);
    try {
        const QString yearDb = activeYearDb(installer, a);
        if (!installer.exists(yearDb))
            throw SetupError(
                QStringLiteral("the company-year database %1 does not exist").arg(yearDb));
        Connection year(installer.settingsFor(yearDb, database::Area::CompanyYear));
        year.open();
        checkWidths(command, p, year);
        // What the command reports is printed once it is committed.
        QString report;
        QTextStream said(&report);
        year.begin();
        try {
            run(command, a, year, said, err);
            year.commit();
        } catch (...) {
            year.rollback();
            throw;
        }
        said.flush();
        out << report << Qt::flush;
    } catch (const SetupError& e) {
        err << "tavrik-admin: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace tavrik::admin
