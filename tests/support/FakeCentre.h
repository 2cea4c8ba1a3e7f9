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
