// Warehouse documents: the procedures that copy, correct and cancel receipts and issues, the
// rules of the editor and its line dialog, and the stock they leave behind, on both engines.
#include "platform/db/FieldCheck.h"
#include "platform/db/StoredProc.h"
#include "tests/documents/WarehouseFixture.h"

#include <gtest/gtest.h>

namespace tavrik::test {
namespace {

using database::GhabzType;
using db::Query;
using db::StoredProc;
using namespace documents;

// Both helpers work on the database of the running test. The tests move stock through numbered
// documents, then compare the answer codes, the stored rows and the stock with the expected ones,
// and several end with the comparison of stock and Kardex below.
class WarehouseDocs : public WarehouseDbTest
{
protected:
    // The stock of every goods in every warehouse against the sum of its Kardex rows.
    void expectStockMatchesKardex()
    {
        // COALESCE gives 0 to goods without Kardex rows, so an Inventory row that holds stock with
        // no movement behind it fails the comparison instead of meeting a NULL.
        Query m(year(),
                QStringLiteral("SELECT I.A_Code, I.K_Code, I.Mojodi, (SELECT COALESCE(SUM(Kr_In - "
                               "Kr_Out), 0) FROM Kardex K WHERE K.A_Code = I.A_Code AND K.K_Code = "
                               "I.K_Code) AS Kr FROM Inventory I"));
        m.exec();
        int rows = 0;
        while (m.next()) {
            ++rows;
            EXPECT_EQ(m[u"Mojodi"].toQuantity(), m[u"Kr"].toQuantity())
                << m[u"A_Code"].toString().toStdString() << " "
                << m[u"K_Code"].toString().toStdString();
        }
        // With an empty result the loop would compare nothing and pass. At least three Inventory
        // rows must have been read for the check to count.
        EXPECT_GT(rows, 2);
    }

    // Hands back the raw code of CorrectSlip, so that a test can check refusals as well as
    // success: 1 is success, and the negative codes tell the refusals apart. A copy holding an
    // unacceptable line makes it throw db::FieldRefused instead of returning.
    int correct(SlipKind k, qint64 tmp, int number, const QString& note = {})
    {
        return CorrectSlip(year(), k, tmp, number, note, QStringLiteral("1101"), QString(),
                           QString());
    }
};

TEST_P(WarehouseDocs, OnlyHandEnteredKindsAreCorrectedOrCancelled)
{
    struct Case
    {
        int ghKind;
        bool accepted;
    };
    // Kinds 7 and 8 are the accepted ones. Each of the eight values runs for a receipt and for an
    // issue, 16 rounds in one database. The stock of earlier rounds stays, so the closing Kardex
    // comparison covers the accepted and the refused ones together.
    for (const Case c : {Case{7, true}, Case{8, true}, Case{1, false}, Case{2, false},
                         Case{6, false}, Case{9, false}, Case{-1, false}, Case{0, false}}) {
        for (const SlipKind k : {app::ED_Resid_Kala, app::ED_Havaleh_Kala}) {
            SCOPED_TRACE(testing::Message() << "GH_Kind " << c.ghKind << " kind " << int(k));
            const GhabzType t = k == app::ED_Resid_Kala ? GhabzType::Receipt : GhabzType::Issue;
            // A receipt first, so that the issue has stock to leave.
            document(GhabzType::Receipt, 8, {{"W1", "5"}});
            const int nu = document(t, c.ghKind, {{"W1", "2"}});
            EXPECT_EQ(SlipKindEditable(c.ghKind), c.accepted);
            // Copying succeeds for the refused kinds too. The kind is tested later, by the
            // correction and the cancellation, and both answer -2.
            const int tmp = CreateSlipCopy(year(), k, nu);
            ASSERT_GT(tmp, 0) << "every kind can be viewed";
            const int rv = correct(k, tmp, nu);
            EXPECT_EQ(rv, c.accepted ? 1 : -2);
            EXPECT_EQ(CorrectionAnswerOf(rv, k).success, c.accepted);
            // The cancellation comes last because it removes the document the correction needs. It
            // can use the same number, since a successful correction keeps it.
            const int del = DeleteSlip(year(), k, nu);
            EXPECT_EQ(del, c.accepted ? 1 : -2);
            EXPECT_EQ(DeleteAnswerOf(del, k).success, c.accepted);
        }
    }
    expectStockMatchesKardex();
}

TEST_P(WarehouseDocs, AnswersOfTheProceduresAsTheEditorShowsThem)
{
    const SlipKind r = app::ED_Resid_Kala, h = app::ED_Havaleh_Kala;
    // No document was made in this test, so number 999 is unknown and the answer is -1. The other
    // checks here translate bare codes and need no document.
    EXPECT_EQ(CreateSlipCopy(year(), r, 999), -1);
    EXPECT_FALSE(ViewAnswerOf(-1, r).success);
    EXPECT_TRUE(ViewAnswerOf(12, r).success);
    // A value that is no temporary id is a refusal with its code shown.
    for (int rv : {0, -3, -99}) {
        const SlipAnswer a = ViewAnswerOf(rv, h);
        EXPECT_FALSE(a.success) << rv;
        EXPECT_TRUE(a.message.contains(QString::number(rv))) << rv;
    }
    // Only 1 is a successful correction; unknown answers are errors with their code.
    for (int rv : {0, 2, 57, -99}) {
        const SlipAnswer a = CorrectionAnswerOf(rv, r);
        EXPECT_FALSE(a.success) << rv;
        EXPECT_FALSE(a.closeWindow) << rv;
        EXPECT_TRUE(a.message.contains(QString::number(rv))) << rv;
    }
    // The shortage refusals open the list of their kind with the receipt's or issue's function.
    struct Shortage
    {
        int rv;
        SlipKind k;
        const char* kind;
        const char* function;
    };
    // The code picks the list and the slip kind picks the last letter of the function: -5 for a
    // receipt gives LessK_OC_R, -6 for an issue gives LessM_OC_H. Both have to follow when a code
    // is added.
    for (const Shortage& s : {Shortage{-5, r, "LK_OnCorrection", "LessK_OC_R"},
                              Shortage{-6, h, "LM_OnCorrection", "LessM_OC_H"},
                              Shortage{-7, r, "LC_OnCorrection", "LessC_OC_R"},
                              Shortage{-8, h, "LE_OnCorrection", "LessE_OC_H"},
                              Shortage{-21, r, "LS_OnCorrection", "LessS_OC_R"}}) {
        const SlipAnswer a = CorrectionAnswerOf(s.rv, s.k);
        EXPECT_EQ(a.shortageKind, QLatin1String(s.kind));
        EXPECT_EQ(a.shortageFunction, QLatin1String(s.function));
        EXPECT_FALSE(a.success);
    }
    // Cancellation numbers its shortages differently from correction: the LK list is -3 here and
    // -5 there, the LS list -9 here and -21 there, while -6, -7 and -8 agree. The two translations
    // cannot share one table of codes.
    for (const auto& [rv, kind] :
         {std::pair{-3, "LK_OnDel"}, std::pair{-6, "LM_OnDel"}, std::pair{-7, "LC_OnDel"},
          std::pair{-8, "LE_OnDel"}, std::pair{-9, "LS_OnDel"}})
        EXPECT_EQ(DeleteAnswerOf(rv, r).shortageKind, QLatin1String(kind));
    // In a cancellation -5 closes the window, although the same number means a shortage in a
    // correction.
    EXPECT_TRUE(DeleteAnswerOf(-5, r).closeWindow);
    EXPECT_FALSE(DeleteAnswerOf(42, r).success);
}

TEST_P(WarehouseDocs, CorrectingAReceiptKeepsItsNumberAndRewritesItsStockAndKardex)
{
    // This receipt keeps 3 of W2 in stock. When the second receipt loses its W2 line, the stock
    // must go from 4 back to 3, which shows that just the corrected document's share was taken
    // out.
    const int first = document(GhabzType::Receipt, 8, {{"W2", "3"}});
    const int nu = document(GhabzType::Receipt, 8, {{"W1", "10"}, {"W2", "1"}});
    ASSERT_EQ(nu, first + 1);
    const SlipKind k = app::ED_Resid_Kala;
    const int tmp = CreateSlipCopy(year(), k, nu);
    ASSERT_GT(tmp, 0);
    const QList<SlipLine> lines = CopySlipLines(year(), tmp);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).qty, q("10"));
    // The value after the quantity is the divisor of the second quantity: 24 with 12 is stored as
    // qty2 = 2, checked below.
    SlipLineValues v{QStringLiteral("001"), QStringLiteral("W1"), q("24"), q("12"), {}, {}, {}};
    UpdateSlipLine(year(), tmp, lines.at(0).rowId, v);
    // Both edits touch the working copy alone. The stored receipt and its stock change when the
    // correction is run.
    DeleteSlipLine(year(), tmp, lines.at(1).rowId);

    // The note goes in with outer spaces and the standard receipt opening; the stored note is the
    // one word left after both are removed.
    EXPECT_EQ(correct(k, tmp, nu, QStringLiteral("  رسيد کالا به انبار جهت خريد - دفتر  ")), 1);
    const std::optional<SlipHeader> h = LoadSlip(year(), k, nu);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->number, nu);
    EXPECT_EQ(h->note, QStringLiteral("دفتر"));
    const QList<SlipLine> stored = StoredSlipLines(year(), k, h->id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.at(0).qty, q("24"));
    EXPECT_EQ(stored.at(0).qty2, q("2"));
    // The old 10 are taken back before the new 24 go in; adding without the reversal would give
    // 34.
    EXPECT_EQ(stock("W1"), q("24"));
    EXPECT_EQ(stock("W2"), q("3"));
    // The receipt first had two lines and now has one. A single RS row for its number shows that
    // the old Kardex rows were replaced, not added to.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Kardex WHERE Kr_Kind = 'RS' AND Doc_Nu "
                                    "= %1")
                         .arg(nu)),
              1);
    // A successful correction uses up its working copy. A refused one leaves it, as the short
    // stock test checks.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(tmp)), 0);
    expectStockMatchesKardex();
}

TEST_P(WarehouseDocs, ACorrectedReceiptBringsNewSerialsButNoneInStockOrOfOtherGoods)
{
    const SlipKind k = app::ED_Resid_Kala;
    // Corrects receipt `nu` to the serials given, one piece each, and answers the correction.
    const auto withSerials = [&](int nu, QStringList serials) {
        const int tmp = CreateSlipCopy(year(), k, nu);
        EXPECT_GT(tmp, 0);
        const SlipLine line = CopySlipLines(year(), tmp).at(0);
        // The quantity is set to the number of serials, three for S1, S2 and S3, so that the line
        // and its serials agree and the answer depends on the serials themselves.
        UpdateSlipLine(year(), tmp, line.rowId,
                       SlipLineValues{QStringLiteral("001"),
                                      line.K_Code,
                                      Quantity::fromWhole(serials.size()),
                                      {},
                                      {},
                                      {},
                                      {}});
        // Clears the tracking rows of the whole copy first. Serials left from the previous
        // correction would otherwise be counted along with the given ones.
        Query(year(), QStringLiteral("DELETE FROM Tmp_Serial WHERE TmpHeader_id = :T"))
            .bind(QStringLiteral("T"), qlonglong(tmp))
            .exec();
        // One statement is bound again and run for each serial. The parameter :S fills both Val
        // and SerialNu, so the two hold the same text.
        Query ins(year(), QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, "
                                         "A_Code, K_Code, Val, SerialNu, Qty) VALUES (:T, :R, "
                                         "'001', :K, :S, :S, 1)"));
        for (const QString& serial : serials)
            ins.bind(QStringLiteral("T"), qlonglong(tmp))
                .bind(QStringLiteral("R"), qlonglong(line.rowId))
                .bind(QStringLiteral("K"), line.K_Code)
                .bind(QStringLiteral("S"), serial)
                .exec();
        return correct(k, tmp, nu);
    };
    const int nu = document(GhabzType::Receipt, 8, {{"W2", "2"}});
    const int other = document(GhabzType::Receipt, 8, {{"W2", "1"}});
    // Puts S9 in stock through a different receipt, which the fourth case below needs to be
    // refused.
    ASSERT_EQ(withSerials(other, {QStringLiteral("S9")}), 1);
    // A serial that another goods item knows, out of stock.
    year().execute(QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) "
                                  "VALUES ('001', 'W1', 'X1', 0)"));
    struct Case
    {
        QStringList serials;
        int answer;
    };
    // The order matters, because each case starts from the result of the one before. The second
    // repeats serials that this receipt itself has in stock, so its own rows must not count
    // against it. The third leaves S1, S2 and S3, and the two refused cases must not disturb them.
    // X1 has a stock of 0, so its refusal comes from belonging to W1, not from being in stock.
    const Case cases[] = {
        {{QStringLiteral("S1"), QStringLiteral("S2")}, 1},                       // new serials
        {{QStringLiteral("S1"), QStringLiteral("S2")}, 1},                       // its own again
        {{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}, 1}, // one more
        {{QStringLiteral("S1"), QStringLiteral("S9")}, -22},                     // in stock
        {{QStringLiteral("S1"), QStringLiteral("X1")}, -22},                     // other goods
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serials.join(u',').toStdString());
        EXPECT_EQ(withSerials(nu, c.serials), c.answer);
    }
    // The receipt kept its last accepted serials, each one in stock once.
    EXPECT_EQ(stock("W2"), q("4"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM S_Inventory WHERE K_Code = 'W2' AND "
                                    "Mojodi = 1")),
              4);
    // Counts the serial rows of both receipts: S1, S2, S3 and S9. More than four would mean that
    // rows of an earlier correction were left behind.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM S_Resid")), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM S_Inventory WHERE Mojodi > 1")), 0);
    // A document entered by hand keys its lines' tracking rows by itself (as the opening
    // receipt does): the detail viewer's key is the line's own.
    const std::optional<SlipHeader> h = LoadSlip(year(), k, nu);
    ASSERT_TRUE(h);
    const QList<SlipLine> stored = StoredSlipLines(year(), k, h->id);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].trackId, h->id);
    EXPECT_EQ(stored[0].trackRowId, stored[0].rowId);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM S_Resid WHERE ID_Resid = %1 AND "
                                    "Resid_RowID = %2 AND SerialNu IN ('S1', 'S2', 'S3')")
                         .arg(stored[0].trackId)
                         .arg(stored[0].trackRowId)),
              3);
    expectStockMatchesKardex();
}

TEST_P(WarehouseDocs, ShortStockRefusesCorrectionAndCancellationOfAReceiptWithNothingWritten)
{
    const SlipKind r = app::ED_Resid_Kala, h = app::ED_Havaleh_Kala;
    const int receipt = document(GhabzType::Receipt, 8, {{"W1", "10"}});
    // Issuing 8 of the 10 leaves 2. The receipt can then neither drop to 5, which would make the
    // stock -3, nor be cancelled, which would make it -8.
    const int issue = document(GhabzType::Issue, 7, {{"W1", "8"}});
    // Lowering the receipt below what was issued takes the controlled stock below zero.
    const int tmp = CreateSlipCopy(year(), r, receipt);
    const QList<SlipLine> lines = CopySlipLines(year(), tmp);
    UpdateSlipLine(
        year(), tmp, lines.at(0).rowId,
        SlipLineValues{QStringLiteral("001"), QStringLiteral("W1"), q("5"), {}, {}, {}, {}});
    const int rv = correct(r, tmp, receipt);
    EXPECT_EQ(rv, -5);
    EXPECT_EQ(CorrectionAnswerOf(rv, r).shortageKind, QStringLiteral("LK_OnCorrection"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(tmp)), 1)
        << "the copy stays for another try";
    EXPECT_EQ(stock("W1"), q("2"));
    // The same shortage that the correction reports as -5 is -3 here, in the numbering of the
    // cancellation.
    EXPECT_EQ(DeleteSlip(year(), r, receipt), -3);
    EXPECT_TRUE(LoadSlip(year(), r, receipt));
    // An issue is cancelled without a stock test.
    EXPECT_EQ(DeleteSlip(year(), h, issue), 1);
    EXPECT_FALSE(LoadSlip(year(), h, issue));
    // Cancelling the issue returns its 8 pieces to the remaining 2.
    EXPECT_EQ(stock("W1"), q("10"));
    // Raising an issue above the stock is refused too.
    const int issue2 = document(GhabzType::Issue, 7, {{"W1", "4"}});
    const int tmp2 = CreateSlipCopy(year(), h, issue2);
    UpdateSlipLine(
        year(), tmp2, CopySlipLines(year(), tmp2).at(0).rowId,
        SlipLineValues{QStringLiteral("001"), QStringLiteral("W1"), q("11"), {}, {}, {}, {}});
    EXPECT_EQ(correct(h, tmp2, issue2), -5);
    EXPECT_EQ(stock("W1"), q("6"));
    expectStockMatchesKardex();
}

TEST_P(WarehouseDocs, ACopyWithoutLinesIsNotIssued)
{
    const SlipKind k = app::ED_Havaleh_Kala;
    document(GhabzType::Receipt, 8, {{"W2", "3"}});
    const int nu = document(GhabzType::Issue, 7, {{"W2", "1"}});
    const int tmp = CreateSlipCopy(year(), k, nu);
    DeleteSlipLine(year(), tmp, CopySlipLines(year(), tmp).at(0).rowId);
    // In a correction -3 means a copy without lines, not the shortage that -3 stands for in a
    // cancellation.
    EXPECT_EQ(correct(k, tmp, nu), -3);
    EXPECT_EQ(correct(k, 0, nu), -10);
    // The copy is still empty here, yet the answer is -1 and not -3: an unknown document number is
    // reported before the missing lines.
    EXPECT_EQ(correct(k, tmp, nu + 50), -1);
}

TEST_P(WarehouseDocs, DeletingALineDeletesItsTrackingRows)
{
    const int nu = document(GhabzType::Receipt, 8, {{"W1", "2"}, {"W2", "1"}});
    const int tmp = CreateSlipCopy(year(), app::ED_Resid_Kala, nu);
    const QList<SlipLine> lines = CopySlipLines(year(), tmp);
    // Writes one row per line into each of the three tables, six in all. Each is keyed by the
    // copy's id and the line's row id, the pair by which the deletion must find them.
    for (const SlipLine& l : lines)
        for (const char* table : {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"})
            year().execute(QStringLiteral("INSERT INTO %1 (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                          "K_Code, Qty) VALUES (%2, %3, '001', '%4', 1)")
                               .arg(QLatin1String(table))
                               .arg(tmp)
                               .arg(l.rowId)
                               .arg(l.K_Code));
    DeleteSlipLine(year(), tmp, lines.at(0).rowId);
    // Checks both sides of the deletion: the rows of the first line are gone, and the second line,
    // which shares the copy's id, still has exactly one in each table.
    for (const char* table : {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"}) {
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TmpHeader_id = %2 AND "
                                        "TmpDetail_RowId = %3")
                             .arg(QLatin1String(table))
                             .arg(tmp)
                             .arg(lines.at(0).rowId)),
                  0)
            << table;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TmpHeader_id = %2 AND "
                                        "TmpDetail_RowId = %3")
                             .arg(QLatin1String(table))
                             .arg(tmp)
                             .arg(lines.at(1).rowId)),
                  1)
            << "the other line keeps its rows: " << table;
    }
}

TEST_P(WarehouseDocs, RepeatPolicyNReopensTheExistingLineAndAddsNone)
{
    const int nu = document(GhabzType::Receipt, 8, {{"W1", "2"}});
    const int tmp = CreateSlipCopy(year(), app::ED_Resid_Kala, nu);
    // The search goes by warehouse and goods within one copy. It returns the row id to change and
    // the quantity held, and an empty optional for goods that are not in the copy.
    const std::optional<FoundLine> found =
        FindSlipLineInTemp(year(), tmp, QStringLiteral("001"), QStringLiteral("W1"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->qty, q("2"));
    EXPECT_FALSE(FindSlipLineInTemp(year(), tmp, QStringLiteral("001"), QStringLiteral("W2")));
    struct Case
    {
        int option;
        bool exists;
        RepeatAction action;
    };
    // The option matters when the line exists: 0 adds another, 1 changes it, 2 asks. Without an
    // existing line options 1 and 2 both add. Option 5 is not a known policy and leads to no
    // action.
    for (const Case c :
         {Case{0, true, RepeatAction::AddLine}, Case{1, true, RepeatAction::ChangeExisting},
          Case{1, false, RepeatAction::AddLine}, Case{2, true, RepeatAction::Ask},
          Case{2, false, RepeatAction::AddLine}, Case{5, true, RepeatAction::Nothing}})
        EXPECT_EQ(RepeatActionOf(c.option, c.exists), c.action) << c.option << c.exists;
    // Policy N: the dialog's result changes the found line.
    UpdateSlipLine(
        year(), tmp, found->rowId,
        SlipLineValues{QStringLiteral("001"), QStringLiteral("W1"), q("7"), {}, {}, {}, {}});
    EXPECT_EQ(CopySlipLines(year(), tmp).size(), 1);
    EXPECT_EQ(CopySlipLines(year(), tmp).at(0).qty, q("7"));
    // Policy A: a new line of the same goods, with the tracking rows of row 0 moved to it.
    year().execute(QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, "
                                  "A_Code, K_Code, Qty) VALUES (%1, 0, '001', 'W1', 1)")
                       .arg(tmp));
    qint64 row = 0;
    // The return value 1 reports success, and the new line's id comes back through the last
    // argument. The serial row stored above under row 0 must afterwards be found under that id.
    EXPECT_EQ(AddSlipLine(year(), tmp,
                          SlipLineValues{QStringLiteral("001"), QStringLiteral("W1"), q("1"),
                                         q("12"), q("2"), q("3"), q("4")},
                          row),
              1);
    EXPECT_EQ(CopySlipLines(year(), tmp).size(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tmp_Serial WHERE TmpHeader_id = %1 AND "
                                    "TmpDetail_RowId = %2")
                         .arg(tmp)
                         .arg(row)),
              1);
    const SlipLine added = CopySlipLines(year(), tmp).at(1);
    EXPECT_EQ(added.width, q("2"));
    EXPECT_EQ(added.height, q("3"));
    EXPECT_EQ(added.num, q("4"));
    // 1 divided by 12 is 0.08333, kept to three decimals.
    EXPECT_EQ(added.qty2, q("0.083"));
}

TEST_P(WarehouseDocs, DirectUpdatesNeedTheEditRightAndAnEditableYear)
{
    const SlipKind k = app::ED_Havaleh_Kala;
    document(GhabzType::Receipt, 8, {{"W2", "3"}});
    const int nu = document(GhabzType::Issue, 7, {{"W2", "1"}});
    // The two right sets differ in one entry, the edit right for issues, so a changed answer can
    // be traced to it.
    app::TAccess none;
    app::TAccess edit;
    edit.F_HavalehAnbar.insert(app::FA_Edit);
    EXPECT_EQ(UpdateSlipNote(year(), none, true, k, nu, QStringLiteral("x")), SlipTexts::NoRight);
    // The user holds the right but the year is passed as not editable, so the refusal names the
    // year. The next line makes sure the flag was not written all the same.
    EXPECT_EQ(UpdateSlipErsalKamel(year(), edit, false, k, nu, true), SlipTexts::YearClosed);
    EXPECT_FALSE(LoadSlip(year(), k, nu)->ersalKamel);
    // An empty text means the update was done; a refusal returns the text to show.
    EXPECT_TRUE(UpdateSlipErsalKamel(year(), edit, true, k, nu, true).isEmpty());
    EXPECT_TRUE(UpdateSlipNote(year(), edit, true, k, nu, QStringLiteral("يادداشت")).isEmpty());
    EXPECT_TRUE(LoadSlip(year(), k, nu)->ersalKamel);
    EXPECT_EQ(LoadSlip(year(), k, nu)->note, QStringLiteral("يادداشت"));
    // The receipt right does not open the issue.
    app::TAccess receipt;
    // Receipts and issues have separate right sets, and the slip kind decides which one is looked
    // at.
    receipt.F_ResidAnbar.insert(app::FA_Edit);
    EXPECT_EQ(UpdateSlipErsalKamel(year(), receipt, true, k, nu, false), SlipTexts::NoRight);
}

TEST_P(WarehouseDocs, StockOfEveryGoodsEqualsItsKardexAfterAMixedRun)
{
    const SlipKind r = app::ED_Resid_Kala, h = app::ED_Havaleh_Kala;
    const int r1 = document(GhabzType::Receipt, 8, {{"W1", "10"}, {"W2", "4.5"}});
    // The 0.001 is there to expose rounding: it leaves the stock here and must come back exactly
    // when this issue is cancelled.
    const int i1 = document(GhabzType::Issue, 7, {{"W1", "3"}, {"W2", "0.001"}});
    document(GhabzType::Issue, 1, {{"W2", "1"}});   // one the system wrote
    document(GhabzType::Receipt, 2, {{"W1", "2"}}); // a return's
    // A corrected receipt, a corrected issue, a refused correction and a cancellation.
    int tmp = CreateSlipCopy(year(), r, r1);
    UpdateSlipLine(
        year(), tmp, CopySlipLines(year(), tmp).at(1).rowId,
        SlipLineValues{QStringLiteral("001"), QStringLiteral("W2"), q("6.25"), {}, {}, {}, {}});
    ASSERT_EQ(correct(r, tmp, r1), 1);
    tmp = CreateSlipCopy(year(), h, i1);
    // The added line raises the issue of W1 from 3 to 4, which leaves 8 of the 12 received.
    qint64 row = 0;
    AddSlipLine(year(), tmp,
                SlipLineValues{QStringLiteral("001"), QStringLiteral("W1"), q("1"), {}, {}, {}, {}},
                row);
    ASSERT_EQ(correct(h, tmp, i1), 1);
    // The number survived the correction, so the same issue can be copied again, now with three
    // lines.
    tmp = CreateSlipCopy(year(), h, i1);
    UpdateSlipLine(
        year(), tmp, CopySlipLines(year(), tmp).at(0).rowId,
        SlipLineValues{QStringLiteral("001"), QStringLiteral("W1"), q("100"), {}, {}, {}, {}});
    // Even with the issue's own 4 given back there are 12 of W1, far below the 100 asked. The
    // refusal leaves the stored issue as it was, ready to be cancelled next.
    ASSERT_EQ(correct(h, tmp, i1), -5);
    ASSERT_EQ(DeleteSlip(year(), h, i1), 1);
    // With the issue cancelled, W1 is 10 + 2 = 12. W2 is the corrected 6.25 less the 1 of the
    // system's issue, 5.25.
    EXPECT_EQ(stock("W1"), q("12"));
    EXPECT_EQ(stock("W2"), q("5.25"));
    expectStockMatchesKardex();
}

// A line the saved document would not keep is refused when it is added or changed, naming the
// field, and a working copy holding one (written past the editor) is refused whole by the
// correction: nothing is dropped while the answer says success.
TEST_P(WarehouseDocs, ALineTheDocumentWouldNotKeepIsRefusedWhenAdded)
{
    const int nu = document(GhabzType::Receipt, 8, {{"W1", "10"}});
    const SlipKind k = app::ED_Resid_Kala;
    const int tmp = CreateSlipCopy(year(), k, nu);
    ASSERT_GT(tmp, 0);
    const QString w = QStringLiteral("001"), g = QStringLiteral("W2");
    // Each refused row breaks one field, and the caption is the field name that the message must
    // contain. The quantity limit lies between 999999999, which is accepted, and 1000000000000,
    // which is not. Overlong and unknown goods codes are both reported as the goods code.
    struct Case
    {
        SlipLineValues v;
        const char* caption; // nullptr: added
    } cases[] = {
        {{w, g, q("1"), {}, {}, {}, {}}, nullptr},
        {{w, g, q("999999999"), {}, {}, {}, {}}, nullptr},
        {{w, g, q("0"), {}, {}, {}, {}}, "مقدار"},
        {{w, g, q("-5"), {}, {}, {}, {}}, "مقدار"},
        {{w, g, q("1000000000000"), {}, {}, {}, {}}, "مقدار"},
        {{w, QString(10000, u'W'), q("1"), {}, {}, {}, {}}, "کد کالا"},
        {{w, QStringLiteral("W2' OR '1'='1"), q("1"), {}, {}, {}, {}}, "کد کالا"},
        {{w, QStringLiteral("W3"), q("1"), {}, {}, {}, {}}, "کد کالا"},
        {{QStringLiteral("999"), g, q("1"), {}, {}, {}, {}}, "انبار"},
        {{w, g, q("1"), {}, q("-1"), {}, {}}, "طول"},
    };
    int added = 0;
    for (const Case& c : cases) {
        // The label takes 20 characters of the code because one case has a code of 10000.
        SCOPED_TRACE(c.v.K_Code.left(20).toStdString() + " " + c.v.qty.toString().toStdString());
        qint64 row = 0;
        if (!c.caption) {
            EXPECT_EQ(AddSlipLine(year(), tmp, c.v, row), 1);
            ++added;
            continue;
        }
        // A refused line arrives as an exception, not as a return code, so getting past the call
        // is itself the failure.
        try {
            AddSlipLine(year(), tmp, c.v, row);
            ADD_FAILURE() << "added";
        } catch (const db::FieldRefused& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.caption)))
                << e.message().toStdString();
        }
    }
    // One line from the receipt and the two accepted ones; a refused line leaves no row behind.
    EXPECT_EQ(CopySlipLines(year(), tmp).size(), 1 + added);
    const QList<SlipLine> lines = CopySlipLines(year(), tmp);
    // Changing a line passes the same kind of check as adding one, so a good line cannot be turned
    // into a quantity of 0.
    EXPECT_THROW(UpdateSlipLine(year(), tmp, lines.at(0).rowId,
                                {w, QStringLiteral("W1"), q("0"), {}, {}, {}, {}}),
                 db::FieldRefused);

    // A working line of quantity 0 written straight into the copy: the correction refuses, the
    // stored document and its stock stay.
    year().execute(
        QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = 0 WHERE RowID = %1").arg(lines.at(0).rowId));
    // The copy now also holds two valid lines, and they must not be saved either: the stored
    // receipt keeps its single line and its 10 pieces.
    EXPECT_THROW(correct(k, tmp, nu), db::FieldRefused);
    EXPECT_EQ(stock("W1"), q("10"));
    EXPECT_EQ(StoredSlipLines(year(), k, LoadSlip(year(), k, nu)->id).size(), 1);
}

// Runs the WarehouseDocs tests on the database engines. The WarehouseDocRules tests that follow
// are plain tests without a fixture.
TAVRIK_INSTANTIATE_DB_TEST(WarehouseDocs);

// Rules without a database.
TEST(WarehouseDocRules, NoteNormalisation)
{
    const QString prefix = QStringLiteral("رسيد کالا به انبار جهت خريد -");
    struct Case
    {
        QString in;
        std::optional<QString> out;
    };
    // Spaces are trimmed before the opening is looked for and again after it is removed. At most
    // two openings are taken off, so three followed by x leave one and the x. What remains is cut
    // at 150 characters, and a note with nothing left becomes no value, not an empty text.
    const Case cases[] = {
        {QString(), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("  متن  "), QStringLiteral("متن")},
        {prefix, std::nullopt},
        {QStringLiteral(" ") + prefix + QStringLiteral("  فاکتور 12 "),
         QStringLiteral("فاکتور 12")},
        {prefix + prefix + prefix + QStringLiteral("x"), prefix + QStringLiteral("x")},
        {QString(200, QLatin1Char('a')), QString(150, QLatin1Char('a'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalisedSlipNote(c.in), c.out) << c.in.toStdString();
}

TEST(WarehouseDocRules, StockRuleForAChangedLineAgainstANewOne)
{
    // Both have 3 in stock; they differ in whether the stock is controlled. Uncontrolled goods
    // pass even with a quantity of 400.
    const LineStock controlled{q("3"), true}, free{q("3"), false};
    using K = TSelectedGhabzKind;
    struct Case
    {
        K kind;
        LineStock stock;
        const char* qty;
        // What the line already holds in the document. It counts as available again in a document
        // editor: 3 + 5 covers 7, while outside the editor the 3 alone do not.
        const char* editQty;
        bool editor;
        bool refused;
    };
    // The limit is inclusive: 3 out of a stock of 3 passes and 4 is refused. The test applies to
    // the kinds that take goods out here, ToHavaleh, ToTrans and ToFZ, and not to ToResid or
    // ToBranch.
    for (const Case& c : {
             Case{K::ToHavaleh, controlled, "7", "5", true, false}, // 3 + 5 available
             Case{K::ToHavaleh, controlled, "7", "0", true, true},  // a new line of 7
             Case{K::ToHavaleh, controlled, "7", "5", false, true}, // not a document editor
             Case{K::ToHavaleh, controlled, "3", "0", true, false},
             Case{K::ToTrans, controlled, "4", "0", true, true},
             Case{K::ToFZ, controlled, "4", "0", true, true},
             Case{K::ToResid, controlled, "400", "0", true, false}, // receipts never
             Case{K::ToBranch, controlled, "400", "0", true, false},
             Case{K::ToHavaleh, free, "400", "0", true, false},
         })
        EXPECT_EQ(StockRuleRefuses(c.kind, c.stock, q(c.qty), q(c.editQty), c.editor), c.refused)
            << int(c.kind) << " " << c.qty << " " << c.editQty;
}

TEST(WarehouseDocRules, DimensionProductAndTheLineChecks)
{
    // A last factor of 0 counts as not given, so 2 x 3 x 4 stays 24, while 0.5 halves it to 12.
    // The product is rounded to three decimals: 1.5 x 0.333 = 0.4995 becomes 0.5.
    EXPECT_EQ(DimensionProduct(q("2"), q("3"), q("4"), q("0")), q("24"));
    EXPECT_EQ(DimensionProduct(q("2"), q("3"), q("4"), q("0.5")), q("12"));
    EXPECT_EQ(DimensionProduct(q("1.5"), q("0.333"), q("1"), q("0")), q("0.5"));
    const QString mismatch = QStringLiteral("مقدار كالا با مجموع ضرب مشخصه هاي كالا يكسان نيست.");
    struct Case
    {
        const char *qty, *len, *wid, *cnt;
        bool dims;
        LineDialogField focus;
    };
    // The product of the three dimensions is 24, so a quantity of 25 is a mismatch when dimensions
    // are in use and puts the focus on the length. A quantity of 0 or a negative dimension is
    // reported at its own field, ahead of the mismatch. A negative quantity is refused without
    // dimensions too.
    for (const Case& c : {
             Case{"24", "2", "3", "4", true, LineDialogField::None},
             Case{"25", "2", "3", "4", true, LineDialogField::Length},
             Case{"25", "2", "3", "4", false, LineDialogField::None},
             Case{"0", "2", "3", "4", true, LineDialogField::Quantity},
             Case{"5", "-1", "3", "4", true, LineDialogField::Length},
             Case{"5", "1", "-3", "4", true, LineDialogField::Width},
             Case{"5", "1", "3", "-4", true, LineDialogField::Count},
             Case{"-5", "0", "0", "0", false, LineDialogField::Quantity},
         }) {
        const LineDialogCheck r =
            ValidateLineValues({q(c.qty), q(c.len), q(c.wid), q(c.cnt), q("0"), c.dims});
        EXPECT_EQ(r.focus, c.focus) << c.qty << " " << c.len;
        // A negative length also puts the focus on the length, so the message is what identifies
        // the mismatch. The string_view makes this a comparison of text and not of pointers.
        if (c.qty == std::string_view("25") && c.dims) {
            EXPECT_EQ(r.message, mismatch);
        }
    }
    EXPECT_EQ(SecondQuantity(q("10"), q("3")), q("3.333"));
    // A divisor of 0 gives a second quantity of 0 instead of a division by zero.
    EXPECT_EQ(SecondQuantity(q("10"), q("0")), q("0"));
}

} // namespace
} // namespace tavrik::test
