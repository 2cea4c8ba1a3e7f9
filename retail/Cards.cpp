/*
 * Takes payment from a customer card and settles the card transactions behind a sale. A payment
 * starts with identify, which reads the card and its server row into the shared state (card
 * number, kinds, balance) that deduct and debitAccount then rely on. A deduction is recorded in
 * two steps: an uncommitted transaction on the server, then a payment line that carries its number
 * in Ch_UserCode. That number is the link by which the later functions commit or cancel the
 * transactions of a payment header. At program start, uncommitted transactions of this computer's
 * stations that no live sale carries are given back.
 */
#include "retail/Cards.h"

#include "app/AppGlobals.h"
#include "app/Login.h"
#include "app/UDM1.h"
#include "app/UDM_POS.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "common/SystemRoutines.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/Payment.h"
#include "retail/PaymentStore.h"

#include <QHostInfo>
#include <QSet>
#include <algorithm>

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// The error is logged before the message is shown, so the log entry does not wait for the user to
// close the dialog.
void showDbError(const QString& source, const db::DbError& e)
{
    app::LogFormError(source, e);
    ShowInfoMessage(
        QString(PaymentTexts::InsertError + u'\r' + e.nativeCode() + u'\r' + e.message()));
}

// The text of a block as the card holds it: padding after the text is not part of it.
QString blockText(const QString& v)
{
    QString t = v;
    // Trims the end alone, so leading and inner spaces survive: "1234" followed by two zero
    // characters and a space becomes "1234". A block of nothing but padding becomes the empty
    // text.
    while (!t.isEmpty() && (t.back() == QChar(0) || t.back().isSpace()))
        t.chop(1);
    return t;
}

} // namespace

// Gives nullopt when the server has no row for the number. Status and expiry date are trimmed
// because the callers compare them as exact texts; CardType is kept as stored, so its readers trim
// it themselves.
std::optional<GCardRow> ReadGCard(db::Connection& server, const QString& cardSN)
{
    Query q(server, QStringLiteral("SELECT CardType, GuyCode, LastStatus, LastValue, ExpShDate, "
                                   "PassErrCount FROM GCard WHERE CardSN = :CardSn"));
    q.bind(QStringLiteral("CardSn"), cardSN);
    if (!q.first())
        return std::nullopt;
    GCardRow r;
    r.CardType = q.at(0).toString();
    r.GuyCode = q.at(1).toString();
    r.LastStatus = q.at(2).toString().trimmed();
    r.LastValue = q.at(3).toCurrency();
    r.ExpShDate = q.at(4).toString().trimmed();
    r.PassErrCount = q.at(5).toInt();
    return r;
}

bool CardStillValid(const QString& todaySolar, const QString& expShDate)
{
    // A text comparison, which orders dates correctly as long as both texts share one fixed-width,
    // year-first layout. The card is still good on the expiry day itself, since equal texts are
    // not greater. An empty expiry text sorts before any date, so such a card counts as expired.
    return !(todaySolar > expShDate);
}

// The block on the card decides the type; the server's cardType just picks the wording for a
// credit card, where "N" gives the purchase text. An unknown or empty block clears kindText and
// gives SCK_None, which identify takes as a card that cannot pay.
TCardType CardTypeOfBlock(const QString& block, const QString& cardType, QString& kindText)
{
    const QString b = blockText(block);
    if (b == QStringLiteral("CK_Credit")) {
        kindText = cardType.trimmed() == QStringLiteral("N") ? CardTexts::KindPurchase
                                                             : CardTexts::KindCredit;
        return TCardType::SCK_Credit;
    }
    if (b == QStringLiteral("CK_Gift")) {
        kindText = CardTexts::KindGift;
        return TCardType::SCK_Gift;
    }
    if (b == QStringLiteral("CK_Loyalty")) {
        kindText = CardTexts::KindLoyalty;
        return TCardType::SCK_Loyalty;
    }
    kindText.clear();
    return TCardType::SCK_None;
}

// Compares UTF-8 bytes over the longer of the two lengths without leaving at the first difference.
// The lengths are mixed in first: typed "123" against stored "1234" starts diff at 3 xor 4 = 7, so
// it can never return to 0. Padding is stripped from the stored text but not from the typed one,
// so a typed "1234 " does not match "1234".
bool SamePassword(const QString& typed, const QString& stored)
{
    const QByteArray a = typed.toUtf8(), b = blockText(stored).toUtf8();
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? std::uint8_t(a[i]) : 0u;
        const unsigned y = i < b.size() ? std::uint8_t(b[i]) : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}

// The reader may be null: identify then does nothing and deduct refuses before it touches the
// server.
CardPayment::CardPayment(db::Connection& server, PaymentStore& store, app::TCard* reader)
    : m_server(server), m_store(store), m_reader(reader)
{
}

// Forgets the card but leaves MandeOFCard and balanceBox as they are; callers that want them zero
// set them themselves.
void CardPayment::clearCard()
{
    cardNumber.clear();
    panelEnabled = false;
}

void CardPayment::identify(const CardDeductionContext& ctx)
{
    if (!m_reader)
        return;
    // The balance and the panel are reset before the reader is asked, so an early return cannot
    // leave the previous card's balance open for payment.
    balanceBox = Currency();
    panelEnabled = false;
    cardNumber = m_reader->GetCardID();
    if (cardNumber.isEmpty())
        return;
    // A card without a server row goes on as an empty row. Its empty LastStatus is not "A", so it
    // is dropped below at the latest.
    const GCardRow card = ReadGCard(m_server, cardNumber).value_or(GCardRow{});
    SCardPayType = card.CardType;
    // A card of someone other than the invoice's customer may pay, but the cashier has to confirm
    // it; any answer but Yes drops the card.
    if (card.GuyCode != ctx.invoiceGuyCode &&
        ShowQuestionMessage(CardTexts::OtherOwner, mtWarning, mbYes | mbNo) != mrYes) {
        clearCard();
        return;
    }
    // Set before the status checks, so a cancelled or disabled card still leaves its balance in
    // MandeOFCard, while any other status than "A" zeroes it again.
    MandeOFCard = card.LastValue;
    if (card.LastStatus == QStringLiteral("B") || card.LastStatus == QStringLiteral("D")) {
        ShowInfoMessage(card.LastStatus == QStringLiteral("B") ? CardTexts::Cancelled
                                                               : CardTexts::Disabled);
        clearCard();
        return;
    }
    if (card.LastStatus != QStringLiteral("A")) {
        clearCard();
        MandeOFCard = Currency();
        return;
    }
    // An expired card keeps its number and MandeOFCard, but balanceBox stays zero and the panel
    // stays disabled, so deduct would stop at its balance check.
    if (!CardStillValid(DateTimeToSolarText(ctx.serverDate), card.ExpShDate)) {
        ShowInfoMessage(CardTexts::Expired);
        return;
    }
    QString value, kind;
    // Payment is enabled just here: the block must be readable and name a known type. balanceBox,
    // the limit deduct checks against, is filled at the same moment.
    if (m_reader->_ReadBlockData(6, QString(), QStringLiteral("-"), value, kind)) {
        SCardType = CardTypeOfBlock(value, card.CardType, kindText);
        if (SCardType != TCardType::SCK_None) {
            balanceBox = card.LastValue;
            panelEnabled = true;
        } else {
            balanceBox = Currency();
        }
    }
}

// Finds the account the payment line is debited to; an empty answer means none was found, and the
// message has already been shown. It needs the state identify left: SCardType chooses between the
// gift account and the owner's, and SCardPayType chooses the heading.
QString CardPayment::debitAccount()
{
    if (SCardType == TCardType::SCK_Gift) {
        const QString acc = Query::scalar(m_server, QStringLiteral("SELECT Acc_GiftCardHazineh "
                                                                   "FROM AutoHesab ORDER BY RowId "
                                                                   "LIMIT 1"))
                                .toString()
                                .trimmed();
        if (acc.isEmpty())
            ShowInfoMessage(CardTexts::NoGiftAccount);
        return acc;
    }
    // Credit, purchase and loyalty cards: the owner's card account.
    const QString owner =
        Query::scalar(m_server, QStringLiteral("SELECT GuyCode FROM GCard WHERE CardSN = :CardSN"),
                      {{QStringLiteral("CardSN"), Value(cardNumber)}})
            .toString();
    // This becomes a column name in the query, which cannot be a bound parameter, so it is picked
    // from two fixed literals and never comes from data.
    const char* heading =
        SCardPayType.trimmed() == QStringLiteral("N") ? "Acc_GCreditCard" : "Acc_GDebitCard";
    QString acc;
    if (!owner.isEmpty())
        acc = Query::scalar(m_server,
                            QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = :GuyCode "
                                           "AND P_Code = (SELECT %1 FROM AutoCode ORDER BY RowId "
                                           "LIMIT 1) ORDER BY RowId LIMIT 1")
                                .arg(QLatin1String(heading)),
                            {{QStringLiteral("GuyCode"), Value(owner)}})
                  .toString()
                  .trimmed();
    if (acc.isEmpty()) {
        ShowInfoMessage(CardTexts::NoOwner);
        ShowInfoMessage(CardTexts::NoOwnerAccount);
    }
    return acc;
}

// The order matters: everything that can refuse without a trace comes first, then the password,
// then the card transaction, and last the payment line. A result without success names the box to
// focus where the cashier can correct the entry.
CardPayment::Result CardPayment::deduct(Currency amount, const QString& password,
                                        const CardDeductionContext& ctx)
{
    if (amount <= Currency()) {
        ShowInfoMessage(CardTexts::EnterAmount);
        return {false, Focus::Amount};
    }
    if (balanceBox < amount) {
        ShowInfoMessage(CardTexts::NotEnough);
        return {};
    }
    if (!m_reader)
        return {};
    const QDateTime when(ctx.serverDate, QTime(0, 0));
    if (cardNumber.isEmpty()) {
        identify(ctx);
        return {};
    }
    try {
        // A return value above 0 means the card still has an uncommitted transaction, and no
        // second one is started on it.
        StoredProc pending(m_server, QStringLiteral("GCardNotCommitRec"));
        pending.param(QStringLiteral("CardSN")) = cardNumber;
        pending.execProc();
        if (pending.returnValue() > 0) {
            ShowInfoMessage(CardTexts::Pending);
            return {};
        }
        const std::optional<GCardRow> card = ReadGCard(m_server, cardNumber);
        // Checked before the password block is read, so at the limit even the right password is
        // refused and the count does not change.
        if (card && card->PassErrCount >= kMaxCardPasswordErrors) {
            ShowInfoMessage(CardTexts::PasswordLocked);
            return {false, Focus::Password};
        }
        QString stored, kind;
        const bool read = m_reader->_ReadBlockData(2, QString(), QStringLiteral("-"), stored, kind);
        const bool same = read && SamePassword(password, stored);
        // Overwrites the password read from the card once it has been compared; from here on only
        // the result in same is used.
        stored.fill(QChar(0));
        if (!same) {
            // A block the reader could not read is not the customer's wrong password.
            if (read)
                Query(m_server, QStringLiteral("UPDATE GCard SET PassErrCount = PassErrCount + 1 "
                                               "WHERE CardSN = :S"))
                    .bind(QStringLiteral("S"), cardNumber)
                    .exec();
            ShowInfoMessage(CardTexts::WrongPassword);
            return {false, Focus::Password};
        }
        // A correct password clears earlier failures, so the limit applies to failures in a row.
        if (card && card->PassErrCount > 0)
            Query(m_server, QStringLiteral("UPDATE GCard SET PassErrCount = 0 WHERE CardSN = :S"))
                .bind(QStringLiteral("S"), cardNumber)
                .exec();
    } catch (const db::DbError& e) {
        showDbError(logSource, e);
        return {};
    }
    // The reader is asked again because the card may have been exchanged since identify; the
    // balance and type held here belong to cardNumber.
    if (m_reader->GetCardID() != cardNumber) {
        ShowInfoMessage(CardTexts::Changed);
        return {};
    }
    // The line's account is known before anything is recorded.
    const QString debit = debitAccount();
    if (debit.isEmpty())
        return {};

    int rv = 0;
    QString nu;
    try {
        StoredProc sp(m_server, QStringLiteral("GCard_NewAction;1"));
        sp.param(QStringLiteral("CardSN")) = cardNumber;
        // Sent as 0 and declared input-output, because the procedure answers with the new
        // transaction's number in the same parameter.
        sp.param(QStringLiteral("TA_NU")) = qlonglong(0);
        sp.param(QStringLiteral("TA_NU")).setInputOutput();
        sp.param(QStringLiteral("TA_ActionKind")) = QStringLiteral("F");
        sp.param(QStringLiteral("TA_ActionType")) = QStringLiteral("C");
        sp.param(QStringLiteral("TA_User")) = ctx.cashierFamily;
        sp.param(QStringLiteral("TA_Date")) = when;
        sp.param(QStringLiteral("TA_Value")) = amount;
        sp.param(QStringLiteral("TA_Desc")) = CardTexts::ActionDesc;
        // The station, so that a start after a crash can give back its abandoned deductions.
        if (!app::ActiveCashCode.isEmpty())
            sp.param(QStringLiteral("Ch_Code")) = app::ActiveCashCode;
        sp.execProc();
        rv = sp.returnValue();
        nu = sp.param(QStringLiteral("TA_NU")).asString();
    } catch (const db::DbError& e) {
        showDbError(logSource, e);
        return {};
    }
    // Only 1 goes on to the payment line. An answer outside the listed ones ends the deduction
    // without a message.
    switch (rv) {
    case 1:
        break;
    case -1:
        ShowInfoMessage(CardTexts::BadNumber);
        return {};
    case -2:
        ShowInfoMessage(CardTexts::Inactive);
        return {};
    case -3:
        ShowInfoMessage(CardTexts::ShortCharge);
        return {};
    case -4:
        ShowInfoMessage(CardTexts::DuplicateNumber);
        return {};
    default:
        return {};
    }
    CardTAction = nu;

    // The payment line; a transaction whose line cannot be written is given back to the card.
    bool written = false;
    try {
        // The line goes through the payment store's connection and the transaction through the
        // server's, with no common database transaction here. A failure is therefore undone by an
        // explicit GCard_CancelAction.
        StoredProc sp(m_store.payments(), QStringLiteral("N_TmpVajh_Record;1"));
        sp.param(QStringLiteral("V_Id")) = qlonglong(ctx.vajhId);
        // Kind "4" marks a card line; commit, cancel and the clean-up at start all select their
        // lines by it.
        sp.param(QStringLiteral("V_kind")) = QStringLiteral("4");
        sp.param(QStringLiteral("V_No")) = cardNumber;
        sp.param(QStringLiteral("V_Price")) = amount;
        sp.param(QStringLiteral("V_Date")) = when;
        // The transaction number must be stored here as plain digits, since the later functions
        // parse it back to find the transaction.
        sp.param(QStringLiteral("Ch_UserCode")) = nu;
        sp.param(QStringLiteral("V_Desc")) = QString(
            (SCardType == TCardType::SCK_Gift ? CardTexts::GiftLine : CardTexts::CreditLine) + nu);
        sp.param(QStringLiteral("Se_Acc")) = ctx.seAcc;
        sp.param(QStringLiteral("Dt_Acc")) = debit;
        sp.execProc();
        written = sp.returnValue() == 1;
        if (!written)
            ShowInfoMessage(PaymentTexts::SaveFailed);
    } catch (const db::DbError& e) {
        showDbError(logSource, e);
    }
    if (!written) {
        try {
            StoredProc cancel(m_server, QStringLiteral("GCard_CancelAction"));
            cancel.param(QStringLiteral("TA_NU")) = qlonglong(nu.toLongLong());
            cancel.execProc();
        } catch (const db::DbError& e) {
            // A failed cancel is just logged. The transaction then stays uncommitted with no line
            // carrying it, which is what ReturnAbandonedCardDeductions looks for at a later start.
            app::LogFormError(logSource, e);
        }
        return {};
    }
    // The new balance is read back from the server rather than computed by subtracting the amount.
    if (const auto card = ReadGCard(m_server, cardNumber)) {
        SCardPayType = card->CardType;
        MandeOFCard = card->LastValue;
        balanceBox = card->LastValue;
    }
    return {true, Focus::None};
}

// One working invoice may have several payment headers; the list is empty when it has none.
QList<qint64> PaymentHeadersOfInvoice(db::Connection& payments, qint64 tmpHFId)
{
    Query q(payments, QStringLiteral("SELECT Id_Vajh FROM TmpHVajh WHERE TmpHFoID = :F"));
    q.bind(QStringLiteral("F"), qlonglong(tmpHFId)).exec();
    QList<qint64> out;
    while (q.next())
        out.append(q.at(0).toInt64());
    return out;
}

namespace {

// Runs the procedure for each card line of a payment header and counts the calls that returned 1.
// The numbers are collected and the query closed before the first call. Lines with "17", "18" and
// an empty text give two calls, as the empty text is no number; if 18 is refused the answer is 1.
// A database error ends the loop and passes to the caller, with the earlier calls already made.
int forEachCardLine(db::Connection& server, db::Connection& payments, qint64 vajhId,
                    const QString& proc)
{
    Query q(payments, QStringLiteral("SELECT Ch_UserCode FROM TmpDVajh WHERE V_Id = :V AND "
                                     "V_kind = '4'"));
    q.bind(QStringLiteral("V"), qlonglong(vajhId)).exec();
    QList<qint64> numbers;
    while (q.next()) {
        bool ok = false;
        const qint64 n = q.at(0).toString().toLongLong(&ok);
        if (ok)
            numbers.append(n);
    }
    q.close();
    int changed = 0;
    for (qint64 n : numbers) {
        StoredProc sp(server, proc);
        sp.param(QStringLiteral("TA_NU")) = qlonglong(n);
        sp.execProc();
        changed += sp.returnValue() == 1 ? 1 : 0;
    }
    return changed;
}

} // namespace

// Must run while the header's lines are still in TmpDVajh, because the transaction numbers are
// read from them.
int CancelPendingCardDeductions(db::Connection& server, db::Connection& payments, qint64 vajhId)
{
    return forEachCardLine(server, payments, vajhId, QStringLiteral("GCard_CancelAction"));
}

// Like the cancelling, this needs the payment lines to be there still; the answer counts the
// transactions the procedure confirmed.
int CommitCardDeductions(db::Connection& server, db::Connection& payments, qint64 vajhId)
{
    return forEachCardLine(server, payments, vajhId, QStringLiteral("GCard_CommitAction"));
}

namespace {

// The card transactions that the card lines of live sales in one payment store carry: lines
// of payment headers whose working invoice is still there.
void addCarried(db::Connection& c, QSet<qint64>& carried)
{
    // A store that lacks one of these tables holds no live sales and adds nothing, instead of
    // failing on the query.
    for (const char* t : {"TmpDVajh", "TmpHVajh", "TmpHFactor"})
        if (!db::tableExists(c, QString::fromLatin1(t)))
            return;
    // The inner joins drop a line whose header or working invoice is gone, so its transaction does
    // not count as carried and can be given back.
    Query q(c, QStringLiteral("SELECT d.Ch_UserCode FROM TmpDVajh d JOIN TmpHVajh h ON "
                              "h.Id_Vajh = d.V_Id JOIN TmpHFactor f ON f.Id = h.TmpHFoID WHERE "
                              "d.V_kind = '4'"));
    q.exec();
    while (q.next()) {
        bool ok = false;
        const qint64 n = q.at(0).toString().trimmed().toLongLong(&ok);
        if (ok)
            carried.insert(n);
    }
}

} // namespace

// Gives back the station's uncommitted transactions that no live sale carries. With 41, 42 and 43
// pending and 42 on a payment line, 41 and 43 are cancelled, and the answer is 2 if both calls
// return 1.
int ReturnAbandonedCardDeductions(db::Connection& server, db::Connection* local,
                                  const QString& chCode)
{
    if (chCode.isEmpty())
        return 0;
    Query p(server, QStringLiteral("SELECT t.TA_NU FROM GCard_TAction t JOIN "
                                   "GCard_TActionStation s ON s.TA_NU = t.TA_NU WHERE s.Ch_Code "
                                   "= :Ch AND t.TA_IsCommit = 0 AND t.TA_IsCancel = 0 ORDER BY "
                                   "t.TA_NU"));
    p.bind(QStringLiteral("Ch"), chCode).exec();
    QList<qint64> pending;
    while (p.next())
        pending << p.at(0).toInt64();
    p.close();
    if (pending.isEmpty())
        return 0;
    // Both stores are read whole before anything is given back: a store that cannot be read
    // throws here and every deduction stays as it is.
    QSet<qint64> carried;
    addCarried(server, carried);
    // A local store that is null or closed is passed over without an error, so the caller must
    // make sure first that no live sales are hidden in it.
    if (local && local->isOpen())
        addCarried(*local, carried);
    int returned = 0;
    for (const qint64 nu : pending) {
        if (carried.contains(nu))
            continue;
        StoredProc sp(server, QStringLiteral("GCard_CancelAction"));
        sp.param(QStringLiteral("TA_NU")) = qlonglong(nu);
        sp.execProc();
        if (sp.returnValue() == 1) {
            ++returned;
            app::LogMessage(
                QStringLiteral("GCard"),
                QStringLiteral("card transaction %1 of an abandoned sale given back").arg(nu));
        }
    }
    return returned;
}

// Does nothing without an open server connection. A database error is logged rather than thrown,
// so it does not stop the program's start, but it does end the work for the stations not yet
// reached.
void ReturnAbandonedCardDeductionsAtStart()
{
    if (!app::FDM1 || !app::FDM1->MSConnection1.isOpen())
        return;
    db::Connection& server = app::FDM1->MSConnection1;
    db::Connection* local =
        app::UseLocalTmpDB && app::FDM_POS ? &app::FDM_POS->LocalConnection : nullptr;
    // Sales of a station that keeps them in TmpDB cannot be told dead while TmpDB is not open
    // (the server's tables chosen for now): nothing is given back then.
    if (app::FDM_POS && app::FDM_POS->TOptionStore.field(u"TmpDBKind").toString() != u"S" &&
        !(local && local->isOpen())) {
        app::LogMessage(QStringLiteral("GCard"),
                        QStringLiteral("TmpDB is not open: pending card deductions are kept"));
        return;
    }
    try {
        // The stations of this computer, found as the login finds its station.
        QString host;
        // A HostName function, when set, takes precedence; otherwise the system routine is asked,
        // with Qt's local host name as the fallback for an empty answer.
        if (app::TCashierLogin::HostName) {
            host = app::TCashierLogin::HostName();
        } else {
            QString address;
            GetHostNameAndIP(host, address);
            if (host.isEmpty())
                host = QHostInfo::localHostName();
        }
        if (host.isEmpty())
            return;
        // One computer may have several stations, and each is cleaned up in turn. Both names are
        // upper-cased so that a difference in letter case does not hide a station.
        Query q(server, QStringLiteral("SELECT Ch_Code FROM Cash WHERE UPPER(Ch_PcName) = "
                                       "UPPER(:Host) ORDER BY Ch_Id"));
        q.bind(QStringLiteral("Host"), host).exec();
        QStringList stations;
        while (q.next())
            stations << q.at(0).toString();
        q.close();
        for (const QString& ch : stations)
            ReturnAbandonedCardDeductions(server, local, ch);
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("GCard"), e);
    }
}

} // namespace tavrik::retail
