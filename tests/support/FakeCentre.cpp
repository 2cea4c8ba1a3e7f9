/*
 * Answers HTTP requests as the centre's SOAP service would, from state that a test sets beforehand
 * and reads afterwards. A request enters at handle(), which applies a pending injected failure,
 * then serves the description for a GET or parses the envelope with readCall() and hands it to
 * answerCall(). That checks path, action and namespace, takes the answer's parts from a script or
 * from inMemory(), and has responseBody() turn them into XML. The in-memory operations lean on
 * each other's state: excluded ids decide which changes are fetched and confirmed, a temporary
 * invoice must exist before lines or a shift invoice can use it, and recorded reports take
 * documents off the lists. No lock guards this state, so touch it on the thread that serves
 * requests or while none is running.
 */
#include "tests/support/FakeCentre.h"

#include <QFile>
#include <QThread>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <unistd.h>

namespace tavrik::test {

namespace {

// The SOAP 1.1 envelope namespace, written into answers and faults. readCall() matches Envelope
// and Body by local name alone.
const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
// Nil marks are written and looked up by this namespace, so the prefix a client picks for it does
// not matter.
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

// Fields not set here keep PeerReply's defaults; handle() adds a delay afterwards when one was
// asked for.
PeerReply xmlReply(const QByteArray& body, int status = 200)
{
    PeerReply r;
    r.status = status;
    r.body = body;
    return r;
}

// The request as received: the wrapper's name and namespace, and its children in order.
bool readCall(const QByteArray& body, FakeCentre::Call& c)
{
    // The reader only moves forward, so `c` is filled as elements are met and may be half filled
    // when false is returned. handle() then drops it instead of recording it.
    QXmlStreamReader x(body);
    if (!x.readNextStartElement() || x.name() != u"Envelope")
        return false;
    while (x.readNextStartElement()) {
        // A Header, or anything else before the Body, is skipped whole; the first Body decides the
        // result.
        if (x.name() != u"Body") {
            x.skipCurrentElement();
            continue;
        }
        // A Body without a wrapper element names no operation, so it counts as unreadable.
        if (!x.readNextStartElement())
            return false;
        c.op = x.name().toString();
        c.opNs = x.namespaceUri().toString();
        while (x.readNextStartElement()) {
            FakeCentre::Member m;
            m.name = x.name().toString();
            m.ns = x.namespaceUri().toString();
            // Must be read before readElementText(), which moves the reader on to the member's end
            // tag, where the attributes are gone. Only the text "true" sets the mark.
            m.nil = x.attributes().value(kXsiNs, QLatin1StringView("nil")) == u"true";
            // Text of nested elements is joined into the member's text; without this option a
            // child element would be a read error. The reader ends on the member's end tag, ready
            // for the next sibling.
            m.text = x.readElementText(QXmlStreamReader::IncludeChildElements);
            c.members << m;
        }
        // The loop above stops both at the wrapper's end and on broken XML, and only hasError()
        // tells the two apart.
        return !x.hasError();
    }
    return false;
}

// Splits change kinds into the goods side and the rest for ws_CntObjList. Trimmed and case-blind,
// so " Kala " matches KALA; a kind missing from the list, GGroup for instance, falls on the Guys
// side.
bool isGoodsKind(const QString& k)
{
    static const QStringList goods{"KALA",  "UNIT",  "SAZ",   "GIKALA", "KPRP1",
                                   "KPRP2", "KPRP3", "KPRP4", "KPRP5",  "DISCOUNT"};
    return goods.contains(k.trimmed().toUpper());
}

} // namespace

// Keeps the received order and any duplicates, so a caller can compare the exact sequence a client
// sent.
QStringList FakeCentre::Call::names() const
{
    QStringList out;
    for (const Member& m : members)
        out << m.name;
    return out;
}

// Gives the first member of that name, or null when there is none. The pointer leads into
// `members`, so it holds only while the Call lives and its list is unchanged.
const FakeCentre::Member* FakeCentre::Call::member(const QString& name) const
{
    for (const Member& m : members)
        if (m.name == name)
            return &m;
    return nullptr;
}

FakeCentre::FakeCentre(const QSslConfiguration* tls) : m_peer(tls)
{
    // The lambda keeps `this`, so the object must stay at its address for as long as the peer can
    // call it.
    m_peer.answer = [this](const PeerRequest& r) { return handle(r); };
}

// Puts two decoys before the right address: the right port name under another service, and another
// port under the right service. With the default endpointPath, a client that matches only the port
// name ends at /Wrong.svc and one that matches only the service name at /Wrong2.svc, and
// answerCall() gives 404 for both.
QByteArray FakeCentre::description() const
{
    QString host = base();
    // Only the host is replaced; scheme and port stay those of the running peer, so the name has
    // to lead back to this machine.
    if (!descriptionHost.isEmpty())
        host = QStringLiteral("%1://%2:%3")
                   .arg(QUrl(base()).scheme(), descriptionHost)
                   .arg(m_peer.port());
    QByteArray out;
    QXmlStreamWriter w(&out);
    const QString wsdl = QStringLiteral("http://schemas.xmlsoap.org/wsdl/");
    const QString soap = QStringLiteral("http://schemas.xmlsoap.org/wsdl/soap/");
    w.writeStartDocument();
    // Declared before the root is started, so both prefixes land on `definitions` and serve the
    // whole document.
    w.writeNamespace(wsdl, QStringLiteral("wsdl"));
    w.writeNamespace(soap, QStringLiteral("soap"));
    w.writeStartElement(wsdl, QStringLiteral("definitions"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Service"));
    w.writeAttribute(QStringLiteral("targetNamespace"), target);
    w.writeEmptyElement(wsdl, QStringLiteral("types"));
    w.writeStartElement(wsdl, QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("OtherService"));
    w.writeStartElement(wsdl, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("BasicHttpBinding_IService"));
    // An empty element still takes attributes until the next write, so `location` belongs to
    // `address`. The two end calls that follow close the port and the service.
    w.writeEmptyElement(soap, QStringLiteral("address"));
    w.writeAttribute(QStringLiteral("location"), host + QStringLiteral("/Wrong.svc"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement(wsdl, QStringLiteral("service"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("Service"));
    w.writeStartElement(wsdl, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("WSHttpBinding_IService"));
    w.writeEmptyElement(soap, QStringLiteral("address"));
    w.writeAttribute(QStringLiteral("location"), host + QStringLiteral("/Wrong2.svc"));
    w.writeEndElement();
    w.writeStartElement(wsdl, QStringLiteral("port"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("BasicHttpBinding_IService"));
    w.writeAttribute(QStringLiteral("binding"), QStringLiteral("tns:BasicHttpBinding_IService"));
    w.writeEmptyElement(soap, QStringLiteral("address"));
    w.writeAttribute(QStringLiteral("location"), host + endpointPath);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Writes the parts in the given order inside an element named after the operation: SrvVer gives
// SrvVerResponse holding SrvVerResult. Members are in the `target` namespace, rows and their
// fields in `contract`. A list without rows becomes an empty member, not a nil one.
QByteArray FakeCentre::responseBody(const QString& op, const QList<Part>& parts) const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeNamespace(kEnvNs, QStringLiteral("s"));
    w.writeStartElement(kEnvNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvNs, QStringLiteral("Body"));
    // Makes `target` the default namespace, so the wrapper and its members are written without a
    // prefix.
    w.writeDefaultNamespace(target);
    w.writeStartElement(target, op + QStringLiteral("Response"));
    for (const Part& p : parts) {
        w.writeStartElement(target, p.name);
        if (p.isList) {
            // The member's start tag is still open here, so both prefixes are declared on the
            // member itself and hold for all its rows.
            w.writeNamespace(contract, QStringLiteral("a"));
            w.writeNamespace(kXsiNs, QStringLiteral("i"));
            for (const Row& row : p.rows) {
                w.writeStartElement(contract, p.rowType);
                for (const Field& f : row) {
                    w.writeStartElement(contract, f.name);
                    // A nil field loses its text. An empty text that is not nil gives an empty
                    // element without the mark, which a client can tell apart.
                    if (f.nil)
                        w.writeAttribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
                    else
                        w.writeCharacters(f.text);
                    w.writeEndElement();
                }
                w.writeEndElement();
            }
        } else if (p.nil) {
            // A nil value has to declare the prefix itself, since outside the list branch nothing
            // has.
            w.writeNamespace(kXsiNs, QStringLiteral("i"));
            w.writeAttribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        } else {
            w.writeCharacters(p.text);
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return out;
}

// Gives the body only; the HTTP status is chosen by the caller through xmlReply(), 400 for an
// unreadable envelope and 500 for the other faults.
QByteArray FakeCentre::faultBody(const QString& text) const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeNamespace(kEnvNs, QStringLiteral("s"));
    w.writeStartElement(kEnvNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvNs, QStringLiteral("Body"));
    w.writeStartElement(kEnvNs, QStringLiteral("Fault"));
    // faultcode and faultstring carry no namespace, as SOAP 1.1 has them. The prefix in "s:Client"
    // is plain text to the writer and relies on the declaration of `s` above.
    w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("s:Client"));
    w.writeTextElement(QStringLiteral("faultstring"), text);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    return out;
}

// Called before the answer is returned, so whatever the branch saw acknowledged is already in the
// file. Does nothing when no reportFile is set.
void FakeCentre::durable(const QByteArray& line) const
{
    if (reportFile.isEmpty())
        return;
    // Opened in append mode and closed again for each line, so earlier lines stay and another
    // process can read the file between calls.
    QFile f(reportFile);
    if (f.open(QIODevice::Append)) {
        f.write(line + '\n');
        // Moves the line from Qt's buffer to the descriptor first; fsync() only reaches what the
        // system has already been given.
        f.flush();
        ::fsync(f.handle());
    }
}

PeerReply FakeCentre::handle(const PeerRequest& r)
{
    // Taken and cleared before anything else, so one failNext() hits exactly one request: the next
    // to arrive, even if that is a read of the description.
    const Failure failure = m_failure;
    m_failure = Failure::None;
    // Silent, Fault500 and Malformed return before the request is looked at, so it is neither
    // recorded nor counted and changes nothing in the centre. Only Delay lets the request take
    // effect.
    if (failure == Failure::Silent) {
        PeerReply s;
        s.kind = PeerReply::Silent;
        return s;
    }
    if (failure == Failure::Fault500)
        return xmlReply(faultBody(QStringLiteral("The server was unable to process the request")),
                        500);
    // Status 200 with tags left open, so the failure shows only when the client parses the body.
    if (failure == Failure::Malformed)
        return xmlReply("<s:Envelope xmlns:s=\"" + kEnvNs.toUtf8() + "\"><s:Body><Broken");

    PeerReply reply;
    if (r.method == "GET") {
        // Counted before the path is checked, so a GET answered with 404 counts too.
        ++m_descriptionReads;
        // The query is part of the compared path; the address without ?wsdl gives 404.
        if (r.path == "/Service.svc?wsdl")
            reply = xmlReply(description());
        else
            reply = xmlReply("", 404);
    } else {
        // Any method other than GET is handled as a SOAP call.
        Call c;
        c.action = r.headers.value("soapaction");
        c.path = r.path;
        c.body = r.body;
        if (!readCall(r.body, c)) {
            reply = xmlReply(faultBody(QStringLiteral("The request is not a SOAP envelope")), 400);
        } else {
            // Recorded before answerCall() checks it, so a call with a wrong path, action or
            // namespace still appears in calls(). One that could not be parsed does not.
            m_calls << c;
            reply = answerCall(c);
        }
    }
    // The centre's state has already changed by now; only the answer is late. A client that gives
    // up and sends again meets a centre that has taken the first call.
    if (failure == Failure::Delay)
        reply.delayMs = m_delayMs;
    return reply;
}

// Checks run from the outside in: path, then action and namespace, then script, then the centre in
// memory.
PeerReply FakeCentre::answerCall(const Call& c)
{
    if (c.path != endpointPath.toUtf8())
        return xmlReply("", 404);
    // The double quotes are part of the expected header value. For ChkServer it is the target
    // namespace followed by IService/ChkServer, so `target` has to end with its slash.
    const QByteArray expected = '"' + (target + QStringLiteral("IService/") + c.op).toUtf8() + '"';
    if (c.action != expected || c.opNs != target)
        return xmlReply(faultBody(QStringLiteral("The SOAP action %1 does not match the message %2")
                                      .arg(QString::fromUtf8(c.action), c.op)),
                        500);
    // A script wins over the centre in memory, and the scripted operation then changes no state:
    // with ClearExcludeIDs scripted, `excluded` stays as it was.
    if (m_scripts.contains(c.op))
        return xmlReply(responseBody(c.op, m_scripts.value(c.op)));
    // Tells an operation nobody handles from one that is handled but has no parts to return.
    bool known = false;
    const QList<Part> parts = inMemory(c, &known);
    if (!known)
        return xmlReply(faultBody(QStringLiteral("no answer for ") + c.op), 500);
    return xmlReply(responseBody(c.op, parts));
}

// A chain of tests on the operation's name where the first match returns. `known` starts true and
// is cleared only at the very end, so a new operation has to be added before that point.
QList<FakeCentre::Part> FakeCentre::inMemory(const Call& c, bool* known)
{
    *known = true;
    // An absent member reads as empty text, and so as 0 where toInt() follows.
    auto text = [&c](const QString& name) {
        const Member* m = c.member(name);
        return m ? m->text : QString();
    };
    const QString result = c.op + QStringLiteral("Result");
    // Blocks the serving thread before any state changes, unlike Failure::Delay, which holds back
    // the answer after the change.
    if (reportDelayMs > 0 &&
        (c.op == u"BrSetAccMandeh" || c.op == u"BrSetDsInSanad" || c.op == u"BrNoticetoPayVajh" ||
         c.op == u"N_TmpBill_Record" || c.op == u"sodore_BrFo" || c.op == u"BrSetShiftData"))
        QThread::msleep(reportDelayMs);
    if (c.op == u"ChkServer")
        return {Part::value(result, QStringLiteral("1"))};
    if (c.op == u"SrvVer")
        return {Part::value(result, version)};
    // The code is compared as text, so "07" does not log in to branch 7. All three members must
    // match; otherwise the answer is -1.
    if (c.op == u"ChkBrLogin") {
        const bool ok = text(QStringLiteral("BRCode")) == QString::number(brCode) &&
                        text(QStringLiteral("BrUser")) == user &&
                        text(QStringLiteral("BrPass")) == password;
        return {Part::value(result, ok ? QStringLiteral("1") : QStringLiteral("-1"))};
    }
    if (c.op == u"GetBrConfig")
        return {Part::list(result, QStringLiteral("BranchConfig"),
                           {{{QStringLiteral("BrActState"), QStringLiteral("N")},
                             {QStringLiteral("BrAutoSyncMinute"), QStringLiteral("15")},
                             {QStringLiteral("BrCanTransData"), QStringLiteral("true")},
                             {QStringLiteral("CloseActReason"), {}, true}}})};
    if (c.op == u"GetServerDate")
        return {Part::list(
            result, QStringLiteral("ServerDateTime"),
            {{{QStringLiteral("SDate"), serverDate}, {QStringLiteral("STime"), serverTime}}})};
    // Empties only the exclusion list; confirmed changes stay confirmed and are not listed again.
    if (c.op == u"ClearExcludeIDs") {
        excluded.clear();
        return {Part::value(result, QStringLiteral("true"))};
    }
    if (c.op == u"AppendExcludeIDs") {
        const QString ids = text(QStringLiteral("excludeIDs"));
        // The list must end with a comma: "12,15," is taken, while "12,15" is answered with -1 and
        // adds nothing.
        if (!ids.endsWith(u','))
            return {Part::value(result, QStringLiteral("-1"))};
        for (const QString& id : ids.split(u',', Qt::SkipEmptyParts))
            if (!excluded.contains(id.toInt()))
                excluded << id.toInt();
        // The answer is the size of the whole list, not the number just added. After "12,15,"
        // gives 2, sending "15,16," gives 3, because 15 is already there.
        return {Part::value(result, QString::number(excluded.size()))};
    }
    // Lists the changes that are neither excluded nor confirmed. Kala keeps the goods kinds and
    // Guys the others; any other ObjKind filters nothing.
    if (c.op == u"ws_CntObjList") {
        const QString kind = text(QStringLiteral("ObjKind"));
        QList<Row> rows;
        for (const Change& ch : changes) {
            if (excluded.contains(ch.rowId) || confirmed.contains(ch.rowId))
                continue;
            if (kind.compare(u"Kala", Qt::CaseInsensitive) == 0 && !isGoodsKind(ch.objKind))
                continue;
            if (kind.compare(u"Guys", Qt::CaseInsensitive) == 0 && isGoodsKind(ch.objKind))
                continue;
            rows << Row{{QStringLiteral("EdtDate"), ch.edtDate},
                        {QStringLiteral("EdtKind"), ch.edtKind},
                        {QStringLiteral("EdtTime"), ch.edtTime},
                        {QStringLiteral("ObjCode"), ch.objCode},
                        {QStringLiteral("ObjKind"), ch.objKind},
                        {QStringLiteral("RowID"), QString::number(ch.rowId)}};
        }
        return {Part::list(result, QStringLiteral("CntObjList"), rows)};
    }
    if (c.op == u"DoUpdateUbject") {
        lastToDate = text(QStringLiteral("ToDate"));
        lastToTime = text(QStringLiteral("ToTime"));
        // Confirms the exclusion list as it stands at this moment. The list itself is kept, but
        // its ids now appear neither in the change list nor in the fetches.
        for (int id : excluded)
            confirmed.insert(id);
        return {Part::value(result, QStringLiteral("1"))};
    }
    // The master-data fetches answer the announced changes of their kind.
    static const QHash<QString, std::pair<QString, QString>> fetches = {
        {QStringLiteral("ws_GetKProp1"), {QStringLiteral("Kprp1"), QStringLiteral("KProp1")}},
        {QStringLiteral("ws_GetKProp2"), {QStringLiteral("Kprp2"), QStringLiteral("KProp2")}},
        {QStringLiteral("ws_GetKProp3"), {QStringLiteral("Kprp3"), QStringLiteral("KProp3")}},
        {QStringLiteral("ws_GetKProp4"), {QStringLiteral("Kprp4"), QStringLiteral("KProp4")}},
        {QStringLiteral("ws_GetKProp5"), {QStringLiteral("Kprp5"), QStringLiteral("KProp5")}},
        {QStringLiteral("ws_GetUnitList"), {QStringLiteral("Unit"), QStringLiteral("Units")}},
        {QStringLiteral("ws_GetkalaId"), {QStringLiteral("Kala"), QStringLiteral("KalaId2")}},
        {QStringLiteral("ws_GetKSazandeh"), {QStringLiteral("Saz"), QStringLiteral("KSazandeh")}},
        {QStringLiteral("ws_GIKalaList"), {QStringLiteral("GIKala"), QStringLiteral("GIKala")}},
        {QStringLiteral("ws_GetDisCountList"),
         {QStringLiteral("Discount"), QStringLiteral("Br_DiscountList")}},
        {QStringLiteral("ws_GetGuysId"), {QStringLiteral("Guys"), QStringLiteral("Guys")}},
        {QStringLiteral("GetGuyGroup"), {QStringLiteral("GGroup"), QStringLiteral("GuyGroup")}},
        {QStringLiteral("GetGuyRegion"), {QStringLiteral("GRegion"), QStringLiteral("GuyRegion")}},
    };
    // A fetch gives the changes the list leaves out: excluded but not yet confirmed. Take a Unit
    // change with row 12: it is listed at first; after AppendExcludeIDs with "12," ws_GetUnitList
    // returns it instead; after DoUpdateUbject neither does. Fetching before excluding gives an
    // empty list.
    if (fetches.contains(c.op)) {
        // value() returns a temporary pair; binding it to a const reference keeps it alive for the
        // rest of the block.
        const auto& [kind, rowType] = fetches.value(c.op);
        QList<Row> rows;
        for (const Change& ch : changes)
            if (ch.objKind.trimmed().compare(kind, Qt::CaseInsensitive) == 0 &&
                excluded.contains(ch.rowId) && !confirmed.contains(ch.rowId))
                rows << (Row{{QStringLiteral("RowID"), QString::number(ch.rowId)}} + ch.row);
        return {Part::list(result, rowType, rows)};
    }
    // Not tied to the exclusion list. An unknown discount id gives an empty list, not a fault.
    if (c.op == u"ws_GetDisCountKala")
        return {Part::list(result, QStringLiteral("Br_DiscountKala"),
                           discountGoods.value(text(QStringLiteral("DisCountID")).toInt()))};
    if (c.op == u"ws_GetKalaOCodeList")
        return {Part::list(result, QStringLiteral("KalaOCode"), subCodes)};
    // Each call uses up a code, 90001 and then 90002 by default, even when the same customer is
    // sent twice.
    if (c.op == u"New_Guys")
        return {Part::value(result, QStringLiteral("1")),
                Part::value(QStringLiteral("pNewGCode"), QString::number(nextGuyCode++))};
    // The empty entry is what makes the id known: N_TmpBill_Record and the shift invoices refuse
    // an id that is not in tmpInvoices.
    if (c.op == u"New_TmpHFactor") {
        const int id = nextTmpId++;
        tmpInvoices.insert(id, {});
        return {Part::value(result, QString::number(id))};
    }
    // Checks one batch of lines against its control group. In "2,5,130,3#A,2,50,1#B,3,10,2" the
    // control says 2 lines, second fields 2+3=5, products 2x50+3x10=130 and fourth fields 1+2=3.
    // The answers are -2 for an unknown invoice, -4 for a wrong shape, -8 for sums that do not
    // match and 1 when the lines are stored.
    if (c.op == u"N_TmpBill_Record") {
        auto answer = [&](int code) {
            return QList<Part>{Part::value(result, QString::number(code)),
                               Part::value(QStringLiteral("Id_NIR"), QStringLiteral("0"))};
        };
        const int id = text(QStringLiteral("Tmp_Id")).toInt();
        if (!tmpInvoices.contains(id))
            return answer(-2);
        const QStringList groups = text(QStringLiteral("streamedParams")).split(u'#');
        const QStringList control = groups.value(0).split(u',');
        // The announced count must equal the groups after the first, 20 at most. An empty text
        // splits into one empty group, so its control has a single field and is refused here.
        if (control.size() != 4 || control.at(0).toInt() != groups.size() - 1 ||
            groups.size() - 1 > 20)
            return answer(-4);
        double second = 0, middle = 0, fourth = 0;
        QList<TmpLine> lines;
        for (int i = 1; i < groups.size(); ++i) {
            const QStringList f = groups.at(i).split(u',');
            if (f.size() != 4)
                return answer(-4);
            lines << TmpLine{f[0], f[1], f[2], f[3]};
            second += f[1].toDouble();
            middle += f[1].toDouble() * f[2].toDouble();
            fourth += f[3].toDouble();
        }
        // Scripted answers come after the shape checks but before the sums, and no lines are
        // stored with them, whatever the answer is.
        if (!batchAnswers.isEmpty())
            return answer(batchAnswers.takeFirst());
        // 0.0001 absorbs the rounding of doubles. The middle sum gets 1 more per line: truncating
        // three line amounts to whole numbers loses less than 3 in all.
        auto near = [](double a, const QString& b, double slack) {
            return qAbs(a - b.toDouble()) < 0.0001 + slack;
        };
        // The middle sum may be made of line amounts truncated or rounded to whole rials, and
        // the last one of the fourth fields or of quantity x fourth field (a return's discount).
        double weighted = 0;
        for (const TmpLine& l : lines)
            weighted += l.second.toDouble() * l.fourth.toDouble();
        // For the example above the last control may be 3, the plain sum, or 2x1+3x2=8, the
        // weighted one. The sum of the second fields gets no extra slack.
        if (!near(second, control[1], 0) || !near(middle, control[2], double(lines.size())) ||
            !(near(fourth, control[3], 0) || near(weighted, control[3], 0)))
            return answer(-8);
        // Batches add up on the invoice; sending the same one again stores its lines a second
        // time.
        tmpInvoices[id] += lines;
        return answer(1);
    }
    // Receipts and issue documents share this code and differ in their source list, their reports
    // and the field names.
    if (c.op == u"GetBr_RList" || c.op == u"GetBr_HList") {
        const bool receipt = c.op == u"GetBr_RList";
        QList<Row> rows;
        for (const Document& d : receipt ? receipts : issues) {
            const QList<Report>& done = receipt ? receiptReports : issueReports;
            // A document leaves the list once a report carries its number. The match is on
            // `number`, while the detail calls below look it up by `id`.
            if (std::any_of(done.begin(), done.end(),
                            [&d](const Report& r) { return r.centreNumber == d.number; }))
                continue;
            double sum = 0;
            for (const DocLine& l : d.lines)
                sum += l.qty.toDouble() * l.price.toDouble();
            // The defaults follow the lines: 2 x 50 and 3 x 10 announce 2 items and "130.0000".
            // Setting `items` or `sum` lets a test announce totals that disagree with the lines.
            const QString items = QString::number(d.items < 0 ? d.lines.size() : d.items);
            const QString total = d.sum.isEmpty() ? QString::number(sum, 'f', 4) : d.sum;
            const QString date = QStringLiteral("2026-12-18T00:00:00");
            // Both rows name their fields in ordinal alphabetical order, capitals before small
            // letters. Only an issue document has the branch's request number, nil when `request`
            // is 0.
            if (receipt)
                rows << Row{{QStringLiteral("BR_RKind"), d.kind},
                            {QStringLiteral("Br_IDR"), QString::number(d.id)},
                            {QStringLiteral("Br_NuR"), QString::number(d.number)},
                            {QStringLiteral("Br_RDate"), date},
                            {QStringLiteral("Br_RDesc"), {}, true},
                            {QStringLiteral("Br_RItem"), items},
                            {QStringLiteral("Br_RNote"), {}, true},
                            {QStringLiteral("Br_RSPrice"), total},
                            {QStringLiteral("Br_RSTakh"), QStringLiteral("0")},
                            {QStringLiteral("Br_RUTakh"), QStringLiteral("0")}};
            else
                rows << Row{{QStringLiteral("BR_HKind"), d.kind},
                            {QStringLiteral("Br_DraftNuInBranch"),
                             d.request ? QString::number(d.request) : QString(), d.request == 0},
                            {QStringLiteral("Br_HDate"), date},
                            {QStringLiteral("Br_HDesc"), {}, true},
                            {QStringLiteral("Br_HItem"), items},
                            {QStringLiteral("Br_HNote"), {}, true},
                            {QStringLiteral("Br_HSPrice"), total},
                            {QStringLiteral("Br_HSTakh"), QStringLiteral("0")},
                            {QStringLiteral("Br_HUTakh"), QStringLiteral("0")},
                            {QStringLiteral("Br_IDH"), QString::number(d.id)},
                            {QStringLiteral("Br_NuH"), QString::number(d.number)}};
        }
        return {Part::list(
            result, receipt ? QStringLiteral("Br_RList") : QStringLiteral("Br_HList"), rows)};
    }
    // Looks in the full document list, so a document already reported still gives its lines. An
    // unknown id gives an empty list.
    if (c.op == u"GetBr_DR" || c.op == u"GetBr_DH") {
        const bool receipt = c.op == u"GetBr_DR";
        const int id = text(receipt ? QStringLiteral("BR_RId") : QStringLiteral("BR_HId")).toInt();
        QList<Row> rows;
        for (const Document& d : receipt ? receipts : issues) {
            if (d.id != id)
                continue;
            for (const DocLine& l : d.lines)
                rows << Row{{QStringLiteral("KCode"), l.code},
                            {QStringLiteral("K_Arzesh"), l.arzesh},
                            {QStringLiteral("K_Hazine"), l.hazine},
                            {QStringLiteral("K_Price"), l.price},
                            {QStringLiteral("K_Qty"), l.qty},
                            {QStringLiteral("K_Takh"), l.takh},
                            {QStringLiteral("K_Tax"), l.tax},
                            {QStringLiteral("SumPrice"), QStringLiteral("0")}};
        }
        return {
            Part::list(result, receipt ? QStringLiteral("Br_DR") : QStringLiteral("Br_DH"), rows)};
    }
    if (c.op == u"SetBrRasidProps" || c.op == u"SetBrHavalehProps") {
        const bool receipt = c.op == u"SetBrRasidProps";
        // One queue serves both kinds of report, so scripted answers are used up in the order the
        // calls arrive.
        const int answer = reportAnswers.isEmpty() ? 1 : reportAnswers.takeFirst();
        // Only the answer 1 records the report and so takes the document off the list. After any
        // other answer it stays listed and can be reported again.
        if (answer == 1) {
            const Report r{
                text(receipt ? QStringLiteral("Br_NuR") : QStringLiteral("Br_NuH")).toInt(),
                text(receipt ? QStringLiteral("BrNuKh") : QStringLiteral("BrNuBKh")).toInt(),
                text(QStringLiteral("BrRefId")).toLongLong()};
            (receipt ? receiptReports : issueReports) << r;
            // Receipt number 12 leaves the line "R 12", issue document 12 the line "H 12".
            durable((receipt ? "R " : "H ") + QByteArray::number(r.centreNumber));
        }
        return {Part::value(result, QString::number(answer))};
    }
    // Drops sales and returns alike, but only where shift, cash desk and cashier all match, so a
    // shift can be sent again without its invoices counting twice. The answer is 1 even when
    // nothing matched.
    if (c.op == u"del_BrPrePosShift") {
        const int shift = text(QStringLiteral("PosShiftID")).toInt();
        const QString cash = text(QStringLiteral("BrChCode")),
                      cashier = text(QStringLiteral("BrChrCode"));
        shiftInvoices.erase(std::remove_if(shiftInvoices.begin(), shiftInvoices.end(),
                                           [&](const ShiftInvoice& i) {
                                               return i.shift == shift && i.cash == cash &&
                                                      i.cashier == cashier;
                                           }),
                            shiftInvoices.end());
        return {Part::value(result, QStringLiteral("1"))};
    }
    if (c.op == u"sodore_BrFo" || c.op == u"sodore_BrBFo") {
        const bool sales = c.op == u"sodore_BrFo";
        const int tmp = text(QStringLiteral("Tmp_Id")).toInt();
        // 0 here means "issue it" and is replaced below by the new action id; a scripted value
        // other than 0 is returned as it is.
        int answer = issueAnswers.isEmpty() ? 0 : issueAnswers.takeFirst();
        // An unknown temporary invoice overrides a scripted answer, which has already left the
        // queue.
        if (!tmpInvoices.contains(tmp))
            answer = -1;
        int act = 0;
        // The first invoice issued with the defaults returns 9000 both as the result and as
        // BrActID. A refused one uses up no id and returns BrActID 0. The temporary invoice stays
        // in tmpInvoices either way.
        if (answer == 0) {
            act = nextActionId++;
            answer = act;
            shiftInvoices << ShiftInvoice{text(QStringLiteral("BrNuShift")).toInt(),
                                          text(QStringLiteral("BrChCode")),
                                          text(QStringLiteral("BrChrCode")),
                                          text(QStringLiteral("_Desc")),
                                          sales,
                                          tmp,
                                          text(QStringLiteral("_Items")),
                                          text(QStringLiteral("_SPrice")),
                                          text(QStringLiteral("_STakh")),
                                          text(QStringLiteral("_UnTack"))};
            durable((sales ? "F " : "B ") + text(QStringLiteral("BrNuShift")).toLatin1());
        }
        return {Part::value(result, QString::number(answer)),
                Part::value(QStringLiteral("BrActID"), QString::number(act))};
    }
    if (c.op == u"GetBr_ApproveChangePriceH") {
        QList<Row> rows;
        for (const Approval& a : approvals) {
            // A mark begins with the approval's id, so the part before the first bar decides
            // whether the approval is still listed.
            if (std::any_of(approvalMarks.begin(), approvalMarks.end(), [&a](const QString& m) {
                    return m.section(u'|', 0, 0).toInt() == a.id;
                }))
                continue;
            rows << Row{{QStringLiteral("Br_AppDate"), QStringLiteral("2026-12-18T00:00:00")},
                        {QStringLiteral("Br_AppDesc"), a.desc},
                        {QStringLiteral("Br_AppID"), QString::number(a.id)},
                        {QStringLiteral("Br_AppKind"), {}, true}};
        }
        return {Part::list(result, QStringLiteral("Br_ApproveChangePriceH"), rows)};
    }
    // Gives the lines of marked approvals too. rID counts from 1 over the whole answer.
    if (c.op == u"GetBr_ApproveChangePriceD") {
        const int id = text(QStringLiteral("ApproveID")).toInt();
        QList<Row> rows;
        int rowId = 1;
        for (const Approval& a : approvals)
            if (a.id == id)
                for (const auto& [code, price] : a.lines)
                    rows << Row{{QStringLiteral("AppID"), QString::number(id)},
                                {QStringLiteral("K_Code"), code},
                                {QStringLiteral("NewPrice"), price},
                                {QStringLiteral("rID"), QString::number(rowId++)}};
        return {Part::list(result, QStringLiteral("Br_ApproveChangePriceD"), rows)};
    }
    if (c.op == u"SetBrApproveProps") {
        const int answer = approveAnswers.isEmpty() ? 123 : approveAnswers.takeFirst();
        // Only 123 keeps the mark and so takes the approval off the list; any other answer leaves
        // it there for another try.
        if (answer == 123)
            approvalMarks << QStringList{text(QStringLiteral("ApproveID")),
                                         text(QStringLiteral("TmpId")),
                                         text(QStringLiteral("BrRefId"))}
                                 .join(u'|');
        return {Part::value(result, QString::number(answer))};
    }
    if (c.op == u"Sabte_BrDraft") {
        const int answer = draftAnswers.isEmpty() ? 1 : draftAnswers.takeFirst();
        // A number is spent only on the answer 1: the first draft gets 70 by default, while a
        // refused one returns 0 and leaves the counter alone.
        const int number = answer == 1 ? nextDraftNumber++ : 0;
        if (answer == 1)
            drafts << QStringList{text(QStringLiteral("Br_DraftNuInBranch")),
                                  text(QStringLiteral("D_Type")), text(QStringLiteral("Tmp_Id"))}
                          .join(u'|');
        return {Part::value(result, QString::number(answer)),
                Part::value(QStringLiteral("NuDraft"), QString::number(number))};
    }
    if (c.op == u"BrSabteStockTacking") {
        const int answer = stockTakingAnswers.isEmpty() ? 123 : stockTakingAnswers.takeFirst();
        // Success is 123 here, not 1 as for the drafts; other answers record nothing.
        if (answer == 123)
            stockTakings << QStringList{text(QStringLiteral("BrSTNumInBr")),
                                        text(QStringLiteral("TmpId"))}
                                .join(u'|');
        return {Part::value(result, QString::number(answer))};
    }
    // Has no scripted answers: each verdict is recorded and answered with 1.
    if (c.op == u"SetResultStockTacking") {
        stockResults << QStringList{text(QStringLiteral("BrSt_Num")),
                                    text(QStringLiteral("NuFactorKasr")),
                                    text(QStringLiteral("NuFactorAdd"))}
                            .join(u'|');
        return {Part::value(result, QStringLiteral("1"))};
    }
    if (c.op == u"BrSetAccMandeh") {
        const int answer = balanceAnswers.isEmpty() ? 1 : balanceAnswers.takeFirst();
        // Any answer from 0 up counts as taken, so a scripted 0 still records the balance. Records
        // are appended, so the same account sent twice appears twice.
        if (answer >= 0)
            balances << QStringList{text(QStringLiteral("AccKind")),
                                    text(QStringLiteral("AccCode")),
                                    text(QStringLiteral("AccName")),
                                    text(QStringLiteral("AccValue"))}
                            .join(u'|');
        return {Part::value(result, QString::number(answer))};
    }
    if (c.op == u"BrSetDsInSanad") {
        const int answer = postingAnswers.isEmpty() ? 1 : postingAnswers.takeFirst();
        if (answer >= 0) {
            QStringList f;
            // The order of these names fixes the layout of the recorded text. BrDs_Nu must stay
            // first, because the durable line takes its number from f[0].
            for (const char* n : {"BrDs_Nu", "BrDs_Kind", "Acc_Bedeh", "Acc_Bestan", "AccN_Bedeh",
                                  "AccN_Bestan", "Ds_Date", "Ds_Price", "Ds_Note", "D_Nubarge"})
                f << text(QString::fromLatin1(n));
            postings << f.join(u'|');
            durable("P " + f[0].toLatin1());
        }
        return {Part::value(result, QString::number(answer))};
    }
    if (c.op == u"BrNoticetoPayVajh") {
        // Taken from the queue once; the same value then decides the record, the durable line and
        // the reply, so the three agree.
        const int answer = noticeAnswers.isEmpty() ? 1 : noticeAnswers.takeFirst();
        if (answer >= 0)
            notices << QStringList{text(QStringLiteral("Br_NuVajh")),
                                   text(QStringLiteral("VajhDate")),
                                   text(QStringLiteral("VajhPrice")),
                                   text(QStringLiteral("NoteVajh"))}
                           .join(u'|');
        if (answer >= 0)
            durable("N " + text(QStringLiteral("Br_NuVajh")).toLatin1());
        return {Part::value(result, QString::number(answer))};
    }
    if (c.op == u"BrSetShiftData") {
        // One standing answer, not a queue: it holds for each call until a test changes it. Its
        // default 0 counts as taken, and a negative value records nothing.
        if (shiftDataAnswer >= 0)
            shiftSummaries << QStringList{text(QStringLiteral("BrShiftID")),
                                          text(QStringLiteral("BrChCode")),
                                          text(QStringLiteral("BrChrCode")),
                                          text(QStringLiteral("ShiftDate")),
                                          text(QStringLiteral("TotFoNumber")),
                                          text(QStringLiteral("TotFoAmount")),
                                          text(QStringLiteral("TotBfoNumber")),
                                          text(QStringLiteral("TotBfoAmount")),
                                          text(QStringLiteral("ShiftVajhDetail"))}
                                  .join(u'|');
        if (shiftDataAnswer >= 0)
            durable("M " + text(QStringLiteral("BrShiftID")).toLatin1());
        // The reply has a second member named plainly `result`, apart from BrSetShiftDataResult;
        // it is 0 whatever the answer is.
        return {Part::value(result, QString::number(shiftDataAnswer)),
                Part::value(QStringLiteral("result"), QStringLiteral("0"))};
    }
    *known = false;
    // Reached only when no operation matched; answerCall() then drops the empty list and answers
    // with a fault naming the operation.
    return {};
}

} // namespace tavrik::test
