/*
 * Turns the SMS templates stored in the year database into finished messages and passes them on by
 * one of two routes: the queue behind new_BulkSms, or a gateway chosen by name. Both routes take
 * the same steps: template, recipient and document figures, expansion, number check, hand-over. A
 * single gateway message runs on a worker thread with its own copy of the settings, and its
 * outcome returns as a queued signal to the sender's thread, where it is recorded through
 * New_SendSms. A batch runs wholly in the caller's thread. A gateway must be named and its account
 * complete before anything is sent.
 */
#include "persons/sms/SmsMessaging.h"

#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

Q_LOGGING_CATEGORY(lcSms, "tavrik.persons.sms")

namespace tavrik::persons::sms {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

const QString kLogSource = QStringLiteral("USmsTools");

// The outcome travels between threads as a signal argument, so Qt has to know how to copy it; the
// type is registered under its fully qualified name.
int registerOutcomeType()
{
    return qRegisterMetaType<SingleOutcome>("tavrik::persons::sms::SingleOutcome");
}

// Logs before showing, so the entry exists however long the message box stays open. The native
// code and the server's message follow on lines of their own.
void showDbError(const db::DbError& e)
{
    app::LogFormError(kLogSource, e);
    ShowInfoMessage(SmsTexts::DbError + QStringLiteral("\r") + e.nativeCode() +
                    QStringLiteral("\r") + e.message());
}

// What a text tells of its recipient and document.
struct SmsFigures
{
    // Filled step by step by the composing routines. Whatever a kind of document doesn't supply
    // stays at its default and still reaches the template.
    QString toName, toNumber, tarikh, note;
    Currency price, takhfif;
    PersonBalance balance;
};

// The placeholders every text knows; the queue's texts add the points.
TemplateValues documentValues(const AutoSmsContext& ctx, const QString& guyCode, qint64 number,
                              const SmsFigures& f)
{
    // Num and TDate are fixed here, "0" and empty, so a template that uses them doesn't show the
    // braces. CoName and CoTel carry a leading carriage return: the template gets each on a new
    // line without writing the break itself.
    return TemplateValues{
        {QStringLiteral("GName"), f.toName},
        {QStringLiteral("GCode"), guyCode},
        {QStringLiteral("NuAction"), QString::number(number)},
        {QStringLiteral("Tarikh"), f.tarikh},
        {QStringLiteral("Price"), SmsAmount(f.price)},
        {QStringLiteral("Takhfif"), SmsAmount(f.takhfif)},
        {QStringLiteral("Num"), QStringLiteral("0")},
        {QStringLiteral("TDate"), QString()},
        {QStringLiteral("Note"), f.note},
        {QStringLiteral("Mandeh"), SmsAmount(f.balance.mandeh)},
        {QStringLiteral("Tash"), f.balance.tash},
        {QStringLiteral("CoName"), QStringLiteral("\r") + ctx.coName},
        {QStringLiteral("CoTel"), QStringLiteral("\r") + ctx.coTel},
    };
}

// An invoice header's total as the texts give it: the lines less both discounts, with the
// tax, additions and deductions.
void readInvoiceTotals(const Query& q, SmsFigures& f)
{
    // The discount must be set first because the price subtracts it. With SumPrice 1000, discounts
    // 50 and 30, tax 90, Tot_Af 20 and Tot_Ka 10, takhfif is 80 and price is 1000 - 80 + 90 + 20 -
    // 10 = 1020.
    f.takhfif = q[u"SumTakhfif"].toCurrency() + q[u"UnTakhfif"].toCurrency();
    f.price = q[u"SumPrice"].toCurrency() - f.takhfif + q[u"Sum_Tax"].toCurrency() +
              q[u"Tot_Af"].toCurrency() - q[u"Tot_Ka"].toCurrency();
}

} // namespace

// ---- templates ----------------------------------------------------------------------------

QString ExpandSmsTemplate(const QString& tpl, const TemplateValues& values)
{
    // One pass from left to right: inserted values go straight to the output and are not scanned
    // again, so braces inside a person's note stay plain text.
    QString out;
    out.reserve(tpl.size());
    qsizetype i = 0;
    while (i < tpl.size()) {
        const QChar c = tpl.at(i);
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        // A brace that is never closed is no placeholder: the rest of the template is copied as it
        // stands, the brace included.
        const qsizetype close = tpl.indexOf(u'}', i + 1);
        if (close < 0) {
            out += tpl.mid(i);
            break;
        }
        // The name is everything between the braces, spaces included, so "{ GName }" does not find
        // GName. An unknown name yields an empty text: "A{X}B" becomes "AB".
        out += values.value(tpl.mid(i + 1, close - i - 1));
        i = close + 1;
    }
    return out;
}

QString SmsAmount(Currency c)
{
    return c.toString();
}

// Kinds 1, 2, 5 and 6 are invoices and 3 and 4 card transactions, as ComposeAutoSmsText splits
// them. Any other kind gives an empty name, which the caller treats as a missing template.
QString AutoKindColumn(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("F_Retail_SmsText");
    case 2:
        return QStringLiteral("F_Store_SmsText");
    case 3:
        return QStringLiteral("GCard_ChareSmsText");
    case 4:
        return QStringLiteral("GCard_FractionSmsText");
    case 5:
        return QStringLiteral("F_RetailPoint_SmsText");
    case 6:
        return QStringLiteral("F_StorePoint_SmsText");
    default:
        return {};
    }
}

QString ReadSmsTemplate(db::Connection& year, const QString& column)
{
    // The column name becomes part of the SQL text and can't be bound as a value, so only names in
    // this list get that far. A name added to AutoKindColumn or GatewayKindColumn must be added
    // here too, letter for letter, or its template reads as empty.
    static const QStringList known{
        QStringLiteral("F_Retail_SmsText"),      QStringLiteral("F_Store_SmsText"),
        QStringLiteral("GCard_ChareSmsText"),    QStringLiteral("GCard_FractionSmsText"),
        QStringLiteral("F_RetailPoint_SmsText"), QStringLiteral("F_StorePoint_SmsText"),
        QStringLiteral("F_Fo_SmsText"),          QStringLiteral("F_Bkh_SmsText"),
        QStringLiteral("D_Vajh_SmsTexy"),        QStringLiteral("P_Vajh_SmsText"),
        QStringLiteral("Rpt_BillGuys_SmsText"),  QStringLiteral("Rpt_BedehList_SmsText")};
    if (!known.contains(column))
        return {};
    // When the options table holds several rows, the one with the lowest RowId counts. No row and
    // a blank template both come back as an empty text.
    Query q(year, QStringLiteral("SELECT &Col AS Olgo FROM Options_SMS_AutoSend ORDER BY RowId "
                                 "LIMIT 1"));
    q.macro(QStringLiteral("Col"), db::SqlFragment::identifier(column));
    if (!q.first())
        return {};
    return q[u"Olgo"].toString().trimmed();
}

// ---- balance ------------------------------------------------------------------------------

PersonBalance BalanceOf(Currency debit, Currency credit)
{
    // The amount is never negative; the side is told by the words beside it. Debit 500 and credit
    // 200 give 300 with the debtor's word, 200 and 500 give 300 with the creditor's word, and
    // equal sums give the default balance without a word.
    if (debit > credit)
        return {debit - credit, QStringLiteral("(بدهکار)")};
    if (credit > debit)
        return {credit - debit, QStringLiteral("(بستانکار)")};
    return {};
}

PersonBalance ReadPersonBalance(db::Connection& year, const QString& guyCode)
{
    StoredProc sp(year, QStringLiteral("usp_Guy_ReView"));
    sp.param(QStringLiteral("Guy_Code")) = guyCode;
    sp.execProc();
    // A negative return value yields the default balance, which the caller can't tell from a
    // settled account. A database error is thrown on to the caller; both composing routines catch
    // it around this call.
    if (sp.returnValue() < 0)
        return {};
    return BalanceOf(sp.param(QStringLiteral("_SumBedeh")).asCurrency(),
                     sp.param(QStringLiteral("_SumBestan")).asCurrency());
}

// ---- numbers ------------------------------------------------------------------------------

QString NormaliseMobile(const QString& mobile)
{
    // Persian digits (U+06F0 to U+06F9) and Arabic-Indic digits (U+0660 to U+0669) become ASCII by
    // their distance from their own zero: U+06F7 is 7 away and becomes '7'. Only outer spaces are
    // removed; inner spaces, dashes or a country code stay and fail the later check.
    QString out = mobile.trimmed();
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
    }
    return out;
}

// Expects a number that went through NormaliseMobile, since only ASCII digits pass. The length is
// tested first, which also keeps the two prefix reads in range for an empty or one-character text.
MobileCheck CheckMobileNumber(const QString& mobile)
{
    if (mobile.size() != 11)
        return MobileCheck::WrongLength;
    if (mobile.at(0) != u'0' || mobile.at(1) != u'9')
        return MobileCheck::WrongPrefix;
    for (QChar c : mobile)
        if (c < u'0' || c > u'9')
            return MobileCheck::NotDigits;
    return MobileCheck::Valid;
}

bool IsValidMobileNumber(const QString& mobile)
{
    const MobileCheck m = CheckMobileNumber(mobile);
    // Only a wrong prefix is announced here, with the number put into the message. For a wrong
    // length or a character that is no digit the caller gets just false and has to speak itself.
    if (m == MobileCheck::WrongPrefix)
        ShowInfoMessage(QString(SmsTexts::BadMobile).replace(QStringLiteral("%s"), mobile));
    return m == MobileCheck::Valid;
}

// ---- the queue ----------------------------------------------------------------------------

AutoSmsContext AutoSmsContextOfProcess()
{
    AutoSmsContext c;
    // At the counter the anonymous buyer is the station's default customer.
    c.defaultGuy =
        app::CashDefaultGuyCode.isEmpty() ? app::Opt.Def_G_Code : app::CashDefaultGuyCode;
    // Without the data module the company name and telephone stay empty, and the texts then carry
    // only the line breaks that documentValues puts before them.
    if (app::FDM0) {
        c.coName = app::FDM0->Co_Name;
        c.coTel = app::FDM0->Co_Tel;
    }
    c.now = Clock::now();
    return c;
}

// Composes one message and puts it in the queue; nothing is sent from here. The template is read
// first, so a kind without one ends before any person or document is looked up. Only the balance
// read turns a database error into an outcome; errors of the other statements reach the caller as
// exceptions.
AutoSmsOutcome ComposeAutoSmsText(db::Connection& year, const AutoSmsContext& ctx, int kind,
                                  const QString& guyCode, qint64 number, const QString& name,
                                  const QString& mobile)
{
    const QString column = AutoKindColumn(kind);
    const QString tpl = column.isEmpty() ? QString() : ReadSmsTemplate(year, column);
    if (tpl.isEmpty()) {
        ShowInfoMessage(SmsTexts::NoTemplate);
        return AutoSmsOutcome::NoTemplate;
    }
    // Past the template check the kind can only be 1 to 6, so whatever is not an invoice here is a
    // card transaction, 3 or 4.
    const bool invoiceKind = kind == 1 || kind == 2 || kind == 5 || kind == 6;
    const Value code(guyCode);
    Currency pointFactor, sumPoint;
    SmsFigures f;

    if (kind == 5 || kind == 6) {
        // The row with the lowest EPointID counts if the invoice has several. No row, or a null
        // score, leaves the factor at its default.
        const db::Field p = Query::scalar(
            year,
            QStringLiteral("SELECT EPointScore FROM LuEarnPoint WHERE EPointIDRetail = :N "
                           "ORDER BY EPointID LIMIT 1"),
            {{QStringLiteral("N"), Value(qlonglong(number))}});
        if (!p.isNull())
            pointFactor = p.toCurrency();
    }
    // Fills the shared figures by reference. An unknown person leaves the number empty, and the
    // message then ends at the number check as WrongNumber.
    auto readGuy = [&](bool withScore) {
        Query q(year, QStringLiteral("SELECT G_Name, Mobile, LoyaltyScore FROM Guys WHERE "
                                     "Guy_Code = :G"));
        q.bind(QStringLiteral("G"), code);
        if (q.first()) {
            f.toName = q[u"G_Name"].toString().trimmed();
            f.toNumber = q[u"Mobile"].toString();
            if (withScore)
                sumPoint = q[u"LoyaltyScore"].toCurrency();
        }
    };
    if (invoiceKind) {
        // Many anonymous buyers share the default customer, so the name and number given for this
        // sale replace that account's own, and its balance and points stay out of the text. Both
        // must be filled in; otherwise the account row is used as for any other person.
        if (guyCode == ctx.defaultGuy && !name.trimmed().isEmpty() && !mobile.trimmed().isEmpty()) {
            f.toName = name.trimmed();
            f.toNumber = mobile;
        } else {
            readGuy(true);
            try {
                f.balance = ReadPersonBalance(year, guyCode);
            } catch (const db::DbError& e) {
                showDbError(e);
                return AutoSmsOutcome::DbError;
            }
        }
        Query q(year, QStringLiteral("SELECT SumPrice, SumTakhfif, UnTakhfif, Sum_Tax, Tot_Af, "
                                     "Tot_Ka, R_FDate, R_Note, B_Name FROM H_Retail WHERE R_Nu = "
                                     ":N"));
        q.bind(QStringLiteral("N"), qlonglong(number));
        if (q.first()) {
            readInvoiceTotals(q, f);
            f.tarikh = q[u"R_FDate"].toString().trimmed();
            f.note = q[u"R_Note"].toString().trimmed();
            // A buyer's name written on the invoice wins over the name found so far. The number is
            // not touched by it.
            const QString buyer = q[u"B_Name"].toString().trimmed();
            if (!buyer.isEmpty())
                f.toName = buyer;
        }
    } else {
        readGuy(false);
        Query q(year, QStringLiteral("SELECT TA_Date, TA_Value, TA_Desc, AftCardValue FROM "
                                     "GCard_TAction WHERE TA_NU = :N"));
        q.bind(QStringLiteral("N"), qlonglong(number));
        if (q.first()) {
            const db::Field d = q[u"TA_Date"];
            f.tarikh = d.isNull() ? QString() : DateTimeToSolarText(d.toDateTime());
            f.price = q[u"TA_Value"].toCurrency();
            f.note = q[u"TA_Desc"].toString().trimmed();
            // For a card, Mandeh is the value left on the card after the transaction, not the
            // person's account balance, so no debtor's or creditor's word goes with it.
            f.balance.mandeh = q[u"AftCardValue"].toCurrency();
        }
    }

    TemplateValues values = documentValues(ctx, guyCode, number, f);
    values.insert(QStringLiteral("PointFactor"), SmsAmount(pointFactor));
    values.insert(QStringLiteral("SumPoint"), SmsAmount(sumPoint));
    const QString text = ExpandSmsTemplate(tpl, values);
    // A template that isn't blank can still expand to nothing, for example "{Note}" on a document
    // without a note.
    if (text.trimmed().isEmpty()) {
        ShowInfoMessage(SmsTexts::BadTemplate);
        return AutoSmsOutcome::BadTemplate;
    }
    const QString to = NormaliseMobile(f.toNumber);
    if (!IsValidMobileNumber(to)) {
        ShowInfoMessage(SmsTexts::WrongNumber);
        return AutoSmsOutcome::WrongNumber;
    }
    // A caller may fix the time through the context. Day and time of day are both taken from this
    // one value, so they can't fall on two sides of midnight.
    const QDateTime now = ctx.now.isValid() ? ctx.now : Clock::now();
    StoredProc sp(year, QStringLiteral("new_BulkSms"));
    sp.param(QStringLiteral("To_Name")) = f.toName;
    sp.param(QStringLiteral("To_Number")) = to;
    sp.param(QStringLiteral("SMS_Text")) = text;
    // The day is passed as a date at midnight and the time of day as a separate text.
    sp.param(QStringLiteral("DateToSend")) = QDateTime(now.date(), QTime(0, 0));
    sp.param(QStringLiteral("TimeToSend")) = now.time().toString(QStringLiteral("hh:mm:ss"));
    sp.param(QStringLiteral("SentDate")) = Value::null(Value::Type::DateTime);
    sp.execProc();
    // Only 1 means that the message was queued; any other answer is logged with its value and
    // reported as Refused.
    if (sp.returnValue() != 1) {
        app::LogMessage(
            kLogSource,
            QStringLiteral("new_BulkSms refused the message (%1)").arg(sp.returnValue()));
        return AutoSmsOutcome::Refused;
    }
    qCInfo(lcSms) << "queued an automatic message of kind" << kind;
    return AutoSmsOutcome::Queued;
}

// ---- the texts after invoices and money documents ------------------------------------------

QString GatewayKindColumn(int kind)
{
    // These numbers are separate from those of AutoKindColumn: 1 is F_Fo_SmsText here and
    // F_Retail_SmsText there, so a kind must not be passed from one route to the other.
    switch (kind) {
    case 1:
        return QStringLiteral("F_Fo_SmsText");
    case 2:
        return QStringLiteral("F_Bkh_SmsText");
    case 3:
        return QStringLiteral("D_Vajh_SmsTexy");
    case 4:
        return QStringLiteral("P_Vajh_SmsText");
    default:
        return {};
    }
}

// Started says only that the worker thread is running. Whether the message went out is known
// later, from singleFinished of the sender. As in the queue's routine, only an error of the
// balance read becomes an outcome.
GatewaySmsOutcome SendSmsThroughGateway(SmsSender& sender, const AutoSmsContext& ctx, int kind,
                                        const QString& guyCode, qint64 number, const QString& name,
                                        const QString& mobile)
{
    db::Connection& year = sender.connection();
    // The account row as it is now: a setting changed since the start counts from this message.
    app::ReadSmsGatewayAccount(year);
    // Tested before the template and figures are read, to spare that work. SendSingleSmS fetches
    // the settings again and repeats the test, because it can also be called directly.
    if (!sender.settings().account.complete()) {
        app::LogMessage(kLogSource, QStringLiteral("the SMS gateway settings are incomplete"));
        ShowInfoMessage(SmsTexts::NoSettings);
        return GatewaySmsOutcome::NoSettings;
    }
    const QString column = GatewayKindColumn(kind);
    const QString tpl = column.isEmpty() ? QString() : ReadSmsTemplate(year, column);
    if (tpl.isEmpty()) {
        ShowInfoMessage(SmsTexts::NoTemplate);
        return GatewaySmsOutcome::NoTemplate;
    }

    SmsFigures f;
    const QString typed = NormaliseMobile(mobile);
    // Stricter than the queue's test: the given number must already have eleven characters and
    // begin with 09, or the account's own name and number are used. The digits themselves are
    // checked later with the final number.
    if (guyCode == ctx.defaultGuy && !name.trimmed().isEmpty() && typed.size() == 11 &&
        typed.startsWith(QStringLiteral("09"))) {
        f.toName = name.trimmed();
        f.toNumber = typed;
    } else {
        try {
            f.balance = ReadPersonBalance(year, guyCode);
        } catch (const db::DbError& e) {
            showDbError(e);
            return GatewaySmsOutcome::DbError;
        }
        Query q(year, QStringLiteral("SELECT G_Name, Mobile, Print_Title FROM Guys WHERE "
                                     "Guy_Code = :G"));
        q.bind(QStringLiteral("G"), Value(guyCode));
        if (q.first()) {
            // The print title, where the person has one, is preferred to the plain name.
            const QString title = q[u"Print_Title"].toString().trimmed();
            f.toName = title.isEmpty() ? q[u"G_Name"].toString().trimmed() : title;
            f.toNumber = q[u"Mobile"].toString();
        }
    }

    if (kind == 1) {
        Query q(year, QStringLiteral("SELECT SumPrice, SumTakhfif, UnTakhfif, Sum_Tax, Tot_Af, "
                                     "Tot_Ka, FO_ShDate, Note, Fo_T_Name FROM H_FO WHERE NuFO = "
                                     ":N ORDER BY Id_FO LIMIT 1"));
        q.bind(QStringLiteral("N"), qlonglong(number));
        if (q.first()) {
            readInvoiceTotals(q, f);
            f.tarikh = q[u"FO_ShDate"].toString().trimmed();
            f.note = q[u"Note"].toString().trimmed();
            const QString typedName = q[u"Fo_T_Name"].toString().trimmed();
            if (!typedName.isEmpty())
                f.toName = typedName;
        }
    } else if (kind == 2) {
        // This kind reads no amounts, so Price and Takhfif show their default value.
        Query q(year, QStringLiteral("SELECT BKH_ShDate, Note FROM H_BKH WHERE NuBKH = :N ORDER "
                                     "BY Id_BKH LIMIT 1"));
        q.bind(QStringLiteral("N"), qlonglong(number));
        if (q.first()) {
            f.tarikh = q[u"BKH_ShDate"].toString().trimmed();
            f.note = q[u"Note"].toString().trimmed();
        }
    } else {
        Query q(year, QStringLiteral("SELECT Tot_Vajh, Takhfif_Vajh, ShDate_Vajh, Note_Vajh FROM "
                                     "H_Vajh WHERE Type_Vajh = :T AND Nu_Vajh = :N ORDER BY "
                                     "Id_Vajh LIMIT 1"));
        // Only kinds 3 and 4 reach this branch, as others have no template. Both live in H_Vajh
        // and may share a number; Type_Vajh, 0 for kind 3 and 1 for kind 4, tells them apart.
        q.bind(QStringLiteral("T"), kind == 3 ? 0 : 1);
        q.bind(QStringLiteral("N"), qlonglong(number));
        if (q.first()) {
            f.takhfif = q[u"Takhfif_Vajh"].toCurrency();
            // The price is net of the discount: a total of 1000 with a discount of 50 gives 950.
            f.price = q[u"Tot_Vajh"].toCurrency() - f.takhfif;
            f.tarikh = q[u"ShDate_Vajh"].toString().trimmed();
            f.note = q[u"Note_Vajh"].toString().trimmed();
        }
    }

    // The points are the queue's: unknown here, they vanish.
    const QString text = ExpandSmsTemplate(tpl, documentValues(ctx, guyCode, number, f));
    if (text.trimmed().isEmpty()) {
        ShowInfoMessage(SmsTexts::BadTemplate);
        return GatewaySmsOutcome::BadTemplate;
    }
    // A number from the person's row hasn't been normalised yet; for one given by the caller this
    // second pass changes nothing.
    const QString to = NormaliseMobile(f.toNumber);
    if (!IsValidMobileNumber(to)) {
        ShowInfoMessage(SmsTexts::WrongNumber);
        return GatewaySmsOutcome::WrongNumber;
    }
    if (!sender.SendSingleSmS(to, text))
        return GatewaySmsOutcome::NotStarted;
    qCInfo(lcSms) << "gateway message of kind" << kind << "started";
    return GatewaySmsOutcome::Started;
}

// ---- gateways -----------------------------------------------------------------------------

GatewayKind ChooseGateway(const QString& gatewayName, const SmsEndpoints& endpoints)
{
    if (gatewayName == kServiceGatewayName)
        return GatewayKind::Service;
    // The test for an empty name keeps an unset second gateway from matching an account whose
    // gateway name is empty too. That case has to end as None.
    if (!endpoints.secondGatewayName.isEmpty() && gatewayName == endpoints.secondGatewayName)
        return GatewayKind::Http;
    return GatewayKind::None;
}

// Runs on the worker thread, so it works only with its arguments and clients of its own: no
// database connection and no message box. An early return without a kind set leaves the reason in
// the error text.
SingleOutcome RunSingleJob(const SmsJob& job, const QString& tel, const QString& text)
{
    SingleOutcome o;
    o.number = tel;
    o.text = text;
    switch (ChooseGateway(job.account.gatewayName, job.endpoints)) {
    case GatewayKind::Service: {
        SmsServiceClient client(job.endpoints, job.account);
        const std::optional<qint64> credit = client.getCredit(&o.error);
        // No value means that the credit could not be asked, which is a failure with an error
        // text. A value of zero or less is a real answer and becomes NoCredit.
        if (!credit)
            return o;
        if (*credit <= 0) {
            o.kind = SingleOutcome::NoCredit;
            return o;
        }
        const std::optional<qint64> id = client.SendSingleSms(text, tel, &o.error);
        if (!id)
            return o;
        o.kind = SingleOutcome::Sent;
        o.id = QString::number(*id);
        return o;
    }
    case GatewayKind::Http: {
        SmsGatewayClient client(job.endpoints, job.account);
        const GatewayReply r = client.sendOne(text, tel);
        if (!r.accepted) {
            o.error = r.error;
            return o;
        }
        o.kind = SingleOutcome::Sent;
        o.id = r.id;
        return o;
    }
    case GatewayKind::None:
        break;
    }
    o.error = QStringLiteral("no gateway of that name");
    return o;
}

SmsSender::SmsSender(db::Connection& year, QObject* parent) : QObject(parent), m_year(year)
{
    // A static local, so the registration runs once however many senders are made.
    static const int type = registerOutcomeType();
    Q_UNUSED(type);
    m_settings = SmsJobOfProcess;
}

void SmsSender::setSettingsSource(std::function<SmsJob()> source)
{
    // An empty source restores the process's own settings. The function is called anew for each
    // send, so a new source applies from the next message on.
    m_settings = source ? std::move(source) : std::function<SmsJob()>(SmsJobOfProcess);
}

SmsSender::~SmsSender()
{
    // Threads that have ended and been deleted left null pointers in the list; each of the others
    // gets up to 30 seconds. An outcome not yet delivered is dropped along with its receiver, so
    // waitForJobs has to run earlier if it is to be recorded.
    for (const QPointer<QThread>& t : std::as_const(m_threads))
        if (t)
            t->wait(QDeadlineTimer(30000));
}

void SmsSender::waitForJobs(int timeoutMs)
{
    // Events must be processed here: m_running is lowered by finishSingle, which arrives as a
    // queued event in this thread, so sleeping alone would run into the timeout. Other handlers
    // may run during the wait too.
    QDeadlineTimer deadline(timeoutMs);
    while (m_running > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool SmsSender::recordSent(const QString& number, const QString& text, const QString& id)
{
    // The message has already gone out when this runs, so a database error is logged and answered
    // with false, not thrown into the event handler or batch loop that called.
    try {
        const QDateTime now = Clock::now();
        StoredProc sp(m_year, QStringLiteral("New_SendSms"));
        // Only the telephone number is known at this point, so the row is written without a
        // person's code.
        sp.param(QStringLiteral("Guy_Code")) = Value::null(Value::Type::Text);
        sp.param(QStringLiteral("PhoneNum")) = number;
        sp.param(QStringLiteral("SmsText")) = text;
        sp.param(QStringLiteral("SendFDate")) = DateTimeToSolarText(now.date());
        sp.param(QStringLiteral("SendFTime")) = now.time().toString(QStringLiteral("HH:mm:ss"));
        sp.param(QStringLiteral("DeliveryCode")) = id;
        sp.execProc();
        if (sp.returnValue() == 1)
            return true;
        app::LogMessage(kLogSource,
                        QStringLiteral("New_SendSms refused the message with id %1").arg(id));
    } catch (const db::DbError& e) {
        app::LogFormError(kLogSource, e);
    }
    return false;
}

bool SmsSender::SendSingleSmS(const QString& tel, const QString& text)
{
    // One copy of the settings serves both the check and the worker, so a change made while the
    // message is on its way doesn't affect it.
    const SmsJob job = m_settings();
    const GatewayKind kind = ChooseGateway(job.account.gatewayName, job.endpoints);
    if (kind == GatewayKind::None || !job.account.complete()) {
        app::LogMessage(kLogSource,
                        kind == GatewayKind::None
                            ? QStringLiteral("no SMS gateway of the name set")
                            : QStringLiteral("the SMS gateway settings are incomplete"));
        ShowInfoMessage(SmsTexts::NoSettings);
        return false;
    }
    auto* relay = new SmsWorkerRelay;
    // The relay's signal is emitted on the worker thread. The queued connection moves the call to
    // this object's thread, where the connection is used and message boxes are shown.
    connect(relay, &SmsWorkerRelay::done, this, &SmsSender::finishSingle, Qt::QueuedConnection);
    // Everything is captured by value, because the caller's texts may be gone before the thread
    // reads them.
    QThread* t = QThread::create([job, tel, text, relay] {
        const SingleOutcome o = RunSingleJob(job, tel, text);
        emit relay->done(o);
    });
    t->setObjectName(QStringLiteral("TSendSMSThread"));
    // The thread finishes only after done was emitted, so relay and thread can then be deleted
    // through the event loop. Neither has another owner.
    connect(t, &QThread::finished, relay, &QObject::deleteLater);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    // Drops the entries of deleted threads, so the list doesn't grow with every message sent.
    m_threads.removeAll(QPointer<QThread>());
    m_threads << t;
    ++m_running;
    qCInfo(lcSms) << "single message started";
    t->start();
    return true;
}

void SmsSender::finishSingle(SingleOutcome outcome)
{
    // Balances the increment in SendSingleSmS for all three outcomes. It comes before any message
    // box, whose own event loop may deliver further outcomes.
    --m_running;
    switch (outcome.kind) {
    case SingleOutcome::Sent:
        // The kind stays Sent even when recording fails, for the message did go out. A listener
        // must look at recorded as well, and not send again because of the error text.
        outcome.recorded = recordSent(outcome.number, outcome.text, outcome.id);
        if (!outcome.recorded)
            outcome.error = QStringLiteral("the message was sent but not recorded");
        break;
    case SingleOutcome::NoCredit:
        app::LogMessage(kLogSource, QStringLiteral("the SMS gateway has no credit"));
        ShowInfoMessage(SmsTexts::NoCreditSingle);
        break;
    case SingleOutcome::Failed:
        app::LogMessage(kLogSource, QStringLiteral("SMS not sent: ") + outcome.error);
        ShowInfoMessage(SmsTexts::RequestError + QStringLiteral("\n") + outcome.error);
        break;
    }
    qCInfo(lcSms) << "single message finished:" << int(outcome.kind) << "recorded"
                  << outcome.recorded;
    emit singleFinished(outcome);
}

SmsSender* ProcessSmsSender()
{
    static QPointer<SmsSender> sender;
    // Gives null until both the data module and the application object exist, so callers have to
    // check. The sender belongs to the application; should it be deleted, the guarded pointer
    // turns null and the next call makes a new one.
    if (!sender && app::FDM1 && QCoreApplication::instance()) {
        sender = new SmsSender(app::FDM1->MSConnection1, QCoreApplication::instance());
        // On quitting, messages under way get up to 15 seconds to finish and be recorded. With the
        // sender as context, the connection ends when the sender does.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, sender,
                         [s = sender.data()] { s->waitForJobs(15000); });
    }
    return sender;
}

// Blocks the calling thread until the gateway has answered and the messages are recorded. False
// doesn't always mean that nothing was sent: a batch that went out but was not fully recorded
// gives false too, so repeating it blindly could send it twice.
bool SmsSender::SendSmsToMany(const QStringList& numbers, const QStringList& texts)
{
    // Number and text belong together by position, so lists of different length are refused before
    // any contact with the gateway.
    if (numbers.isEmpty() || numbers.size() != texts.size())
        return false;
    const SmsJob job = m_settings();
    const GatewayKind kind = ChooseGateway(job.account.gatewayName, job.endpoints);
    if (!job.account.complete() || kind == GatewayKind::None) {
        ShowInfoMessage(SmsTexts::NoSettings);
        return false;
    }
    if (kind == GatewayKind::Http) {
        SmsGatewayClient client(job.endpoints, job.account);
        const GatewayReply r = client.sendMany(numbers, texts);
        if (!r.accepted) {
            app::LogMessage(kLogSource, QStringLiteral("SMS batch not sent: ") + r.error);
            ShowInfoMessage(SmsTexts::RequestError + QStringLiteral("\n") + r.error);
            return false;
        }
        bool all = true;
        // This gateway gives one id for the whole batch, and each row is stored with it.
        // recordSent stands left of && so that it still runs after an earlier failure; the other
        // way round, the first failure would skip all later rows.
        for (int i = 0; i < numbers.size(); ++i)
            all = recordSent(numbers.at(i), texts.at(i), r.id) && all;
        if (!all)
            ShowInfoMessage(SmsTexts::BatchFailed);
        return all;
    }
    SmsServiceClient client(job.endpoints, job.account);
    QString error;
    const std::optional<qint64> credit = client.getCredit(&error);
    if (credit && *credit <= 0) {
        ShowInfoMessage(SmsTexts::NoCreditBatch);
        return false;
    }
    std::optional<QList<qint64>> ids;
    // Sent only when the credit is known. If asking failed, ids stays empty and the error of that
    // request is the one logged below.
    if (credit)
        ids = client.SendSms(texts, numbers, &error);
    if (!ids) {
        app::LogMessage(kLogSource, QStringLiteral("SMS batch not sent: ") + error);
        ShowInfoMessage(SmsTexts::BatchFailed);
        return false;
    }
    for (int i = 0; i < numbers.size(); ++i) {
        // Here each message has an id of its own, read by the position of its number, so the
        // service's list must hold one for each message in the same order.
        if (!recordSent(numbers.at(i), texts.at(i), QString::number(ids->at(i)))) {
            ShowInfoMessage(SmsTexts::BatchFailed);
            return false;
        }
    }
    return true;
}

} // namespace tavrik::persons::sms
