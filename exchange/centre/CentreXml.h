#pragma once

// The centre's messages on the wire. Written strictly: the assigned members only, in the
// table's order, each in its namespace (a request's members in the target namespace, rows and
// their members in the data-contract namespace). Read tolerantly: members are found by local
// name and namespace whatever their order or prefix, unknown elements are skipped, a nil or
// missing element leaves its member absent; but every value read is checked against its wire
// type and width and every list is bounded, and a value that does not fit is an error, never a
// value cut or coerced.

#include "exchange/centre/CentreMessages.h"
#include "platform/net/NetError.h"
#include "platform/net/Soap.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace tavrik::exchange::centre {

// The two namespaces of the service: the target namespace (the operations and their members)
// and the data-contract namespace (the rows and their members).
struct Namespaces
{
    QString target = QStringLiteral("http://tempuri.org/");
    QString contract = QStringLiteral("http://schemas.datacontract.org/2004/07/CenterService");
};

// The longest list the branch takes in one answer, and the longest text of a member without a
// width of its own.
inline constexpr int kMaxListRows = 200000;
inline constexpr int kMaxTextChars = 100000;

// The wire's text of a value.
QString WireText(const QString& v);
QString WireText(qint32 v);
QString WireText(qint16 v);
QString WireText(qint64 v);
QString WireText(quint8 v);
QString WireText(bool v);
QString WireText(double v);
QString WireText(const Decimal& v);
QString WireText(const DateTime& v);

// The value of a wire text, or false when it is not one (the text as read, whitespace and all).
bool ReadWire(QStringView text, QString& out, int width);
bool ReadWire(QStringView text, qint32& out, int width);
bool ReadWire(QStringView text, qint16& out, int width);
bool ReadWire(QStringView text, qint64& out, int width);
bool ReadWire(QStringView text, quint8& out, int width);
bool ReadWire(QStringView text, bool& out, int width);
bool ReadWire(QStringView text, double& out, int width);
bool ReadWire(QStringView text, Decimal& out, int width);
bool ReadWire(QStringView text, DateTime& out, int width);

namespace detail {

[[noreturn]] void invalidValue(const char* record, const char* member, const char* why);
bool isNil(const QXmlStreamReader& x);

struct WriteVisitor
{
    QXmlStreamWriter& w;
    const QString& ns;
    const QString& rowNs;

    template <class T> void operator()(const char* name, Member<T>& m, MemberInfo)
    {
        if (m.present())
            w.writeTextElement(ns, QString::fromLatin1(name), WireText(m.value()));
    }
    template <class Row> void operator()(const char* name, Member<QList<Row>>& m, MemberInfo);
};

template <class R>
void writeRecordMembers(QXmlStreamWriter& w, R& r, const QString& ns, const QString& rowNs)
{
    WriteVisitor v{w, ns, rowNs};
    visitMembers(r, v);
}

template <class Row>
void WriteVisitor::operator()(const char* name, Member<QList<Row>>& m, MemberInfo)
{
    if (!m.present())
        return;
    w.writeStartElement(ns, QString::fromLatin1(name));
    for (const Row& row : m.value()) {
        w.writeStartElement(rowNs, QString::fromLatin1(Row::kTypeName));
        writeRecordMembers(w, const_cast<Row&>(row), rowNs, rowNs);
        w.writeEndElement();
    }
    w.writeEndElement();
}

// The names of a record's members in wire order.
struct NameCollector
{
    QStringList names;
    template <class M> void operator()(const char* name, M&, MemberInfo)
    {
        names << QString::fromLatin1(name);
    }
};
template <class R> const QStringList& memberNames()
{
    static const QStringList names = [] {
        R r;
        NameCollector c;
        visitMembers(r, c);
        return c.names;
    }();
    return names;
}

template <class R>
void readRecord(QXmlStreamReader& x, R& r, const QString& ns, const QString& rowNs);

// Reads the current element into the member at `target` (counted in wire order).
template <class R> struct ReadAt
{
    QXmlStreamReader& x;
    const QString& rowNs;
    int target;
    int k = 0;

    template <class T> void operator()(const char* name, Member<T>& m, MemberInfo info)
    {
        if (k++ != target)
            return;
        if (isNil(x)) {
            m.reset();
            net::SkipElement(x);
            return;
        }
        const QString text = x.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (x.error() == QXmlStreamReader::UnexpectedElementError)
            invalidValue(R::kTypeName, name, "holds elements where a value belongs");
        if (x.hasError())
            throw net::NetError(
                net::NetError::Kind::Malformed,
                QStringLiteral("the centre's answer is not readable XML: %1").arg(x.errorString()));
        if (!ReadWire(text, m.assign(), info.width))
            invalidValue(R::kTypeName, name, "is not a value of its type or is too long");
    }
    template <class Row> void operator()(const char* name, Member<QList<Row>>& m, MemberInfo)
    {
        if (k++ != target)
            return;
        if (isNil(x)) {
            m.reset();
            net::SkipElement(x);
            return;
        }
        QList<Row>& list = m.assign();
        list.clear();
        const QLatin1StringView item(Row::kTypeName);
        while (x.readNextStartElement()) {
            if (x.name() != item || x.namespaceUri() != rowNs) {
                net::SkipElement(x);
                continue;
            }
            if (list.size() >= kMaxListRows)
                invalidValue(R::kTypeName, name, "holds more rows than the branch takes");
            if (isNil(x)) {
                net::SkipElement(x);
                continue;
            }
            Row row;
            readRecord(x, row, rowNs, rowNs);
            list.append(std::move(row));
        }
    }
};

// Reads the children of the current element into `r`; returns at its end element.
template <class R>
void readRecord(QXmlStreamReader& x, R& r, const QString& ns, const QString& rowNs)
{
    const QStringList& names = memberNames<R>();
    int cursor = 0;
    while (x.readNextStartElement()) {
        int found = -1;
        if (x.namespaceUri() == ns) {
            const QStringView local = x.name();
            // Members come in order from a well-behaved centre: try the next one first.
            for (int n = 0; n < names.size() && found < 0; ++n) {
                const int i = (cursor + n) % int(names.size());
                if (local == names.at(i))
                    found = i;
            }
        }
        if (found < 0) {
            net::SkipElement(x);
            continue;
        }
        cursor = found + 1;
        ReadAt<R> at{x, rowNs, found};
        visitMembers(r, at);
    }
    if (x.hasError())
        throw net::NetError(
            net::NetError::Kind::Malformed,
            QStringLiteral("the centre's answer is not readable XML: %1").arg(x.errorString()));
}

} // namespace detail

// The request envelope of an operation.
template <class Op> QByteArray WriteRequest(const Op& request, const Namespaces& ns)
{
    return net::WriteSoapEnvelope([&](QXmlStreamWriter& w) {
        w.writeDefaultNamespace(ns.target);
        w.writeStartElement(ns.target, QString::fromLatin1(Op::kTypeName));
        detail::writeRecordMembers(w, const_cast<Op&>(request), ns.target, ns.contract);
        w.writeEndElement();
    });
}

// The answer envelope of an operation (what the centre writes; for fakes and round trips).
template <class Response> QByteArray WriteResponse(const Response& response, const Namespaces& ns)
{
    return net::WriteSoapEnvelope([&](QXmlStreamWriter& w) {
        w.writeDefaultNamespace(ns.target);
        w.writeNamespace(ns.contract, QStringLiteral("a"));
        w.writeStartElement(ns.target, QString::fromLatin1(Response::kTypeName));
        detail::writeRecordMembers(w, const_cast<Response&>(response), ns.target, ns.contract);
        w.writeEndElement();
    });
}

// A request read back from its envelope (the members found as the answers' are).
template <class Op> Op ReadRequest(const QByteArray& body, const Namespaces& ns)
{
    QXmlStreamReader x(body);
    net::OpenSoapBody(x);
    if (x.name() != QLatin1StringView(Op::kTypeName) || x.namespaceUri() != ns.target)
        throw net::NetError(net::NetError::Kind::Malformed,
                            QStringLiteral("the request is %1, not %2")
                                .arg(x.name().toString(), QLatin1StringView(Op::kTypeName)));
    Op r;
    detail::readRecord(x, r, ns.target, ns.contract);
    return r;
}

// The answer of operation Op read from a reply's body: a fault raises net::SoapFaultError, an
// answer that is not Op's response or holds a value that does not fit raises net::NetError.
template <class Op> typename Op::Response ReadResponse(const QByteArray& body, const Namespaces& ns)
{
    QXmlStreamReader x(body);
    net::OpenSoapBody(x);
    const QString expected = QString::fromLatin1(Op::kTypeName) + QStringLiteral("Response");
    if (x.name() != expected || x.namespaceUri() != ns.target)
        throw net::NetError(net::NetError::Kind::Malformed,
                            QStringLiteral("the centre answered %1 where %2 was expected")
                                .arg(x.name().toString(), expected));
    typename Op::Response r;
    detail::readRecord(x, r, ns.target, ns.contract);
    // The rest of the envelope must be whole too: an answer cut short is not an answer.
    while (!x.atEnd())
        x.readNext();
    if (x.hasError())
        throw net::NetError(
            net::NetError::Kind::Malformed,
            QStringLiteral("the centre's answer is not readable XML: %1").arg(x.errorString()));
    return r;
}

} // namespace tavrik::exchange::centre
