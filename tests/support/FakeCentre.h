#pragma once

// A fake of the centre's web service for the tests and the benchmark: an HTTP server on
// 127.0.0.1 with a port the system gives (FakeHttpPeer), serving the service description (the
// endpoint path a setting, so that a variant names another path) and answering SOAP calls. Each
// call's SOAP action is checked against its wrapper element, and its members are recorded in
// order with their namespace, text and nil mark, read with its own XML walk (not the client's
// reader). Answers come from a script per operation or from a small centre kept in memory: the
// branch's login, the version, the clock, the branch configuration, a change list with its
// exclusion list, and temporary invoices whose lines' control groups are checked. Failures are
// injected on demand: refused connections, HTTP 500 with a fault, malformed XML, a delayed or a
// missing answer, a wrong date or version (the state's fields).

#include "tests/support/FakeHttpPeer.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

namespace tavrik::test {

class FakeCentre
{
public:
    // One member of a row or an answer: a text, or nil when `nil`.
    struct Field
    {
        QString name;
        QString text;
        bool nil = false;
    };
    using Row = QList<Field>;
    // One member of an answer: a value, or a list of rows named `rowType`.
    struct Part
    {
        QString name;
        QString text;
        bool nil = false;
        bool isList = false;
        QString rowType;
        QList<Row> rows;
        static Part value(const QString& name, const QString& text)
        {
            return {name, text, false, false, {}, {}};
        }
        static Part nilValue(const QString& name) { return {name, {}, true, false, {}, {}}; }
        static Part list(const QString& name, const QString& rowType, const QList<Row>& rows)
        {
            return {name, {}, false, true, rowType, rows};
        }
    };
    // A request as the centre received it.
    struct Member
    {
        QString name, ns, text;
        bool nil = false;
    };
    struct Call
    {
        QString op, opNs;
        QByteArray action, path;
        QList<Member> members;
        QByteArray body;
        QStringList names() const;
        const Member* member(const QString& name) const;
    };
    // One change of the change list and, for the master-data fetches, the row the kind's fetch
    // answers for it (its RowID is added).
    struct Change
    {
        int rowId;
        QString objKind, objCode, edtKind, edtDate, edtTime;
        Row row = {};
    };
    struct TmpLine
    {
        QString code, second, third, fourth;
    };
    enum class Failure
    {
        None,
        Fault500,  // HTTP 500 with a SOAP fault
        Malformed, // 200 with text that is not XML
        Delay,     // the right answer, late
        Silent     // no answer at all
    };

    // Plain HTTP, or HTTPS with `tls` (its certificate and key).
    explicit FakeCentre(const QSslConfiguration* tls = nullptr);
    FakeHttpPeer& peer() { return m_peer; }
    QString base() const { return m_peer.base(); }
    QString descriptionAddress() const { return base() + QStringLiteral("/Service.svc?wsdl"); }
    QString endpointAddress() const { return base() + endpointPath; }

    // The namespaces and the endpoint path the description names.
    QString target = QStringLiteral("http://tempuri.org/");
    QString contract = QStringLiteral("http://schemas.datacontract.org/2004/07/CenterService");
    QString endpointPath = QStringLiteral("/Service.svc");
    // The description's address host (another name of this machine, say) when set.
    QString descriptionHost;

    // The centre in memory.
    int brCode = 7;
    QString user = QStringLiteral("branch7"), password = QStringLiteral("S3cret-Pass");
    QString version = QStringLiteral("4.0.4.6");
    QString serverDate = QStringLiteral("2026-12-18"), serverTime = QStringLiteral("10:20:30");
    QList<Change> changes;
    QList<int> excluded;
    // The changes DoUpdateUbject confirmed (the exclusion list at that time): never listed again.
    QSet<int> confirmed;
    // A discount's goods (ws_GetDisCountKala), the goods sub-codes, the next new customer's code.
    QHash<int, QList<Row>> discountGoods;
    QList<Row> subCodes;
    int nextGuyCode = 90001;
    QHash<int, QList<TmpLine>> tmpInvoices;
    int nextTmpId = 500;
    QString lastToDate, lastToTime;

    // Documents the centre issued for the branch: receipts (kinds KH, BYM) and issue documents
    // (BKH, EYM), listed until the branch reported them with the answer 1. `items` and `sum`
    // are what the list announces (by default the lines' count and Σ quantity x price).
    struct DocLine
    {
        QString code, qty, price, takh = QStringLiteral("0"), arzesh = QStringLiteral("0"),
                                  tax = QStringLiteral("0"), hazine = QStringLiteral("0");
    };
    struct Document
    {
        QString kind;
        int id = 0, number = 0;
        QList<DocLine> lines;
        int items = -1;  // -1: the lines' count
        QString sum;     // empty: Σ quantity x price
        int request = 0; // the branch's request an issue document answers, 0 none
    };
    QList<Document> receipts, issues;
    // The reports the centre recorded: (centre number, local number, reference id).
    struct Report
    {
        int centreNumber, localNumber;
        qint64 refId;
    };
    QList<Report> receiptReports, issueReports;
    // The answers to the next reports (then 1); a failure of the next report is failNext's.
    QList<int> reportAnswers;
    // A file where each recorded report is appended ("R number" or "H number"), and each
    // posting ("P number"), payment notice ("N number"), shift's sales or returns ("F shift",
    // "B shift") and shift summary ("M shift") taken: the centre's durable state
    // when the branch's process is killed.
    QString reportFile;

    // Closed shifts: the invoices the centre issued per (shift, cash desk, cashier), dropped by
    // del_BrPrePosShift; the summaries it took.
    struct ShiftInvoice
    {
        int shift;
        QString cash, cashier, desc;
        bool sales;
        int tmpId;
        QString items, amount, discount, invoiceDiscount;
    };
    QList<ShiftInvoice> shiftInvoices;
    int nextActionId = 9000;
    QList<int> issueAnswers; // answers of the next sodore_BrFo / sodore_BrBFo (then an id)
    QList<int> batchAnswers; // answers of the next N_TmpBill_Record (then the check's own)
    int shiftDataAnswer = 0;
    QStringList shiftSummaries; // "shift|cash|cashier|date|foN|foA|bfoN|bfoA|detail"

    // Requests and stock taking: the answers of the next registrations (then 1 with the next
    // number, or 123), what was registered ("draft number|type|temporary invoice" and "stock
    // taking number|temporary invoice"), the verdict's reports ("number|shortage|surplus").
    QList<int> draftAnswers, stockTakingAnswers;
    // Approved price changes, listed until marked (SetBrApproveProps answering 123): their
    // lines (goods code, new price) and the marks (approval, temporary invoice, reference id).
    struct Approval
    {
        int id = 0;
        QString desc;
        QList<std::pair<QString, QString>> lines;
    };
    QList<Approval> approvals;
    QList<int> approveAnswers;
    QStringList approvalMarks;
    int nextDraftNumber = 70;
    QStringList drafts, stockTakings, stockResults;

    // Balances, direct postings and payment notices: the answers of the next calls (then 1)
    // and what was taken ("kind|code|name|value", "nu|kind|debit|credit|debit name|credit
    // name|date|amount|note|reference", "nu|date|amount|note").
    QList<int> balanceAnswers, postingAnswers, noticeAnswers;
    QStringList balances, postings, notices;
    // Each balance, posting, notice, batch, shift invoice and shift summary answered this late.
    int reportDelayMs = 0;

    // An answer for every later call of `op` (in place of the centre in memory).
    void script(const QString& op, const QList<Part>& parts) { m_scripts[op] = parts; }
    void unscript(const QString& op) { m_scripts.remove(op); }
    void failNext(Failure f, int delayMs = 0)
    {
        m_failure = f;
        m_delayMs = delayMs;
    }
    void refuseConnections() { m_peer.refuseConnections(); }

    const QList<Call>& calls() const { return m_calls; }
    int descriptionReads() const { return m_descriptionReads; }

    // The answer body of `op` with `parts`, as a WCF service writes it (prefixes of its own).
    QByteArray responseBody(const QString& op, const QList<Part>& parts) const;
    QByteArray faultBody(const QString& text) const;
    QByteArray description() const;

private:
    PeerReply handle(const PeerRequest& r);
    void durable(const QByteArray& line) const;
    PeerReply answerCall(const Call& call);
    QList<Part> inMemory(const Call& call, bool* known);

    FakeHttpPeer m_peer;
    QHash<QString, QList<Part>> m_scripts;
    QList<Call> m_calls;
    Failure m_failure = Failure::None;
    int m_delayMs = 0;
    int m_descriptionReads = 0;
};

// The fake centre served from a thread of its own, for tests whose own thread waits on a program
// that calls it; inThread() runs a step there (making, scripting, reading the centre).
class FakeCentreThread
{
public:
    FakeCentreThread()
    {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        inThread([this] { m_centre = std::make_unique<FakeCentre>(); });
    }
    ~FakeCentreThread()
    {
        inThread([this] { m_centre.reset(); });
        m_thread.quit();
        m_thread.wait();
    }
    template <class F> void inThread(F f)
    {
        QMetaObject::invokeMethod(&m_context, f, Qt::BlockingQueuedConnection);
    }
    FakeCentre& centre() { return *m_centre; }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<FakeCentre> m_centre;
};

} // namespace tavrik::test
