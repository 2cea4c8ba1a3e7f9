#pragma once

// The server side of a person's statement of account and of the list of balances: the rows of
// the statement (`rep_bill_Guy`), the debit and credit before a date (`GuysBedeh`,
// `GuysBestan`), the totals to a date (the procedure `CalcGuyMandeForBillGuy`), the returned
// cheques of a person (`Rep_ReturnCheqe`), the persons' balances (`usp_List_Hesab`) and the
// registration of a commitment (the procedure `new_FutureCommiment`). C++ routines, one for
// both engines; every value is bound, the person's accounts (read from the database) are the
// only list spliced into the text.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace tavrik::database {

// Which accounts of a person a statement reads: "Acc" (any case) those under the debtors' and
// creditors' headings of AutoCode (every account of the person while neither heading is
// set), "All" every account of the person.
QStringList GuyStatementAccounts(db::Connection& c, const QString& guyCode, const QString& repKind);

struct BillArgs
{
    QString GCode;
    QDate AzDate, TaDate; // inclusive by day; an invalid date is no limit on that side
    int SKind = 0;        // 0 every voucher, 1 balanced vouchers only, 2 registered only
    QString SearchText;   // words the article's description contains; empty: none
    std::optional<Currency> SearchPrice; // the debit or the credit; none or 0: no filter
    int FieldKind = 0;           // 0 all; 1 purchase, 2 sale, 3 purchase return, 4 sales return,
                                 // 5 service purchase, 6 service sale, 7 counter, 8 money documents
    bool BillwithAghsat = false; // instalments: no instalment book exists, nothing changes
    QString VerifyKind = QStringLiteral("2"); // "2" all, "1" reconciled, "0" not reconciled
    QString RepKind = QStringLiteral("Acc");
};

struct BillRow
{
    qint64 rowid = 0; // the order of the rows
    int M_Num = 0;
    QDate S_Date;
    bool Type = false;
    Currency Bedeh, Bestan;
    QString Note;
    int NuBFO = 0, NuBKH = 0, NuFO = 0, NuKH = 0, Nucsc = 0, NuMoney = 0, NuFoS = 0, NuKhS = 0,
        NuRetail = 0;
    QString RefNu, RefNote, RefShDate;
    qint64 SRecID = 0; // the article (Sanad.ID)
    bool RecVerify = false;
};

// Where the statement's rows are read to: the caller's own list of rows made from BillRow, so
// that a large statement is read straight into the rows its window shows.
class BillRowSink
{
public:
    // Room for at least `n` rows in all; a hint, the rows may be fewer or more.
    virtual void reserve(qsizetype n) = 0;
    // A new row at the end, to be filled.
    virtual BillRow& add() = 0;
    virtual BillRow& at(qsizetype i) = 0;
    // Puts the rows in the order `from`: the row at i becomes the one at from[i] before.
    virtual void reorder(const std::vector<qsizetype>& from) = 0;

protected:
    ~BillRowSink() = default;
};

// Asks the system to back the whole 2 MB pages inside [from, from + bytes), memory not yet
// written, with large pages: a year of a customer's rows is tens of megabytes, and the first
// write to each small page costs a fault of its own. A hint only; where it is not granted
// nothing changes.
void AdviseLargePages(void* from, std::size_t bytes);

template <class Row> class BillRowsInto final : public BillRowSink
{
public:
    explicit BillRowsInto(QList<Row>& rows) : m_rows(rows) {}
    void reserve(qsizetype n) override
    {
        if (n <= m_rows.capacity())
            return;
        // Nothing of the new block past the rows is written yet.
        m_rows.reserve(n);
        AdviseLargePages(m_rows.data() + m_rows.size(),
                         std::size_t(m_rows.capacity() - m_rows.size()) * sizeof(Row));
    }
    BillRow& add() override { return m_rows.emplace_back(); }
    BillRow& at(qsizetype i) override { return m_rows.data()[i]; }
    void reorder(const std::vector<qsizetype>& from) override
    {
        // Each cycle of the permutation is walked once: every row moves once.
        Row* rows = m_rows.data();
        std::vector<bool> placed(from.size());
        for (size_t i = 0; i < from.size(); ++i) {
            if (placed[i] || from[i] == qsizetype(i))
                continue;
            Row held = std::move(rows[i]);
            size_t to = i;
            for (;;) {
                placed[to] = true;
                const size_t next = size_t(from[to]);
                if (next == i) {
                    rows[to] = std::move(held);
                    break;
                }
                rows[to] = std::move(rows[next]);
                to = next;
            }
        }
    }

private:
    QList<Row>& m_rows;
};

// The movements of the person's accounts in the range, by date, voucher and article, read
// into the empty list behind `into`.
void ReadBillRows(db::Connection& c, const BillArgs& a, BillRowSink& into);
QList<BillRow> rep_bill_Guy(db::Connection& c, const BillArgs& a);

// Debit (credit) of the person's accounts before the day `TaDate` (an invalid date: nothing).
// WithCloseVoucher and BillWithAghsat have no book here that they would leave out or add.
Currency GuysBedeh(db::Connection& c, const QString& GCode, const QString& RepKind,
                   const QDate& TaDate, bool WithCloseVoucher, bool BillWithAghsat);
Currency GuysBestan(db::Connection& c, const QString& GCode, const QString& RepKind,
                    const QDate& TaDate, bool WithCloseVoucher, bool BillWithAghsat);

// Debit and credit up to and including the day `TaDate` (invalid: every article); what
// CalcGuyMandeForBillGuy answers in S_Bedeh and S_Bestan.
struct DebitCredit
{
    Currency bedeh, bestan;
};
// GuysBedeh and GuysBestan of the same arguments in one read.
DebitCredit GuyTotalsBefore(db::Connection& c, const QString& GCode, const QString& RepKind,
                            const QDate& TaDate);
DebitCredit GuyTotalsTo(db::Connection& c, const QString& GCode, const QString& RepKind,
                        const QDate& TaDate);

struct ReturnedCheque
{
    qint64 Ch_AutoId = 0;
    QString Ch_UserCode, Ch_No, Ch_ShDate, Ch_Desc, Ch_SeAcc;
    Currency Ch_Price;
    int Nu_Vajh = 0;
};
// The person's received cheques that came back (Cheqe rows of status 4 on a person's
// account), by date; the range limits the cheque's date when given.
QList<ReturnedCheque> Rep_ReturnCheqe(db::Connection& c, const QString& G_Code, const QDate& AzDate,
                                      const QDate& TaDate, int kind);

struct ListHesabRow
{
    QString G_Code, G_Name, Tel, mobile, Addr;
    std::optional<QString> NOTE; // null when the person has none
    Currency mandeh;             // debit - credit: above zero the person owes
};
// The persons' balances, by name: List_Kind 1 every active person whose balance is not zero,
// 0 the debtors only (balance above zero).
QList<ListHesabRow> usp_List_Hesab(db::Connection& c, int List_Kind, const QString& RepKind,
                                   bool BillWithAghsat);

// Statuses of Cheqe.Ch_Status that the statement reads.
inline constexpr int kChequeReturned = 4;

} // namespace tavrik::database

// A row holds texts and plain values only: a growing list of rows moves its block, not each row.
Q_DECLARE_TYPEINFO(tavrik::database::BillRow, Q_RELOCATABLE_TYPE);
