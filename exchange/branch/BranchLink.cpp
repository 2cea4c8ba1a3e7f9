/*
 * Sets up and checks the link from a branch to the centre's web service. Small helpers turn stored
 * settings into a service address and a readable password; the connect sequence then runs a fixed
 * chain of checks, from reachability through login, version and date to the branch's
 * configuration, each one only after those before it passed. The engine, the worker and the other
 * callers share that sequence, and the variant decides where messages go and whether the branch's
 * option table is updated. A failed check ends the chain with false, with the outcome filled as
 * far as the chain came.
 */
#include "exchange/branch/BranchLink.h"

#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "exchange/centre/CentreFormats.h"
#include "exchange/centre/CentrePassword.h"
#include "platform/db/Query.h"
#include "platform/net/NetError.h"
#include "platform/station/ErrorLog.h"
#include "platform/win/UrlCheck.h"

#include <QDate>
#include <stdexcept>

namespace tavrik::exchange::branch {

using centre::CentreServiceClient;

// engineWording changes only the text for -6. An answer outside -1 to -8 gives an empty text, and
// the connect sequence then fails without a report.
QString LoginRefusalText(int answer, bool engineWording)
{
    switch (answer) {
    case -1:
        return QStringLiteral("-1:خطا در ورود کاربر به مرکز");
    case -2:
        return QStringLiteral("-2:نام پایگاه داده در مرکز خالی می باشد");
    case -3:
        return QStringLiteral("-3:کد شعبه تنظیم شده در مرکز وجود ندارد");
    case -4:
        return QStringLiteral("-4:کد کاربری یا رمز ورود در سیستم مرکز تعریف نشده است");
    case -5:
        return QStringLiteral("-5:شما در زمان تعیین شده برای دسترسی به اطلاعات مرکز قرار ندارید.");
    case -6:
        return engineWording
                   ? QStringLiteral("-6:تنظیمات اتصال در مرکز صحیح نمی باشد")
                   : QStringLiteral(
                         "-6:ویرایش سروس دهنده وب با سرویس دهنده پایگاه داده برابری ندارد.");
    case -7:
        return QStringLiteral("-7:هم اکتون شعبه دیگری در حال ارتباط با مرکز است.");
    case -8:
        return QStringLiteral("-8:کد انبار مجازی در مرکز صحیح نمی باشد.");
    default:
        return {};
    }
}

// Expects four groups of three characters starting at positions 0, 4, 8 and 12; what stands
// between them is not looked at. Leading zeros go, so the group 010 becomes 10. A text shorter
// than 15 characters, a group that is no number, or one above 255 gives an empty result.
QString CentreHostFromStaticIp(const QString& staticIp)
{
    const QString t = staticIp.trimmed();
    if (t.size() < 15)
        return {};
    QStringList groups;
    for (int pos : {0, 4, 8, 12}) {
        bool ok = false;
        const int v = t.mid(pos, 3).trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return {};
        groups << QString::number(v);
    }
    return groups.join(u'.');
}

// An empty port becomes 80, and the number is written back without leading zeros, so 0080 also
// ends as 80. A bad host or a port outside 1 to 65535 gives an empty address, which the connect
// sequence refuses at its start.
QString CentreServiceAddress(const QString& scheme, const QString& staticIp, const QString& port)
{
    const QString host = CentreHostFromStaticIp(staticIp);
    QString p = port.trimmed();
    if (p.isEmpty())
        p = QStringLiteral("80");
    bool ok = false;
    const int n = p.toInt(&ok);
    if (host.isEmpty() || !ok || n < 1 || n > 65535)
        return {};
    return QStringLiteral("%1://%2:%3/Service.svc?wsdl").arg(scheme, host, QString::number(n));
}

// One object for the whole process, made on the first call, so a change by one caller is seen by
// the others. C++ guards its construction against concurrent first calls, but not its use
// afterwards.
centre::CentreInstallation& CentreLink()
{
    static centre::CentreInstallation link;
    return link;
}

// A password stored unsealed is returned unchanged, and the key is loaded only for a sealed one.
// An exception from loading the key or opening the text goes on to the caller.
QString OpenBranchPassword(const QString& stored)
{
    if (!centre::CentrePasswordKey::isSealed(stored))
        return stored;
    const auto key =
        centre::CentrePasswordKey::loadOrCreate(centre::CentrePasswordKey::defaultPath());
    return key.open(stored);
}

// Adds one when the fraction reaches a half: 2.5 has whole 2 and fraction 0.5 and gives 3, while
// 2.4 gives 2. The whole part is narrowed to int, so the value has to lie within that range.
int RoundHalfUp(Currency value)
{
    const std::int64_t whole = value.whole();
    const Currency fraction = value - Currency::fromWhole(whole);
    return int(whole) + (fraction >= Currency::fromScaled(Currency::scale / 2) ? 1 : 0);
}

namespace {

QString branchFaultText(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

template <class Op> Op branchRequest(const centre::Credentials& login)
{
    Op r;
    centre::setCredentials(r, login);
    return r;
}

} // namespace

// `in` is a copy because readLogin fills in its login. The report and box callbacks must be set,
// as they are called without a check; good and logFault may be empty. `client` keeps the object
// made in step 4 even when a later step fails, so go by the return value and not by the pointer.
bool RunConnectSequence(ConnectInput in, const ConnectReports& r, ConnectOutcome& out,
                        std::unique_ptr<CentreServiceClient>& client)
{
    const ConnectVariant v = in.variant;
    const bool engine = v == ConnectVariant::Engine;
    const bool worker = v == ConnectVariant::Worker;
    // The worker's log lines break with "\r" alone.
    const QString br = worker ? QStringLiteral("\r") : QStringLiteral("\r\n");
    auto logFault = [&](const QString& label, const QString& text) {
        if (!worker && r.logFault)
            r.logFault(label, text, QString());
    };

    // 1. Address.
    if (engine && in.address.isEmpty())
        return false;
    // 2. Reachability.
    if (in.address.isEmpty() || !win::IsUrlReachable(in.address)) {
        r.report(BranchTexts::NotFound);
        return false;
    }
    // 3. Login values.
    if (in.readLogin && !in.readLogin(in.login))
        return false;
    try {
        // 4. Service client.
        client = std::make_unique<CentreServiceClient>(true, in.address, in.settings);
        // 5. Server check.
        int alive = 0;
        try {
            alive = client->call(centre::ChkServer{}).ChkServerResult.value();
        } catch (const std::exception& e) {
            r.box(BranchTexts::ServiceFault + branchFaultText(e));
            return false;
        }
        if (alive != 1) {
            if (engine) {
                if (r.logFault)
                    r.logFault(BranchTexts::EngineServerDown, QString(), QString());
            } else {
                r.report(BranchTexts::ServerDown);
            }
            return false;
        }
        if (engine) {
            if (r.good)
                r.good(BranchTexts::EngineServerUp);
        } else {
            r.report(BranchTexts::ServerUp);
        }
        // 6. Login.
        int login = 0;
        try {
            login =
                client->call(branchRequest<centre::ChkBrLogin>(in.login)).ChkBrLoginResult.value();
        } catch (const std::exception& e) {
            r.report(BranchTexts::LoginFault + branchFaultText(e));
            return false;
        }
        if (login != 1) {
            const QString why = LoginRefusalText(login, engine);
            if (!why.isEmpty())
                r.report(why);
            return false;
        }
        // 7. Version.
        bool sameVersion = false;
        // A fault in this call leaves sameVersion false, so it ends like a wrong version: with the
        // version report, after a log entry that the worker leaves out.
        try {
            sameVersion =
                centre::AcceptsServiceVersion(client->call(centre::SrvVer{}).SrvVerResult.value());
        } catch (const std::exception& e) {
            logFault(QStringLiteral("CheckServiceVer"), branchFaultText(e));
        }
        if (!sameVersion) {
            r.report(BranchTexts::VersionLine1 + br + BranchTexts::VersionLine2);
            return false;
        }
        // 8. Date.
        try {
            const auto answer = client->call(branchRequest<centre::GetServerDate>(in.login));
            const auto& list = answer.GetServerDateResult.value();
            if (list.isEmpty())
                throw net::NetError(net::NetError::Kind::Malformed,
                                    QStringLiteral("the centre gave no date"));
            out.centreDate = list.first().SDate.value();
            out.centreTime = list.first().STime.value();
        } catch (const std::exception& e) {
            if (!worker) {
                logFault(QStringLiteral("GetServerDate"), branchFaultText(e));
                r.report(BranchTexts::LoginFault + branchFaultText(e));
            }
            return false;
        }
        const QDate today = Clock::today();
        // Compared as text, so the centre has to send the date as yyyy-MM-dd. The slashes put in
        // afterwards serve only to parse it for the message, which shows the raw text when it is
        // no valid date.
        if (today.toString(QStringLiteral("yyyy-MM-dd")) != out.centreDate) {
            QString centreDate = out.centreDate;
            centreDate.replace(u'-', u'/');
            const QDate theirs = QDate::fromString(centreDate, QStringLiteral("yyyy/MM/dd"));
            r.report(BranchTexts::DateLine1 + br + BranchTexts::DateLine2 + br +
                     BranchTexts::DateLine3 + DateTimeToSolarText(today) + br +
                     BranchTexts::DateLine4 +
                     (theirs.isValid() ? DateTimeToSolarText(theirs) : out.centreDate));
            return false;
        }
        // 9. Configuration.
        try {
            const auto answer = client->call(branchRequest<centre::GetBrConfig>(in.login));
            const auto& list = answer.GetBrConfigResult.value();
            if (list.isEmpty()) {
                if (engine && r.logFault)
                    r.logFault(BranchTexts::ConfigEmptyLabel, BranchTexts::ConfigEmpty, QString());
                else
                    logFault(QStringLiteral("GetBrConfig"), BranchTexts::ConfigEmpty);
                return false;
            }
            const auto& c = list.first();
            out.actState = c.BrActState.value().trimmed();
            out.closeReason = c.CloseActReason.value();
            out.syncMinutes = c.BrAutoSyncMinute.value();
            out.canTransData = c.BrCanTransData.value();
            out.configured = true;
            // The engine gets the state through `out` and answers true whatever it is; the other
            // variants answer true only for state N. The option table is therefore not written for
            // the engine.
            if (engine)
                return true;
            if (out.actState != u"N") {
                if (worker)
                    app::LogMessage(QStringLiteral("breanchThread"),
                                    BranchTexts::RestrictedLine1 + br +
                                        BranchTexts::RestrictedLine2);
                else
                    r.report(BranchTexts::RestrictedLine1 + br + BranchTexts::RestrictedLine2);
            }
            // Written for a restricted state too, so the stored state follows the centre before
            // the answer turns false. The worker's statement leaves BrAutoSyncMinute alone, hence
            // M is bound only for the others. A failed update lands in the handler below and makes
            // the sequence fail, though `out` is already filled.
            if (in.branchDb) {
                db::Query q(*in.branchDb,
                            worker ? QStringLiteral("UPDATE branch.Br_Option SET BrLastState = :S, "
                                                    "BrLStateReason = :R, BrCanTransData = :T")
                                   : QStringLiteral("UPDATE branch.Br_Option SET BrLastState = :S, "
                                                    "BrLStateReason = :R, BrCanTransData = :T, "
                                                    "BrAutoSyncMinute = :M"));
                q.bind(QStringLiteral("S"), out.actState.left(1))
                    .bind(QStringLiteral("R"), out.closeReason)
                    .bind(QStringLiteral("T"), out.canTransData ? 1 : 0);
                if (!worker)
                    q.bind(QStringLiteral("M"), out.syncMinutes);
                q.exec();
            }
            return out.actState == u"N";
        } catch (const std::exception& e) {
            logFault(QStringLiteral("GetBrConfig"), branchFaultText(e));
            return false;
        }
    } catch (const std::exception& e) {
        // The client could not be made (an address the settings refuse, say).
        r.box(BranchTexts::ServiceFault + branchFaultText(e));
        return false;
    }
}

} // namespace tavrik::exchange::branch
