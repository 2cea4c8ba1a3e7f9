#pragma once

// The program's client of the tax-reporting middleware (tools/tax-middleware): each operation
// is one HTTP request whose arguments travel in the query string, each value percent-encoded
// (a value holding "&" or "=" arrives as one value), and whose reply is JSON with `resultKind`
// (1 = done, as a JSON number or numeric text) and `resultDesc`. An HTTP 500 is a failure; other
// statuses are read like any reply. Every call is bounded by the options (120 s in all by
// default) and carries the installation's shared secret in its Authorization header. A client
// is made for one user action on the GUI thread; a call waits in a local event loop without user
// input (platform/net).
//
// Failures never raise: the integer operations hand the error text to `showError` (the caller's
// information box) and answer 0; the text operations answer "Error: ..." except GetServerDate,
// the callers' reachability test, which answers empty so that an unreachable middleware never
// passes it.

#include "platform/net/Http.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <utility>

namespace tavrik::app {
class IniFile;
}

namespace tavrik::exchange::tax {

struct TaxClientSettings
{
    QString scheme = QStringLiteral("http"); // or "https"
    QString host;
    QString port;
    QString yearDbName;     // the active company-year database, sent as yearDBName
    QString fiscalMemoryId; // the active fiscal memory of the taxpayers' system
    QString secret;         // the shared secret of the installation's stations
    net::HttpOptions http = defaultHttpOptions();

    static net::HttpOptions defaultHttpOptions()
    {
        net::HttpOptions o;
        o.connectTimeoutMs = 10000;
        o.readTimeoutMs = 120000;
        o.deadlineMs = 120000;
        o.maxReplyBytes = 4 << 20;
        o.allowPlainHttp = true; // the middleware is on the shop's own network
        return o;
    }
};

// The [Tax] section of the installation's settings file:
//   Scheme           "http" (the default) or "https"
//   CaCertificates   a PEM file of the authority that signed the middleware's certificate
//   Secret           the shared secret the middleware accepts requests with
//   ConnectTimeoutMs, DeadlineMs   bounds of one call (10 s, 120 s)
// Host, port, database and fiscal memory come from the caller (the master options).
void ReadTaxInstallation(const app::IniFile& ini, TaxClientSettings& s);

// The settings of the running program: its master options, active database and [Tax] section.
TaxClientSettings ProgramTaxSettings();

class TaxClient
{
public:
    explicit TaxClient(TaxClientSettings settings);
    TaxClient(const TaxClient&) = delete;
    TaxClient& operator=(const TaxClient&) = delete;

    // Shows the error text of a failed integer operation (the program's information box).
    std::function<void(const QString&)> showError;

    QString GetServerDate(const QString& DateKind);
    QString GetDBServerDate();
    QString GetEconomicinformation(const QString& ECOText);
    QString GetFisicalinformation();
    QString GetGenerateCSR(const QString& ONCode, const QString& POName, const QString& LOName,
                           int OKind);
    int InQueryByRefNum(const QString& RefNum, QString& ResualtDesc);
    int SendOneFoInvoiceToServer(const QString& NuFO, int InVoiceType, QString& ResualtDesc);
    int SendSomeFoInvoiceToServer(const QString& ListNuFO, int InVoiceType, QString& ResualtDesc);
    int SendOneBFoInvoiceToServer(const QString& NuBFO, const QString& RID, QString& ResualtDesc);
    int SendOneDeletedFoToServer(const QString& NuFO, const QString& RID, QString& ResualtDesc);
    int SendOneEditedFoToServer(const QString& NuFO, const QString& RID, QString& ResualtDesc);

    const QString& baseUrl() const { return m_base; }

private:
    using Query = QList<std::pair<const char*, QString>>;
    struct Reply
    {
        QByteArray body;
        QString statusText; // the response's own error text, empty for a success
    };
    // Raises on a transport failure and on an HTTP 500.
    Reply run(const QByteArray& method, const char* path, const Query& query,
              const QByteArray& body = {});
    QString textOperation(const QByteArray& method, const char* path, const Query& query,
                          const std::function<QString(const QByteArray&)>& read,
                          const QByteArray& body = {});
    int integerOperation(const char* path, const Query& query, QString& ResualtDesc,
                         const QByteArray& method = "POST");

    TaxClientSettings m_settings;
    QString m_base;
    QString m_lastStatusText;
    net::HttpClient m_http;
};

// The reply read as the middleware's JSON object; raises net::NetError (Malformed, "Error
// parsing JSON") for anything else.
QJsonObject ParseTaxReply(const QByteArray& body);
// `resultKind` as an integer from a JSON number or numeric text; raises when missing or not one.
int ReplyResultKind(const QJsonObject& o);

} // namespace tavrik::exchange::tax
