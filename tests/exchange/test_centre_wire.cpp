// The centre's messages on the wire without a peer: the port type's operations from the one
// table, golden request bodies over a dozen operations (empty wrappers without credentials, the
// login's members in order, decimals as plain text, members never sent, an assigned empty text
// present), answers read tolerantly (absent and nil members stay absent, a missing list is
// empty, row members under their exact names, other prefixes and order, a date-time's literal
// date) and refused when a value does not fit its type, width or bound; the texts inside the
// string members; the branch password sealed at rest.
#include "exchange/centre/CentreFormats.h"
#include "exchange/centre/CentrePassword.h"
#include "exchange/centre/CentreXml.h"
#include "tests/support/PrintQString.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik::exchange::centre;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::net::NetError;

namespace {

// Checks the message format in memory, with the default namespaces held here shared by writer and
// reader. Requests go through WriteRequest and are compared with literal bodies; answers are put
// together by the helpers answer and list and go through ReadResponse. Two visitors over the same
// member tables, Filler and Texts, carry the round trip of the operations: one gives the members
// values, the other turns a record into lines that can be compared. The closing tests need no
// envelope: they cover the texts packed inside string members and the sealing of the password with
// a key file in a temporary directory.
const Namespaces kNs;

// The password contains the three characters that XML text has to escape, so a body built with
// this login also tests the escaping.
Credentials login()
{
    return {7, QStringLiteral("branch7"), QStringLiteral("p<&>ss")};
}

// The wrapper element of a request envelope, as written.
QByteArray wrapperOf(const QByteArray& envelope)
{
    // The default namespace is declared on the Body, so the operation's element and its members
    // are written without a prefix; the golden texts below rely on that.
    const QByteArray open = "<soap:Body xmlns=\"http://tempuri.org/\">";
    const qsizetype from = envelope.indexOf(open);
    const qsizetype to = envelope.indexOf("</soap:Body>");
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_GE(from, 0) << envelope.toStdString();
    EXPECT_TRUE(envelope.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                                    "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""));
    return envelope.mid(from + open.size(), to - from - open.size());
}

TEST(CentreTable, TheOperationsInTheirOrderWithTheirOddSpellings)
{
    // Stops the test when the size differs, since fixed positions up to 57 are read below.
    ASSERT_EQ(kOperations.size(), 58u);
    // The numbers count from one and the array from zero, so the operation numbered 25 stands at
    // position 24.
    for (size_t i = 0; i < kOperations.size(); ++i)
        EXPECT_EQ(kOperations[i].number, int(i) + 1);
    EXPECT_STREQ(kOperations[0].name, "ChkServer");
    EXPECT_FALSE(kOperations[0].credentials);
    EXPECT_FALSE(kOperations[1].credentials);
    // From the third operation on, a login is required; only the two checks before it go without.
    for (size_t i = 2; i < kOperations.size(); ++i)
        EXPECT_TRUE(kOperations[i].credentials) << kOperations[i].name;
    // The odd spellings are the names that go over the wire as element names, so correcting one
    // would produce a request the centre does not know.
    EXPECT_STREQ(kOperations[24].name, "ws_GetKPriec");
    EXPECT_STREQ(kOperations[36].name, "chkBrStockTackingStatus");
    EXPECT_STREQ(kOperations[46].name, "DoUpdateUbject");
    EXPECT_STREQ(kOperations[57].name, "New_Guys");
    // Row members in the table's (ordinal) order: capitals first.
    EXPECT_EQ(detail::memberNames<rows::Guys>().mid(37), (QStringList{"Tel", "Web", "mobile"}));
    const QStringList kala = detail::memberNames<rows::KalaId2>();
    // Ordinal again: the capital R of K_PrRe sorts before the small o of K_PropID1, where an order
    // that ignores case would turn the two round.
    EXPECT_LT(kala.indexOf("K_PrRe"), kala.indexOf("K_PropID1"));
    EXPECT_LT(kala.indexOf("Make_Flag"), kala.indexOf("Model_Flag"));
    EXPECT_EQ(kala.size(), 39);
    EXPECT_EQ(detail::memberNames<rows::Br_DR>(), detail::memberNames<rows::Br_DH>());
    EXPECT_EQ(detail::memberNames<rows::KProp3>().mid(0, 3),
              (QStringList{"KPr3_Desc", "KPr3_ID", "KPr3_Name"}));
    // A request is not sorted: the three credential members come first, then the operation's own
    // in the order they are declared.
    EXPECT_EQ(detail::memberNames<BrSetShiftData>().mid(0, 4),
              (QStringList{"BRCode", "BrUser", "BrPass", "BrShiftID"}));
    EXPECT_EQ(detail::memberNames<GetKalaMojodiOnOtherBr>().last(), u"WtihCnt");
    EXPECT_TRUE(detail::memberNames<sodore_BrFo>().contains(u"_UnTack"));
    EXPECT_EQ(detail::memberNames<chkBrStockTackingStatus>().last(), u"BtSTK_Num");
}

TEST(CentreWire, GoldenRequestBodies)
{
    QList<std::pair<const char*, QByteArray>> cases;
    // Compares at once, so a failure names the case that was being built; the envelope around the
    // wrapper is checked by wrapperOf on the way.
    auto add = [&cases](const char* what, const QByteArray& envelope, const QByteArray& expected) {
        cases.append({what, expected});
        EXPECT_EQ(wrapperOf(envelope), expected) << what;
    };
    // An operation without members is written as a self-closed element.
    add("the empty check", WriteRequest(ChkServer{}, kNs), "<ChkServer/>");
    add("the version", WriteRequest(SrvVer{}, kNs), "<SrvVer/>");
    {
        // The login's & and angle brackets have to arrive as entities: p<&>ss becomes
        // p&lt;&amp;&gt;ss.
        ChkBrLogin r;
        setCredentials(r, login());
        add("the login in order", WriteRequest(r, kNs),
            "<ChkBrLogin><BRCode>7</BRCode><BrUser>branch7</BrUser>"
            "<BrPass>p&lt;&amp;&gt;ss</BrPass></ChkBrLogin>");
    }
    {
        AppendExcludeIDs r;
        setCredentials(r, login());
        // The comma after the last number belongs to the text and is sent as it stands.
        r.excludeIDs = QStringLiteral("11,12,");
        add("the exclusion list", WriteRequest(r, kNs),
            "<AppendExcludeIDs><BRCode>7</BRCode><BrUser>branch7</BrUser>"
            "<BrPass>p&lt;&amp;&gt;ss</BrPass><excludeIDs>11,12,</excludeIDs></AppendExcludeIDs>");
    }
    {
        sodore_BrFo r; // the caller never sends _Desc
        // No credentials are set from here on, and the golden bodies show none: unassigned members
        // leave no element, whatever their place.
        r.Tmp_Id = 501;
        r.BrNuShift = 12;
        r.BrChCode = QStringLiteral("1");
        r.BrChrCode = QStringLiteral("کاشیر");
        // Trailing zeros are dropped when a decimal is made from a number: 12.500 is sent as 12.5,
        // and the price below as 1250000.5.
        r._Items = Decimal::from(*Quantity::parse(u"12.500"));
        r._SPrice = Decimal::from(*Currency::parse(u"1250000.5000"));
        // A zero that was assigned is sent as 0. Only a member never assigned is left out, so zero
        // and "not given" stay apart.
        r._STakh = Decimal::from(Currency());
        r._UnTack = Decimal::from(-*Currency::parse(u"2000"));
        add("a branch invoice's decimals as plain text", WriteRequest(r, kNs),
            QByteArray("<sodore_BrFo><Tmp_Id>501</Tmp_Id><BrNuShift>12</BrNuShift>"
                       "<BrChCode>1</BrChCode><BrChrCode>") +
                QStringLiteral("کاشیر").toUtf8() +
                "</BrChrCode><_Items>12.5</_Items><_SPrice>1250000.5</_SPrice><_STakh>0</_STakh>"
                "<_UnTack>-2000</_UnTack></sodore_BrFo>");
    }
    {
        Sabte_BrDraft r; // Desc and DNote are never sent
        r.Tmp_Id = 9;
        r.D_Kind = QStringLiteral("1");
        r.D_Type = QStringLiteral("3");
        r.Br_DraftNuInBranch = 44;
        add("a draft without Desc and DNote", WriteRequest(r, kNs),
            "<Sabte_BrDraft><Tmp_Id>9</Tmp_Id><D_Kind>1</D_Kind><D_Type>3</D_Type>"
            "<Br_DraftNuInBranch>44</Br_DraftNuInBranch></Sabte_BrDraft>");
    }
    {
        BrSetShiftData r;
        r.BrShiftID = 3;
        r.ShiftDate = QStringLiteral("1405/09/27");
        r.TotFoNumber = 2;
        // A double goes out in plain digits too, without an exponent or padded decimals.
        r.TotFoAmount = 12345678.5;
        r.TotBfoNumber = 0;
        r.TotBfoAmount = 0;
        r.TotHazine = 0;
        r.TotDaramad = 0;
        add("a shift without CloseShiftDateInBr, doubles", WriteRequest(r, kNs),
            "<BrSetShiftData><BrShiftID>3</BrShiftID><ShiftDate>1405/09/27</ShiftDate>"
            "<TotFoNumber>2</TotFoNumber><TotFoAmount>12345678.5</TotFoAmount>"
            "<TotBfoNumber>0</TotBfoNumber><TotBfoAmount>0</TotBfoAmount><TotHazine>0</TotHazine>"
            "<TotDaramad>0</TotDaramad></BrSetShiftData>");
    }
    {
        New_Guys r;
        // Quotation marks are escaped as &quot; even inside element text, so the golden body has
        // to spell them that way.
        r.GName = QStringLiteral("علی \"رضایی\"");
        r.Fax = QString(); // assigned empty: present
        // Assigned after Fax but written before it: the order on the wire is that of the type, not
        // that of the assignments.
        r.Mobile = QStringLiteral("09121234567");
        // An empty text is written as an opening and a closing tag, unlike the self-closed form of
        // an operation without members.
        add("an empty text present, unassigned ones absent", WriteRequest(r, kNs),
            QByteArray("<New_Guys><GName>") + QStringLiteral("علی &quot;رضایی&quot;").toUtf8() +
                "</GName><Mobile>09121234567</Mobile><Fax></Fax></New_Guys>");
    }
    {
        GetKalaMojodiOnOtherBr r;
        r.WhichKCode = QStringLiteral("K-1");
        // Written as the word true, not as 1.
        r.WtihCnt = true;
        add("a boolean", WriteRequest(r, kNs),
            "<GetKalaMojodiOnOtherBr><WhichKCode>K-1</WhichKCode><WtihCnt>true</WtihCnt>"
            "</GetKalaMojodiOnOtherBr>");
    }
    {
        SetBrRasidProps r;
        r.Br_NuR = 10;
        r.BrNuKh = -1;
        r.BrRefId = qint64(qint32(-5)); // a 32-bit link number widened with its sign
        add("a long", WriteRequest(r, kNs),
            "<SetBrRasidProps><Br_NuR>10</Br_NuR><BrNuKh>-1</BrNuKh><BrRefId>-5</BrRefId>"
            "</SetBrRasidProps>");
    }
    {
        BrNoticetoPayVajh r;
        r.Br_NuVajh = 5;
        // The text has to be a valid decimal here: fromText returns an empty optional for one that
        // is not, and dereferencing that is undefined.
        r.VajhPrice = *Decimal::fromText(u"0.25");
        r.nuBarge = QString();
        add("a decimal given as text", WriteRequest(r, kNs),
            "<BrNoticetoPayVajh><Br_NuVajh>5</Br_NuVajh><VajhPrice>0.25</VajhPrice>"
            "<nuBarge></nuBarge></BrNoticetoPayVajh>");
    }
    {
        chkBrStockTackingStatus r;
        r.BtSTK_Num = 77;
        add("the stock-taking number", WriteRequest(r, kNs),
            "<chkBrStockTackingStatus><BtSTK_Num>77</BtSTK_Num></chkBrStockTackingStatus>");
    }
    {
        GetAnotherBrMojodiList r;
        // The lowest value a 16-bit number can hold; the sign and all five digits have to come
        // through.
        r.WhichBrCode = qint16(-32768);
        add("a short at its bound", WriteRequest(r, kNs),
            "<GetAnotherBrMojodiList><WhichBrCode>-32768</WhichBrCode></GetAnotherBrMojodiList>");
    }
}

// Every member of a record given a value of its type (lists two rows of the same), and every
// member's text collected, so that each operation's request and response can go over the wire
// and back whole.
struct Filler
{
    // A letter outside Latin-1 together with & and angle brackets tests the encoding and the
    // escaping at once.
    void operator()(const char*, Member<QString>& m, MemberInfo) { m = QStringLiteral("ب&<x>"); }
    // The lowest 32-bit value, written as a subtraction because 2147483648 by itself does not fit
    // an int.
    void operator()(const char*, Member<qint32>& m, MemberInfo) { m = -2147483647 - 1; }
    void operator()(const char*, Member<qint16>& m, MemberInfo) { m = qint16(-1234); }
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through double
    // anywhere on the way would change it.
    void operator()(const char*, Member<qint64>& m, MemberInfo) { m = 9007199254740993LL; }
    void operator()(const char*, Member<quint8>& m, MemberInfo) { m = quint8(255); }
    void operator()(const char*, Member<bool>& m, MemberInfo) { m = true; }
    // The sum is 0.30000000000000004 and not 0.3, so the text needs 17 significant digits to give
    // back the same double.
    void operator()(const char*, Member<double>& m, MemberInfo) { m = 0.1 + 0.2; }
    void operator()(const char*, Member<Decimal>& m, MemberInfo)
    {
        m = *Decimal::fromText(u"-12.3456");
    }
    void operator()(const char*, Member<DateTime>& m, MemberInfo)
    {
        // The offset is part of the value: a reader that converted to another zone would return a
        // different text.
        m = *DateTime::fromText(u"2026-12-18T23:20:30-03:30");
    }
    // Fills one row through a Filler of its own and stores it twice. Two rows show that repeated
    // elements are collected and that the reader does not stop after the first.
    template <class Row> void operator()(const char*, Member<QList<Row>>& m, MemberInfo)
    {
        Row row;
        Filler f;
        visitMembers(row, f);
        m = QList<Row>{row, row};
    }
};

// Flattens a record into lines of name=value in member order, so two records compare as string
// lists and a failure prints the member that differs. Absent members get a marker of their own,
// which keeps them apart from empty texts.
struct Texts
{
    QStringList out;
    template <class T> void operator()(const char* name, Member<T>& m, MemberInfo)
    {
        out << QString::fromLatin1(name) + u'=' +
                   (m.present() ? WireText(m.value()) : QStringLiteral("(absent)"));
    }
    // Overload resolution prefers this version for lists, because Member<QList<Row>> is more
    // specialised than Member<T>.
    template <class Row> void operator()(const char* name, Member<QList<Row>>& m, MemberInfo)
    {
        // The number of rows comes first, then the rows' own lines, so a lost row shows up even if
        // its members would be hard to tell apart.
        out << QString::fromLatin1(name) + QStringLiteral("=[%1]").arg(m.value().size());
        for (const Row& r : m.value()) {
            Texts t;
            // visitMembers takes a record it may change, as Filler needs; this visitor only reads,
            // so casting the const away alters nothing.
            visitMembers(const_cast<Row&>(r), t);
            out << t.out;
        }
    }
};

// Takes a non-const reference for the sake of visitMembers, so the record has to be a named
// variable and not a temporary.
template <class R> QStringList textsOf(R& r)
{
    Texts t;
    visitMembers(r, t);
    return t.out;
}

TEST(CentreWire, EveryOperationsRequestAndResponseGoOverTheWireAndBackWhole)
{
    int operations = 0;
    // Called once for each operation in the table, with the type as an explicit template argument,
    // so a newly added operation is covered without a line here.
    forEachOperation([&]<class Op>() {
        ++operations;
        Op request;
        Filler fill;
        visitMembers(request, fill);
        const QByteArray sent = WriteRequest(request, kNs);
        // ReadRequest is the receiving side of the message: writer and reader are held against
        // each other, not against a fixed text.
        Op back = ReadRequest<Op>(sent, kNs);
        EXPECT_EQ(textsOf(back), textsOf(request)) << Op::kTypeName;
        // The members were all filled, so BRCode must appear exactly for operations flagged as
        // carrying credentials; this catches a flag that disagrees with the struct.
        EXPECT_EQ(sent.contains("<BRCode>"), Op::kCredentials) << Op::kTypeName;

        typename Op::Response response;
        visitMembers(response, fill);
        typename Op::Response read = ReadResponse<Op>(WriteResponse(response, kNs), kNs);
        const QStringList texts = textsOf(read);
        EXPECT_EQ(texts, textsOf(response)) << Op::kTypeName;
        // The comparison above would also hold if a member were absent on both sides; this line
        // rules that out.
        EXPECT_FALSE(texts.join(u'\n').contains(u"(absent)")) << Op::kTypeName;
        // The first member of a response is the result, named after the operation: ChkServer
        // answers with ChkServerResult.
        EXPECT_TRUE(texts.value(0).startsWith(QLatin1StringView(Op::kTypeName) + u"Result="))
            << Op::kTypeName;
    });
    // Makes sure that the checks ran at all and that the visit matches the table of 58 checked
    // above.
    EXPECT_EQ(operations, 58);
}

// ---- answers --------------------------------------------------------------------------------

QByteArray answer(const QByteArray& op, const QByteArray& inner)
{
    // The prefix here is s where the writer uses soap: elements have to be recognised by their
    // namespace, not by the prefix.
    return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" + op +
           "Response xmlns=\"http://tempuri.org/\">" + inner + "</" + op +
           "Response></s:Body></s:Envelope>";
}

// Declares the prefixes that the rows passed in must use: a for the members of a row, i for the
// nil attribute.
QByteArray list(const QByteArray& name, const QByteArray& rows)
{
    return "<" + name +
           " xmlns:a=\"http://schemas.datacontract.org/2004/07/CenterService\" "
           "xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" +
           rows + "</" + name + ">";
}

TEST(CentreRead, AbsentAndNilStayAbsentAndRowsReadUnderTheirExactNames)
{
    // The first row mixes values, an escaped text, a nil price and an unknown element with
    // content; the second holds a row number and nothing else.
    const auto kala = ReadResponse<ws_GetkalaId>(
        answer("ws_GetkalaId",
               list("ws_GetkalaIdResult",
                    "<a:KalaId2><a:Active>true</a:Active><a:K_Code>1001</a:K_Code>"
                    "<a:K_Name1>چای &amp; قهوه</a:K_Name1><a:K_PrRe>125000.50</a:K_PrRe>"
                    "<a:K_PrKH i:nil=\"true\"/><a:RowID>17</a:RowID><a:RowKind>E</a:RowKind>"
                    "<a:Unknown><deep>1</deep></a:Unknown><a:U_Code1>3</a:U_Code1></a:KalaId2>"
                    "<a:KalaId2><a:RowID>18</a:RowID></a:KalaId2>")),
        kNs);
    ASSERT_TRUE(kala.ws_GetkalaIdResult.present());
    const QList<rows::KalaId2>& rowsRead = kala.ws_GetkalaIdResult.value();
    ASSERT_EQ(rowsRead.size(), 2);
    const rows::KalaId2& k = rowsRead.at(0);
    EXPECT_TRUE(k.Active.value());
    EXPECT_EQ(k.K_Code.value(), u"1001");
    EXPECT_EQ(k.K_Name1.value(), u"چای & قهوه");
    EXPECT_EQ(k.K_PrRe.value().text(), u"125000.50"); // as written
    // As a number the trailing zero no longer counts, although the text above keeps it.
    EXPECT_EQ(k.K_PrRe.value().toCurrency(), Currency::parse(u"125000.5"));
    EXPECT_FALSE(k.K_PrFo.present()); // missing: no price, not a zero one
    EXPECT_FALSE(k.K_PrKH.present()); // nil
    EXPECT_EQ(k.RowID.value(), 17);
    // This member stands after the unknown element and its nested child, so it is found only if
    // that element was skipped to its end.
    EXPECT_EQ(k.U_Code1.value(), 3);
    // The first row had a RowKind of E; the second must not inherit it.
    EXPECT_FALSE(rowsRead.at(1).RowKind.present());

    // Guys carries its kind in RKind, a discount in Rkind: a differently spelled element is
    // not the member.
    const auto guys = ReadResponse<ws_GetGuysId>(
        answer("ws_GetGuysId",
               list("ws_GetGuysIdResult", "<a:Guys><a:RKind>N</a:RKind><a:RowKind>E</a:RowKind>"
                                          "<a:mobile>0912</a:mobile><a:Tel>021</a:Tel></a:Guys>")),
        kNs);
    ASSERT_EQ(guys.ws_GetGuysIdResult.value().size(), 1);
    EXPECT_EQ(guys.ws_GetGuysIdResult.value().at(0).RKind.value(), u"N");
    EXPECT_EQ(guys.ws_GetGuysIdResult.value().at(0).mobile.value(), u"0912");
    EXPECT_EQ(guys.ws_GetGuysIdResult.value().at(0).Tel.value(), u"021");
    const auto discounts = ReadResponse<ws_GetDisCountList>(
        answer("ws_GetDisCountList",
               list("ws_GetDisCountListResult",
                    "<a:Br_DiscountList><a:BrD_AzDate>2026-03-20T23:30:00-05:00</a:BrD_AzDate>"
                    "<a:BrD_TaDate>2026-03-21T00:10:00+03:30</a:BrD_TaDate>"
                    "<a:Rkind>D</a:Rkind><a:RKind>X</a:RKind></a:Br_DiscountList>")),
        kNs);
    const rows::Br_DiscountList& d = discounts.ws_GetDisCountListResult.value().at(0);
    // Both spellings are in the row, the wrong one later with the value X: it must neither fill
    // the member nor overwrite it.
    EXPECT_EQ(d.Rkind.value(), u"D");
    // The date part as the centre wrote it, never moved by the offset.
    EXPECT_EQ(d.BrD_AzDate.value().date(), QDate(2026, 3, 20));
    EXPECT_EQ(d.BrD_TaDate.value().date(), QDate(2026, 3, 21));
    // The original text stays available with its offset, beside the date taken from it.
    EXPECT_EQ(d.BrD_AzDate.value().text(), u"2026-03-20T23:30:00-05:00");

    // A missing list and an empty one are both no rows; further output values are read.
    const auto none =
        ReadResponse<GetCntKalaMojodi>(answer("GetCntKalaMojodi", "<Result>3</Result>"), kNs);
    // present() tells a missing list from an empty one, but value() may be asked in either case
    // and gives no rows.
    EXPECT_FALSE(none.GetCntKalaMojodiResult.present());
    EXPECT_TRUE(none.GetCntKalaMojodiResult.value().isEmpty());
    EXPECT_EQ(none.Result.value(), 3);
    const auto empty =
        ReadResponse<GetBrList>(answer("GetBrList", list("GetBrListResult", "")), kNs);
    EXPECT_TRUE(empty.GetBrListResult.value().isEmpty());
    // A nil result and a result in another order among unknown members.
    const auto version = ReadResponse<SrvVer>(
        answer("SrvVer", "<SrvVerResult xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "i:nil=\"true\"/>"),
        kNs);
    EXPECT_FALSE(version.SrvVerResult.present());
    const auto created = ReadResponse<New_Guys>(
        answer("New_Guys", "<pNewGCode>G-12</pNewGCode><x>1</x><New_GuysResult>4</New_GuysResult>"),
        kNs);
    // The result comes last here, after another output value and an unknown element, so members
    // are matched by name and not by position.
    EXPECT_EQ(created.New_GuysResult.value(), 4);
    EXPECT_EQ(created.pNewGCode.value(), u"G-12");
    // A member in another namespace is not the member.
    const auto foreign = ReadResponse<ChkBrLogin>(
        answer("ChkBrLogin", "<ChkBrLoginResult xmlns=\"urn:other\">1</ChkBrLoginResult>"), kNs);
    // The name is right but the namespace is not: the element is passed over like an unknown one,
    // and no error is raised.
    EXPECT_FALSE(foreign.ChkBrLoginResult.present());
}

TEST(CentreRead, ValuesThatDoNotFitAndAnswersThatAreNotTheOperationsAreRefused)
{
    // Sixteen characters, one more than K_Code may hold; the end of the test reads a code of
    // fifteen.
    const QByteArray longCode(16, '7');
    struct Case
    {
        const char* what;
        QByteArray body;
        const char* hasText;
    };
    // The member goes in as raw XML without escaping, so a case can also break the document on
    // purpose.
    auto kalaRow = [](const QByteArray& member) {
        return answer("ws_GetkalaId",
                      list("ws_GetkalaIdResult", "<a:KalaId2>" + member + "</a:KalaId2>"));
    };
    // For values inside a row the message must name the record and the member, as in
    // KalaId2.U_Code1, whose 40000 exceeds the 32767 of a short. The case cut after the answer
    // loses just the closing tags of Body and Envelope, sizeof less one being the length without
    // the terminating zero: the operation's element is complete, yet the unfinished document is
    // refused.
    const QList<Case> cases{
        {"a code past its width", kalaRow("<a:K_Code>" + longCode + "</a:K_Code>"),
         "KalaId2.K_Code"},
        {"an int with a fraction", kalaRow("<a:RowID>12.5</a:RowID>"), "KalaId2.RowID"},
        {"a short out of range", kalaRow("<a:U_Code1>40000</a:U_Code1>"), "KalaId2.U_Code1"},
        {"a boolean as a word", kalaRow("<a:Active>yes</a:Active>"), "KalaId2.Active"},
        {"a decimal with grouping", kalaRow("<a:K_PrFo>1,000</a:K_PrFo>"), "KalaId2.K_PrFo"},
        {"a decimal with an exponent", kalaRow("<a:K_PrFo>1e3</a:K_PrFo>"), "KalaId2.K_PrFo"},
        {"elements inside a value", kalaRow("<a:K_Code><b>1</b></a:K_Code>"), "KalaId2.K_Code"},
        {"another operation's answer", answer("ws_GetGuysId", ""), "ws_GetGuysIdResponse"},
        {"malformed XML", kalaRow("<a:K_Code>1"), "not readable"},
        {"cut after the answer", kalaRow("").chopped(int(sizeof("</s:Body></s:Envelope>")) - 1),
         "not readable"},
        {"a fault",
         "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
         "<s:Fault><faultcode>s:Server</faultcode><faultstring>Login failed"
         "</faultstring></s:Fault></s:Body></s:Envelope>",
         "Login failed"},
    };
    // The loop goes on after a failure, so one run shows each case that was wrongly read or
    // reported with another text.
    for (const Case& k : cases) {
        try {
            ReadResponse<ws_GetkalaId>(k.body, kNs);
            ADD_FAILURE() << k.what << " was read";
        } catch (const NetError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.hasText)))
                << k.what << ": " << e.what();
        }
    }
    // The 30th of February has the right shape and fails only against the calendar, so checking
    // the pattern alone would let it through.
    try {
        ReadResponse<GetBr_RList>(
            answer("GetBr_RList", list("GetBr_RListResult",
                                       "<a:Br_RList><a:Br_RDate>2026-02-30T00:00:00</a:Br_RDate>"
                                       "</a:Br_RList>")),
            kNs);
        ADD_FAILURE() << "a date that does not exist was read";
    } catch (const NetError& e) {
        EXPECT_TRUE(e.message().contains(u"Br_RList.Br_RDate")) << e.what();
    }
    // The width is the member's own: 15 characters are a code.
    EXPECT_EQ(
        ReadResponse<ws_GetkalaId>(kalaRow("<a:K_Code>" + QByteArray(15, '7') + "</a:K_Code>"), kNs)
            .ws_GetkalaIdResult.value()
            .at(0)
            .K_Code.value()
            .size(),
        15);
}

TEST(CentreRead, AListIsBounded)
{
    QByteArray rows;
    // A row takes 11 bytes, so 12 for each is enough to build the text without growing the buffer.
    rows.reserve((kMaxListRows + 1) * 12);
    // The loop includes the limit itself, which makes kMaxListRows + 1 rows, one more than
    // allowed. The rows are empty, so nothing but their number can be refused.
    for (int i = 0; i <= kMaxListRows; ++i)
        rows += "<a:KPrice/>";
    EXPECT_THROW(
        ReadResponse<ws_GetKPriec>(answer("ws_GetKPriec", list("ws_GetKPriecResult", rows)), kNs),
        NetError);
}

TEST(CentreValues, DecimalAndDateTimeTexts)
{
    // A sign, a point without digits on one side and blanks around the number are accepted.
    // Grouping, exponents and digits other than the ASCII ones are not.
    const QList<std::pair<const char*, bool>> decimals{
        {"0", true},   {"-12.5", true}, {"+3", true},     {".5", true},
        {"1.", true},  {"", false},     {"1,000", false}, {"1e3", false},
        {"۱۲", false}, {"--1", false},  {"1.2.3", false}, {" 7 ", true},
    };
    for (const auto& [text, ok] : decimals)
        EXPECT_EQ(Decimal::fromText(QString::fromUtf8(text)).has_value(), ok) << text;
    EXPECT_EQ(Decimal::from(*Currency::parse(u"100.1000")).text(), u"100.1");
    // A small negative amount keeps its sign and its leading zero, with no exponent.
    EXPECT_EQ(Decimal::from(*Currency::parse(u"-0.0001")).text(), u"-0.0001");
    // Currency accepts grouped input, but the commas do not reach the decimal text, where the
    // reader would refuse them.
    EXPECT_EQ(Decimal::from(*Currency::parse(u"1,250,000")).text(), u"1250000");

    // A date without a time is refused, as are a thirteenth month and another field order. The
    // date column counts only for texts that are accepted.
    const QList<std::tuple<const char*, bool, QDate>> dates{
        {"2026-12-18T10:20:30", true, QDate(2026, 12, 18)},
        {"2026-12-18T10:20:30.1234567", true, QDate(2026, 12, 18)},
        {"2026-12-18T23:59:59Z", true, QDate(2026, 12, 18)},
        {"2026-12-18T00:00:00+14:00", true, QDate(2026, 12, 18)},
        {"2026-12-18", false, QDate()},
        {"2026-13-01T00:00:00", false, QDate()},
        {"18/12/2026 10:20", false, QDate()},
    };
    for (const auto& [text, ok, date] : dates) {
        const auto d = DateTime::fromText(QString::fromUtf8(text));
        EXPECT_EQ(d.has_value(), ok) << text;
        // A refused text leaves the optional empty, so the date is looked at only when there is
        // one.
        if (d) {
            EXPECT_EQ(d->date(), date) << text;
        }
    }
}

// ---- texts inside the members ---------------------------------------------------------------

TEST(CentreFormats, StreamedLinesGoInRequestsOfTwentyWithTheirControlGroups)
{
    // The second field runs from 1 to 45 while the other two stay constant, so the sums of a batch
    // can be worked out by hand.
    QList<StreamedLine> lines;
    for (int i = 1; i <= 45; ++i)
        lines << StreamedLine{QStringLiteral("K%1").arg(i), Currency::fromRials(i),
                              *Currency::parse(u"1000.5"), Currency::fromRials(10)};
    // The share is the second field times the third. Which fields are multiplied is left to the
    // caller, hence a function passed in and not a fixed rule.
    const MiddleShare times = [](const StreamedLine& l) {
        return l.second.times(*Quantity::parse(l.third.toString()),
                              tavrik::Rounding::HalfAwayFromZero);
    };
    const QStringList batches = BuildStreamedParams(lines, times);
    // ASSERT, since the three batches are indexed below.
    ASSERT_EQ(batches.size(), 3);
    for (const QString& b : batches)
        EXPECT_FALSE(b.endsWith(u'#'));
    // The control group holds the number of lines, the sum of the second fields, the sum of the
    // shares and the sum of the last fields: 20, then 1 + … + 20 = 210, then 210 × 1000.5 =
    // 210105, then 20 × 10 = 200.
    EXPECT_TRUE(batches[0].startsWith(u"20,210,210105,200#K1,1,1000.5,10#K2,2,1000.5,10#"));
    EXPECT_TRUE(batches[0].endsWith(u"#K20,20,1000.5,10"));
    // One # after the control group and 19 between the 20 lines.
    EXPECT_EQ(batches[0].count(u'#'), 20);
    // The sums begin anew with each batch: 21 + … + 40 = 610, not a running total.
    EXPECT_TRUE(batches[1].startsWith(u"20,610,"));
    // The rest of five lines: 41 + … + 45 = 215, 215 × 1000.5 = 215107.5 and 5 × 10 = 50.
    EXPECT_EQ(batches[2], u"5,215,215107.5,50#K41,41,1000.5,10#K42,42,1000.5,10#K43,43,1000.5,10#"
                          u"K44,44,1000.5,10#K45,45,1000.5,10");
    EXPECT_EQ(BuildStreamedParams({{QStringLiteral("A"), Currency::fromRials(1),
                                    Currency::fromRials(2), Currency::fromRials(3)}},
                                  times),
              QStringList{QStringLiteral("1,1,2,3#A,1,2,3")});
    // No lines give no request at all, and not one with a control group of zeros.
    EXPECT_TRUE(BuildStreamedParams({}, times).isEmpty());
    // A separator inside a code would shift every field after it.
    for (const char* code : {"A,B", "A#B", "A&B"})
        EXPECT_THROW(BuildStreamedParams({{QString::fromLatin1(code), {}, {}, {}}}, times),
                     CentreFormatError)
            << code;
}

TEST(CentreFormats, StockListExclusionBatchesVersionAndRefusals)
{
    // Here & ends each pair, the last one included, whereas the # of the streamed lines above only
    // separates. Trailing zeros are dropped, and a negative quantity is allowed.
    EXPECT_EQ(BuildStockList({{QStringLiteral("K1"), *Quantity::parse(u"12.500")},
                              {QStringLiteral("K2"), *Quantity::parse(u"-3")}}),
              u"K1#12.5&K2#-3&");
    EXPECT_TRUE(BuildStockList({}).isEmpty());
    // A # in the code would be taken for the end of the code, so the list is refused as a whole.
    EXPECT_THROW(BuildStockList({{QStringLiteral("K#1"), {}}}), CentreFormatError);

    QList<qint32> ids;
    for (int i = 1; i <= 450; ++i)
        ids << i;
    const QStringList batches = BuildExcludeIdBatches(ids);
    ASSERT_EQ(batches.size(), 3);
    // Each number is followed by a comma, so the commas count the numbers: 450 go out as 200, 200
    // and 50.
    EXPECT_EQ(batches[0].count(u','), 200);
    EXPECT_EQ(batches[1].count(u','), 200);
    EXPECT_EQ(batches[2].count(u','), 50);
    EXPECT_TRUE(batches[0].startsWith(u"1,2,3,"));
    EXPECT_TRUE(batches[2].endsWith(u"449,450,"));
    // Without numbers there is no batch, so a loop over the result sends nothing.
    EXPECT_TRUE(BuildExcludeIdBatches({}).isEmpty());

    // Whitespace at the ends is ignored, a line break included; apart from that the version has to
    // match exactly, as the refused texts below show.
    for (const char* v : {"4.0.4.6", " 4.0.4.6 ", "4.0.4.6\n"})
        EXPECT_TRUE(AcceptsServiceVersion(QString::fromLatin1(v))) << v;
    for (const char* v : {"4.0.4.7", "4.0.4", "", "v4.0.4.6"})
        EXPECT_FALSE(AcceptsServiceVersion(QString::fromLatin1(v))) << v;

    EXPECT_EQ(TmpBillRecordRefusal(-1), u"انبار مجازی شعبه تعریف نشده است.");
    // Different codes may share the same words, so the text cannot be turned back into a code.
    EXPECT_EQ(TmpBillRecordRefusal(-8), TmpBillRecordRefusal(-16));
    EXPECT_TRUE(TmpBillRecordRefusal(1).isEmpty());
    // A negative code without words of its own also gives an empty text, just as 1 does; whether
    // the record was taken has to be read from the code, not from an empty text.
    EXPECT_TRUE(TmpBillRecordRefusal(-3).isEmpty());
}

// ---- the password at rest -------------------------------------------------------------------

TEST(CentrePassword, SealedWithAKeyOutsideTheDatabaseThatOnlyItsOwnerReads)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CentreKey.bin"));
    // The directory is new, so this first call creates the file; the later one with the same path
    // reads it back.
    const CentrePasswordKey key = CentrePasswordKey::loadOrCreate(path);
    // Only the read and write bits of group and others are masked out and compared with none; the
    // owner's own bits are left open.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    const QString secret = QStringLiteral("S3cret-رمز");
    const QString sealed = key.seal(secret);
    EXPECT_TRUE(CentrePasswordKey::isSealed(sealed));
    EXPECT_FALSE(sealed.contains(secret));
    EXPECT_NE(sealed, key.seal(secret)); // a nonce of its own each time
    // Starts as true, so the check below proves that open() really set it to false and did not
    // leave it alone.
    bool clear = true;
    EXPECT_EQ(key.open(sealed, &clear), secret);
    EXPECT_FALSE(clear);
    // The same file gives the same key; a text kept before sealing is handed back as clear.
    EXPECT_EQ(CentrePasswordKey::loadOrCreate(path).open(sealed), secret);
    // A text without the sealed form is returned unchanged and flagged, so a caller can tell that
    // it still has to be sealed.
    EXPECT_EQ(key.open(QStringLiteral("old-plain"), &clear), u"old-plain");
    EXPECT_TRUE(clear);

    // Another station's key, a damaged text, a key file others may read.
    const CentrePasswordKey other =
        CentrePasswordKey::loadOrCreate(dir.filePath(QStringLiteral("other.bin")));
    // A different file holds a different key, and opening with it throws; no wrong password is
    // handed back.
    EXPECT_THROW(other.open(sealed), tavrik::Error);
    // It looks sealed but has too little behind the prefix, so it is an error and does not pass as
    // a clear text.
    EXPECT_THROW(key.open(QStringLiteral("sealed1:AAAA")), tavrik::Error);
    QString flipped = sealed;
    // Exactly one character changes: an A becomes B, anything else becomes A, so the text differs
    // whatever stood there. The change has to be noticed, not decrypted into another text.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == u'A' ? u'B' : u'A';
    EXPECT_THROW(key.open(flipped), tavrik::Error);
    // The content of the key file stays as it was; the added read permission for others is by
    // itself enough for loadOrCreate to refuse it.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther);
    EXPECT_THROW(CentrePasswordKey::loadOrCreate(path), tavrik::Error);
}

} // namespace
