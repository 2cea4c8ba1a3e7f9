/*
 * Runs a sale through a provider's component, one driver per terminal family. Each driver gets its
 * component from the factory, marks the attempt, hands over the amount as text and compares the
 * answer with the one value that means success in that family. The response code goes into the
 * receipt whether or not the sale was approved, and the outcome is both shown and kept in the
 * result. Component errors become a message in all drivers but the XML one.
 */
#include "devices/terminals/TerminalComponents.h"

#include "common/Dialogs.h"
#include "devices/terminals/TaggedFields.h"

namespace tavrik::devices {

namespace {
const QString kPayDesc = QStringLiteral("Quorvant, Whatever You want");

// Every create call throws, so a driver using this factory leaves before it marks the attempt. The
// [[noreturn]] helper is what lets the overrides have no return statement.
class UnsupportedFactory : public TerminalComponentFactory
{
    [[noreturn]] static void refuse()
    {
        throw ComponentError(QStringLiteral("ENotSupported"), ComponentNotSupported);
    }

public:
    std::unique_ptr<IPOS2PC> createPos2Pc() override { refuse(); }
    std::unique_ptr<IPAX> createPax() override { refuse(); }
    std::unique_ptr<IPCPos> createPcPos() override { refuse(); }
    std::unique_ptr<IXmlTerminalObject> createXmlTerminal() override { refuse(); }
    std::unique_ptr<IDualComConnection> createDualComConnection() override { refuse(); }
    std::unique_ptr<IDualComPayment> createDualComPayment() override { refuse(); }
    std::unique_ptr<IPcPosActivex> createPcPosActivex() override { refuse(); }
};

// Keeps the stored message and the displayed one identical.
void show(TerminalResult& r, const QString& message)
{
    r.message = message;
    ShowInfoMessage(message);
}

// For kind "EOleError" and text "no result object", the second line reads "Error! EOleError||no
// result object".
void showComponentError(TerminalResult& r, const ComponentError& e)
{
    show(r, TaggedTexts::SendError + QStringLiteral("\r\nError! ") + e.kind() +
                QStringLiteral("||") + e.text());
}

// The refusals of the families without a serial or USB connection; true when refused.
bool refusedConnection(TerminalResult& r, PortKind kind, const char16_t* device)
{
    // The device name is inserted into the message, so each family passes its own.
    if (kind == PortKind::Serial) {
        show(r, QStringLiteral("برای دستگاه ") + QString::fromUtf16(device) +
                    QStringLiteral(" ارتباط COM پشتیبانی نمی گردد"));
        return true;
    }
    if (kind == PortKind::Usb) {
        show(r, QStringLiteral("برای دستگاه ") + QString::fromUtf16(device) +
                    QStringLiteral(" ارتباط USB پشتیبانی نمی گردد"));
        return true;
    }
    // Any kind other than serial, USB or network is refused without a message, which leaves the
    // result as it was constructed.
    return kind != PortKind::Network;
}
} // namespace

// One instance, created on the first call and shared by all callers, who get a reference and must
// not delete it.
TerminalComponentFactory& unsupportedComponentFactory()
{
    static UnsupportedFactory f;
    return f;
}

TerminalResult PayViaPos2Pc(TerminalComponentFactory& f, const TerminalCall& call)
{
    TerminalResult r;
    if (refusedConnection(r, call.portKind, u"ملت"))
        return r;
    try {
        auto pos = f.createPos2Pc();
        // Set after creation, so a component that cannot be created does not count as an attempt,
        // while one that fails during the sale does.
        r.attempted = true;
        QString ok;
        const int result =
            pos->SendToPOS(QStringLiteral("tcp/ip"), call.address, QStringLiteral("123"),
                           TerminalAmountText(call.amount), kPayDesc, ok);
        r.receipt.responseCode = QString::number(result);
        // Here 100 means success. This is the only driver in the group that sets markRow, and the
        // text returned through the last argument becomes the reference number only on approval.
        if (result == 100) {
            r.approved = true;
            r.markRow = true;
            r.receipt.referenceNumber = ok;
            show(r, QStringLiteral("تراکنش با موفقيت انجام شد"));
        } else {
            show(r, QStringLiteral("خطا در تراکنش"));
        }
    } catch (const ComponentError& e) {
        showComponentError(r, e);
    }
    return r;
}

// Success is 1 in this family, not 100 or 0. The port kind is passed on as the call's own text,
// and the two returned texts are not copied into the receipt.
TerminalResult PayViaPaxTerminal(TerminalComponentFactory& f, const TerminalCall& call)
{
    TerminalResult r;
    if (refusedConnection(r, call.portKind, u"شهر"))
        return r;
    try {
        auto pax = f.createPax();
        r.attempted = true;
        QString trans, pos;
        const int result =
            pax->SendToCityPOS(call.portKindText, call.address, QStringLiteral("123"),
                               TerminalAmountText(call.amount), kPayDesc, trans, pos);
        r.receipt.responseCode = QString::number(result);
        if (result == 1) {
            r.approved = true;
            show(r, QStringLiteral("تراکنش شما با موفقیت ثبت شد"));
        } else {
            show(r, QStringLiteral("خطا در انجام تراکنش"));
        }
    } catch (const ComponentError& e) {
        showComponentError(r, e);
    }
    return r;
}

// The transaction time comes from the caller and is passed straight to the component; the clock is
// not read here.
TerminalResult PayViaPcPosInterface(TerminalComponentFactory& f, const TerminalCall& call,
                                    const QDateTime& now)
{
    TerminalResult r;
    if (refusedConnection(r, call.portKind, u"آسان پرداخت"))
        return r;
    try {
        auto pcpos = f.createPcPos();
        r.attempted = true;
        // Address and time limit are set before DoSyncPayment, which returns only with the
        // payment's result.
        pcpos->InitLAN(call.address, call.port);
        pcpos->setTimeOutPerTransaction(120000);
        const PaymentResult res =
            pcpos->DoSyncPayment(TerminalAmountText(call.amount), QStringLiteral("POSVajh"),
                                 QStringLiteral("12321"), now);
        r.receipt.responseCode = QString::number(res.status);
        // PaymentResult starts with status -1, so a result that was not filled in does not read as
        // approved.
        if (res.status == 0) {
            r.approved = true;
            show(r, QStringLiteral("تراکنش به درستی انجام شد"));
        } else {
            // This family supplies its own error text, which is shown unchanged.
            show(r, res.errorText);
        }
    } catch (const ComponentError& e) {
        showComponentError(r, e);
    }
    return r;
}

QString XmlRespCode(const QString& answer)
{
    const QString open = QStringLiteral("<RespCode>");
    const qsizetype a = answer.indexOf(open);
    const qsizetype b = answer.indexOf(QLatin1String("</RespCode>"));
    // The last test covers a closing tag that stands before the opening one; the length passed to
    // mid() would then be negative, which means "up to the end".
    if (a < 0 || b < 0 || b < a + open.size())
        return {};
    // In "<RespCode>00</RespCode>" the tags are found at 0 and 12 and the opening one is 10 long,
    // so two characters from offset 10 are returned.
    return answer.mid(a + open.size(), b - a - open.size());
}

TerminalResult PayViaXmlTerminalObject(TerminalComponentFactory& f, const TerminalCall& call,
                                       const XmlTerminalIds& ids)
{
    TerminalResult r;
    // All three identifiers are required. The check comes before the component is created, so
    // missing settings are reported without an attempt.
    if (ids.SerialNu.isEmpty() || ids.AcceptorID.isEmpty() || ids.TerminalID.isEmpty()) {
        show(r, QStringLiteral("پارامترهای لازم برای ارسال به پایانه ایران کیش تنظیم نشده است."));
        return r;
    }
    // Errors of this family are not caught here: they reach the application's handler.
    auto obj = f.createXmlTerminal();
    // Useful only if the calls below return: when one throws, the caller gets the exception and no
    // result.
    r.attempted = true;
    obj->Configure(ids.SerialNu, ids.AcceptorID, ids.TerminalID, call.address, 1100, 200);
    const QString answer = obj->Sale(TerminalAmountText(call.amount));
    const QString code = XmlRespCode(answer);
    r.receipt.responseCode = code;
    // Codes are compared as text, so "0" is not an approval. An answer without a code gives an
    // empty text and ends in the unknown-error branch.
    if (code == u"-1") {
        show(r, QStringLiteral("عملیات توسط کاربر کنسل شد"));
    } else if (code == u"00") {
        r.approved = true;
        show(r, QStringLiteral("تراکنش با موفقیت انجام شد"));
    } else if (code == u"-100") {
        show(r, QStringLiteral("مقدار ارسالی صحیح نمی باشد"));
    } else if (code == u"-200" || code == u"-201" || code == u"-202" || code == u"-203") {
        show(r, QStringLiteral("پارامترهای  تنظیم شده صحیح نمی باشد"));
    } else {
        show(r, QStringLiteral("خطای ناشناخته"));
    }
    return r;
}

// The port kind is not examined here; port and address are used whatever it is.
TerminalResult PayViaDualComTerminal(TerminalComponentFactory& f, const TerminalCall& call)
{
    TerminalResult r;
    try {
        auto connection = f.createDualComConnection();
        r.attempted = true;
        connection->SetPort(call.port);
        connection->SetAddress(call.address);
        // Port and address have to be set before this call, and the payment object is created only
        // once the connection has opened.
        connection->Open(1);
        DualComRequest request;
        request.amount = TerminalAmountText(call.amount).toLatin1();
        auto payment = f.createDualComPayment();
        payment->SetRequest(request);
        int status = 0;
        payment->Send(0, status);
        DualComResponse response;
        payment->GetResponse(response);
        // The decision rests on the code in the response record; the status filled in by Send is
        // not consulted.
        const QString code = QString::fromLatin1(response.responseCode);
        r.receipt.responseCode = code;
        if (code == u"00") {
            r.approved = true;
            show(r, QStringLiteral("تراکنش بدرستی انجام شد "));
        } else {
            // The response is fetched again for the message, so the box shows the code of this
            // second read while the receipt keeps that of the first.
            payment->GetResponse(response);
            show(r, QStringLiteral("ایجاد خطا در تراکنش") + u'\r' + QStringLiteral("کد :") +
                        QString::fromLatin1(response.responseCode));
        }
    } catch (const ComponentError& e) {
        showComponentError(r, e);
    }
    return r;
}

TerminalResult PayViaPcPosActiveX(TerminalComponentFactory& f, const TerminalCall& call)
{
    TerminalResult r;
    try {
        auto control = f.createPcPosActivex();
        r.attempted = true;
        // The control is initialized first, then given its connection settings, time limits and
        // amount, because Sale() takes no arguments and depends on what was set.
        control->Initialize();
        control->SetConnectionType(0);
        control->SetIpAddress(call.address);
        control->SetPort(call.port);
        control->SetConnectionTimeouts(QStringLiteral("5000,4000,5000"));
        control->SetTransactionTimeouts(QStringLiteral("120000, 5000, 5000"));
        control->SetAmount(TerminalAmountText(call.amount));
        auto result = control->Sale();
        // A missing result object is turned into a component error, so it takes the same path as a
        // failing call and is not dereferenced below.
        if (!result)
            throw ComponentError(QStringLiteral("EOleError"), QStringLiteral("no result object"));
        const QString code = result->ResponseCode();
        r.receipt.responseCode = code;
        if (code == u"00") {
            r.approved = true;
            show(r, QStringLiteral("تراکنش بدرستی انجام شد "));
        } else {
            // On refusal the control's message and detail are shown on separate lines, while the
            // receipt holds the bare code.
            show(r, result->ResponseMessage() + u'\r' + result->ResponseDetail());
        }
    } catch (const ComponentError& e) {
        showComponentError(r, e);
    }
    return r;
}

} // namespace tavrik::devices
