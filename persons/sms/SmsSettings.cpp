/*
 * Gathers what one SMS send needs into an SmsJob, a set of values the sending code can use without
 * going back to the settings. The addresses and limits come from the [Sms] section, the account
 * from app::Opt and the password from a separate file. SmsJobOfProcess picks the settings file and
 * hands it to SmsJobOf, which combines the two readers. A password failure leaves the job
 * incomplete rather than stopping it.
 */
#include "persons/sms/SmsSettings.h"

#include "app/Options.h"
#include "app/UDM0.h"
#include "persons/sms/SmsMessaging.h"
#include "platform/station/ErrorLog.h"

#include <QFile>
#include <QFileInfo>

namespace tavrik::persons::sms {

SmsEndpoints ReadSmsEndpoints(const app::IniFile& ini)
{
    const QString s = QStringLiteral("Sms");
    SmsEndpoints e;
    e.serviceBase = QUrl(ini.value(s, QStringLiteral("ServiceUrl")).trimmed());
    e.serviceNamespace =
        ini.value(s, QStringLiteral("ServiceNamespace"), QStringLiteral("http://tempuri.org/"))
            .trimmed();
    e.gatewayBase = QUrl(ini.value(s, QStringLiteral("GatewayUrl")).trimmed());
    e.secondGatewayName = ini.value(s, QStringLiteral("SecondGatewayName")).trimmed();
    const QString plain = ini.value(s, QStringLiteral("AllowPlainHttp")).trimmed().toLower();
    e.allowPlainHttp = plain == u"1" || plain == u"true" || plain == u"yes";
    bool ok = false;
    const int t = ini.value(s, QStringLiteral("TimeoutMs")).trimmed().toInt(&ok);
    // Text that is not a number, zero or a negative number keeps the struct's 10000; 500000 is cut
    // to 120000.
    if (ok && t > 0)
        e.timeoutMs = std::min(t, 120000);
    return e;
}

QString ReadGatewayPassword(const QString& path, QString* why)
{
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return QString();
    };
    if (path.trimmed().isEmpty())
        return fail(QStringLiteral("no gateway password file is set"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the gateway password file %1 cannot be read").arg(path));
    if (app::IniFile::othersCanRead(path))
        return fail(QStringLiteral("the gateway password file %1 may be read by other users; "
                                   "make it readable by its owner only (chmod 600)")
                        .arg(path));
    // The limit matches the readLine below, so the first line is not cut short: even at 1024 bytes
    // the whole file fits.
    if (f.size() > 1024)
        return fail(QStringLiteral("the gateway password file %1 is too large").arg(path));
    const QByteArray first = f.readLine(1024);
    return QString::fromUtf8(first).trimmed();
}

SmsJob SmsJobOfProcess()
{
    app::IniFile ini;
    if (app::FDM0)
        ini = app::FDM0->settingsFile();
    return SmsJobOf(ini);
}

SmsJob SmsJobOf(const app::IniFile& ini)
{
    SmsJob job;
    job.endpoints = ReadSmsEndpoints(ini);
    job.account.userName = app::Opt.G_UserName;
    job.account.phoneNum = app::Opt.G_PhoneNum;
    job.account.gatewayName = app::Opt.GetWayName;
    QString why;
    job.account.password =
        ReadGatewayPassword(ini.value(QStringLiteral("Sms"), QStringLiteral("PasswordFile")), &why);
    // On failure the password stays empty, so SmsAccount::complete() is false; the logged reason
    // names the path at most, not the content.
    if (!why.isEmpty())
        app::LogMessage(QStringLiteral("USmsTools"), why);
    return job;
}

} // namespace tavrik::persons::sms
