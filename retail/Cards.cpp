#include "retail/Cards.h"

#include "app/ErrorLog.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/Payment.h"
#include "retail/PaymentStore.h"

#include <algorithm>

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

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
    while (!t.isEmpty() && (t.back() == QChar(0) || t.back().isSpace()))
        t.chop(1);
    return t;
}

} // namespace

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
    return !(todaySolar > expShDate);
}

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

CardPayment::CardPayment(db::Connection& server, PaymentStore& store, app::TCard* reader)
    : m_server(server), m_store(store), m_reader(reader)
{
}

void CardPayment::clearCard()
{
    cardNumber.clear();
    panelEnabled = false;
}

void CardPayment::identify(const CardDeductionContext& ctx)
{
    if (!m_reader)
        return;
    balanceBox = Currency();
    panelEnabled = false;
    cardNumber = m_reader->GetCardID();
    if (cardNumber.isEmpty())
        return;
    const GCardRow card = ReadGCard(m_server, cardNumber).value_or(GCardRow{});
    SCardPayType = card.CardType;
    if (card.GuyCode != ctx.invoiceGuyCode &&
        ShowQuestionMessage(CardTexts::OtherOwner, mtWarning, mbYes | mbNo) != mrYes) {
        clearCard();
        return;
    }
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
    if (!CardStillValid(DateTimeToSolarText(ctx.serverDate), card.ExpShDate)) {
        ShowInfoMessage(CardTexts::Expired);
        return;
    }
    QString value, kind;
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
        StoredProc pending(m_server, QStringLiteral("GCardNotCommitRec"));
        pending.param(QStringLiteral("CardSN")) = cardNumber;
        pending.execProc();
        if (pending.returnValue() > 0) {
            ShowInfoMessage(CardTexts::Pending);
            return {};
        }
        const std::optional<GCardRow> card = ReadGCard(m_server, cardNumber);
        if (card && card->PassErrCount >= kMaxCardPasswordErrors) {
            ShowInfoMessage(CardTexts::PasswordLocked);
            return {false, Focus::Password};
        }
        QString stored, kind;
        const bool read = m_reader->_ReadBlockData(2, QString(), QStringLiteral("-"), stored, kind);
        const bool same = read && SamePassword(password, stored);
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
        if (card && card->PassErrCount > 0)
            Query(m_server, QStringLiteral("UPDATE GCard SET PassErrCount = 0 WHERE CardSN = :S"))
                .bind(QStringLiteral("S"), cardNumber)
                .exec();
    } catch (const db::DbError& e) {
        showDbError(logSource, e);
        return {};
    }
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
        sp.param(QStringLiteral("TA_NU")) = qlonglong(0);
        sp.param(QStringLiteral("TA_NU")).setInputOutput();
        sp.param(QStringLiteral("TA_ActionKind")) = QStringLiteral("F");
        sp.param(QStringLiteral("TA_ActionType")) = QStringLiteral("C");
        sp.param(QStringLiteral("TA_User")) = ctx.cashierFamily;
        sp.param(QStringLiteral("TA_Date")) = when;
        sp.param(QStringLiteral("TA_Value")) = amount;
        sp.param(QStringLiteral("TA_Desc")) = CardTexts::ActionDesc;
        sp.execProc();
        rv = sp.returnValue();
        nu = sp.param(QStringLiteral("TA_NU")).asString();
    } catch (const db::DbError& e) {
        showDbError(logSource, e);
        return {};
    }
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
        StoredProc sp(m_store.payments(), QStringLiteral("N_TmpVajh_Record;1"));
        sp.param(QStringLiteral("V_Id")) = qlonglong(ctx.vajhId);
        sp.param(QStringLiteral("V_kind")) = QStringLiteral("4");
        sp.param(QStringLiteral("V_No")) = cardNumber;
        sp.param(QStringLiteral("V_Price")) = amount;
        sp.param(QStringLiteral("V_Date")) = when;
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
            app::LogFormError(logSource, e);
        }
        return {};
    }
    if (const auto card = ReadGCard(m_server, cardNumber)) {
        SCardPayType = card->CardType;
        MandeOFCard = card->LastValue;
        balanceBox = card->LastValue;
    }
    return {true, Focus::None};
}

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

int CancelPendingCardDeductions(db::Connection& server, db::Connection& payments, qint64 vajhId)
{
    return forEachCardLine(server, payments, vajhId, QStringLiteral("GCard_CancelAction"));
}

int CommitCardDeductions(db::Connection& server, db::Connection& payments, qint64 vajhId)
{
    return forEachCardLine(server, payments, vajhId, QStringLiteral("GCard_CommitAction"));
}

} // namespace tavrik::retail
