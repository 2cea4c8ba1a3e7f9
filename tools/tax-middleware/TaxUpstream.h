#pragma once

// The national taxpayers' system as the middleware sees it: invoices handed over, the status of
// handed-over invoices inquired by reference number, taxpayers and fiscal memories looked up.
// HttpTaxUpstream speaks to a configurable address (docs/exchange-tax.md gives the protocol);
// SimulatedTaxSystem stands in for it where there is none (the demo, the tests). Failures to
// reach the system raise net::NetError.

#include "common/Money.h"
#include "platform/net/Http.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrik::taxmw {

struct TaxInvoiceLine
{
    QString goodsCode;
    QString taxCode; // the authority's goods identifier, empty when the goods has none
    Currency amount, discount, tax, duty;
};

struct TaxInvoice
{
    QChar kind;           // 'P' first report, 'E' correction, 'D' cancellation, 'B' return
    QString uid;          // this report's unique id
    QString referenceUid; // the earlier report's unique id ('E', 'D', 'B')
    QString fiscalMemoryId;
    QString number;
    QDateTime date;
    QList<TaxInvoiceLine> lines;
};

struct TaxMessage
{
    QString code, message;
};

struct SendOutcome
{
    bool accepted = false;
    QString referenceNumber; // set when accepted
    QString errorCode, errorDetail;
};

struct InquiryOutcome
{
    QString referenceNumber;
    QString status; // "SUCCESS", "FAILED" or "PENDING"
    QList<TaxMessage> errors, warnings;
    QString confirmationReference;
};

struct Taxpayer
{
    QString type;   // "LEGAL" or "REAL"
    QString status; // "ENABLED" for an active taxpayer
    QString tradeName, postalCode, address;
};

class TaxUpstream
{
public:
    virtual ~TaxUpstream() = default;
    virtual SendOutcome send(const TaxInvoice& invoice) = 0;
    // The outcomes of those reference numbers the system knows, in any order.
    virtual QList<InquiryOutcome> inquire(const QStringList& referenceNumbers) = 0;
    // Nothing when the register does not know the code.
    virtual std::optional<Taxpayer> taxpayer(const QString& economicCode) = 0;
    virtual bool knowsFiscalMemory(const QString& id) = 0;
};

struct HttpUpstreamSettings
{
    QString address; // "https://host[:port]/path", the system's base
    QString token;   // the bearer token the system issued to this taxpayer
    net::HttpOptions http;
};

class HttpTaxUpstream : public TaxUpstream
{
public:
    explicit HttpTaxUpstream(HttpUpstreamSettings settings);
    SendOutcome send(const TaxInvoice& invoice) override;
    QList<InquiryOutcome> inquire(const QStringList& referenceNumbers) override;
    std::optional<Taxpayer> taxpayer(const QString& economicCode) override;
    bool knowsFiscalMemory(const QString& id) override;

private:
    net::HttpResponse call(const QByteArray& method, const QString& path,
                           const QByteArray& body = {});
    HttpUpstreamSettings m_settings;
    net::HttpClient m_http;
};

// A taxpayers' system of our own making. Each invoice handed over takes the next scripted
// verdict; with none scripted it is refused for goods without a tax identifier and accepted
// otherwise. An accepted invoice is "SUCCESS" on inquiry, a refused one "FAILED" with its
// errors, a pending one "PENDING" until decide() settles it.
class SimulatedTaxSystem : public TaxUpstream
{
public:
    enum class Verdict
    {
        Accept,
        Refuse,
        Pending
    };
    struct Scripted
    {
        Verdict verdict = Verdict::Accept;
        QList<TaxMessage> errors;
    };
    void script(const QList<Scripted>& next) { m_script += next; }
    void decide(const QString& referenceNumber, const Scripted& verdict);
    void addTaxpayer(const QString& code, const Taxpayer& t) { m_taxpayers.insert(code, t); }
    void addFiscalMemory(const QString& id) { m_memories.insert(id); }
    // While set, every call fails as an unreachable system does.
    bool unreachable = false;
    const QList<TaxInvoice>& received() const { return m_received; }

    SendOutcome send(const TaxInvoice& invoice) override;
    QList<InquiryOutcome> inquire(const QStringList& referenceNumbers) override;
    std::optional<Taxpayer> taxpayer(const QString& economicCode) override;
    bool knowsFiscalMemory(const QString& id) override;

private:
    void check() const;
    QList<Scripted> m_script;
    QHash<QString, Scripted> m_verdicts;
    QHash<QString, Taxpayer> m_taxpayers;
    QSet<QString> m_memories;
    QList<TaxInvoice> m_received;
    int m_serial = 0;
};

} // namespace tavrik::taxmw
