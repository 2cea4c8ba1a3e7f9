#pragma once

// A company-year database on either engine with a few goods in one stock-controlled
// warehouse and a return's working invoice made by New_TmpHPos, for the lines of a sales
// return.
//
// 0001 milk, barcode 6260000000019, 12 a box, 100 in stock; 0002 cheese by weight (technical
// code 12345), 10 a box, none in stock; 0003 butter, none in stock; 0004 yoghurt without a
// price; 0005 a phone kept by serial (user code U5501); 0006 a drug kept by expiry (user code
// D6601); 0007 perfume on commission; 0008 oil, known but not kept in the warehouse (technical
// code 54321).

#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/ReturnLines.h"
#include "tests/retail/RetailFixture.h"
#include "tests/retail/RetailValues.h"

namespace tavrik::test {

class ReturnLinesDbTest : public RetailDbTest
{
protected:
    void SetUp() override
    {
        RetailDbTest::SetUp();
        app::setErrorLogFileName(m_dir.filePath(QStringLiteral("tavrik.log")));
        exec(year(), "INSERT INTO AnbarId (A_Code, A_Name, CtrlMojodi) VALUES ('001', 'انبار', 1)");
        exec(year(), "INSERT INTO Unit1 (U_Code1, Name, PointFlag) VALUES (1, 'عدد', 0)");
        exec(year(),
             "INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeFani, K_CodeUser, U_Code1, "
             "K_PrRe, K_NuInBox, Point_Flag, Serial_Flag, Exp_Flag, Karmozd_Per, CtrMojodi, "
             "VisibilityOnFactorSearch) VALUES "
             "('0001', 'شیر', '6260000000019', NULL, NULL, 1, 12000, 12, 0, 0, 0, 0, 1, 1), "
             "('0002', 'پنیر', '6260000000026', '12345', NULL, 1, 50000, 10, 1, 0, 0, 0, 1, 1), "
             "('0003', 'کره', '6260000000033', NULL, NULL, 1, 1000, 0, 0, 0, 0, 0, 1, 1), "
             "('0004', 'ماست', '6260000000040', NULL, NULL, 1, 0, 0, 0, 0, 0, 0, 0, 1), "
             "('0005', 'گوشی', '6260000000057', NULL, 'U5501', 1, 900000, 0, 0, 1, 0, 0, 0, 1), "
             "('0006', 'دارو', '6260000000064', NULL, 'D6601', 1, 7000, 0, 0, 0, 1, 0, 0, 1), "
             "('0007', 'عطر', '6260000000071', NULL, NULL, 1, 30000, 0, 0, 0, 0, 1, 0, 1), "
             "('0008', 'روغن', '2154321000000', '54321', 'O8801', 1, 8000, 0, 0, 0, 0, 0, 0, 1)");
        exec(year(), "INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', '0001', 100), "
                     "('001', '0002', 0), ('001', '0003', 0), ('001', '0004', 5), "
                     "('001', '0005', 0), ('001', '0006', 3), ('001', '0007', 2)");
        exec(year(), "INSERT INTO Personnel (P_Code, P_Name) VALUES ('12', 'فروشنده')");
        tmpId = newHeader();
    }
    void TearDown() override
    {
        app::setErrorLogFileName(QString());
        RetailDbTest::TearDown();
    }
    qint64 newHeader()
    {
        db::StoredProc sp(year(), QStringLiteral("New_TmpHPos;1"));
        sp.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        sp.execProc();
        return sp.returnValue();
    }
    // The weight labels of the scale: "21", the technical code in 5, the weight in 2 + 3.
    static retail::WeightBarcodeLayout scale() { return LabelScale(); }
    retail::ReturnSettings settings() const
    {
        retail::ReturnSettings s;
        s.weight = scale();
        return s;
    }
    std::unique_ptr<retail::ReturnLines> lines(retail::ReturnSettings s)
    {
        auto l = std::make_unique<retail::ReturnLines>(*serverStore, std::move(s));
        l->TmpFaktorID = tmpId;
        l->SelectedAnbarCode = QStringLiteral("001");
        l->tone = [this](int) { ++tones; };
        return l;
    }
    QList<retail::InvoiceLine> current() { return serverStore->lines(tmpId); }

    qint64 tmpId = 0;
    int tones = 0;
};

} // namespace tavrik::test
