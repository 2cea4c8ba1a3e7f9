// Every page of the short-input dialog as it opens: the controls the callers find by name sit on
// the page shown, the keyboard starts in the page's first box, and the dialog keeps its fixed
// size. With TAVRIK_TEST_SHOTS naming a folder, a picture of each page is written there.
#include "app/ui/UShareForm.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QStackedWidget>

using namespace tavrik;
using namespace tavrik::app;

namespace {

// Drives one new dialog per table row: the page is chosen, the form shown, pending events run, and
// then the live widgets are compared with the names in the row. Those are Qt object names, so a
// control that is renamed or moved to another page fails here though the code still compiles. A
// page is covered only once it has a row in pageCases().
struct PageCase
{
    // Passed to setActivePage; the page that comes up is then checked against pageName, so a
    // constant leading to the wrong page is caught.
    int page;
    const char* pageName;
    // Null skips the focus check, as for TB_SodVaZian and Tb_ResidPrintFactor.
    const char* focus;
    // Each name must belong to a QWidget, because the lookup is findChild<QWidget*>.
    std::vector<const char*> controls;
};

const std::vector<PageCase>& pageCases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<PageCase> cases = {
        {TFShareForm::Tb_Sandogh,
         "Tb_Sandogh",
         "NAME_SANDOGH",
         {"CODE_SANDOGH", "NAME_SANDOGH", "NOTE_SANDOGH", "BYMOJODY_SANDOGH", "Btn_OkSandogh",
          "Btn_CancelSandogh"}},
        {TFShareForm::Tb_Hazineh,
         "Tb_Hazineh",
         "NAME_HAZINEH",
         {"CODE_HAZINEH", "NAME_HAZINEH", "NOTE_HAZINEH", "Btn_OkHazineh", "Btn_CancelHazineh"}},
        {TFShareForm::Tb_Daramad,
         "Tb_Daramad",
         "NAME_DARAMAD",
         {"CODE_DARAMAD", "NAME_DARAMAD", "NOTE_DARAMAD", "Btn_OkDaramad", "Btn_CancelDaramad"}},
        {TFShareForm::Tb_Unit,
         "Tb_Unit",
         "NAME_UNIT",
         {"NAME_UNIT", "RzRadioButton1", "RzRadioButton2", "Cx_TaxCode", "Btn_OkUnit",
          "Btn_CancelUnit"}},
        {TFShareForm::Tb_GroupS,
         "Tb_GroupS",
         "Name_GroupS",
         {"Name_GroupS", "Btn_OkGroupS", "Btn_CancelGroupS"}},
        {TFShareForm::Tb_GetSanadNumber,
         "Tb_GetSanadNumber",
         "CxNuSanad",
         {"CxNuSanad", "Btn_SelectSanad", "Btn_OkGetSanad", "Btn_CancelGetSanad"}},
        {TFShareForm::Tb_NewSanadNU,
         "Tb_NewSanadNU",
         "CxNewSanadNumber",
         {"Label28", "CxNewSanadNumber", "cxExtLookupComboBox1", "Btn_OkNewSanad",
          "Btn_CancelNewSanad"}},
        {TFShareForm::TB_ChapCheqe,
         "TB_ChapCheqe",
         "L_Cheqe",
         {"L_Cheqe", "CheqeDesc", "Btn_PrintCheqe", "Btn_CancelCheqe"}},
        {TFShareForm::Tb_NewSanadNuForGhate,
         "Tb_NewSanadNuForGhate",
         "CX_NewSanadForGhate",
         {"Rz_NewSanad", "CX_NewSanadForGhate", "Rz_GheireGhate", "Btn_SelectSanadGGhate",
          "CXNUGGhate", "Btn_OkGhate", "Btn_CancelGhate"}},
        {TFShareForm::Tb_ChapBarcode,
         "Tb_ChapBarcode",
         "C_Model",
         {"Lb_KalaName", "C_Model", "S_ITEMS", "cx_Num", "Rz_Name", "Rz_Top", "Cx_Top", "Rz_Desc",
          "cx_Desc", "Btn_PrintLabel", "Btn_CancelLabel"}},
        {TFShareForm::TB_SodVaZian,
         "TB_SodVaZian",
         nullptr,
         {"F_Profit", "Profit", "F_Mandeh", "last_Tashkhis", "Lbl_FProfit", "Lbl_Profit",
          "Btn_BackProfit"}},
        {TFShareForm::Tb_ResidPrintFactor,
         "Tb_ResidPrintFactor",
         nullptr,
         {"Ch_RChapHeader", "Ch_RChapRaas", "Btn_ResidPrint", "Btn_CancelResid"}},
        {TFShareForm::Tb_SanadDesc,
         "Tb_SanadDesc",
         "cxTextEdit5",
         {"cxTextEdit5", "CxSanadDesc", "Btn_OkSanadDesc"}},
        {TFShareForm::Tb_SearchFactor,
         "Tb_SearchFactor",
         "BE_GCode",
         {"BE_GCode", "BE_GCodeButton", "Cx_GName", "View1", "Lbl_SumPrice", "Lbl_SumTakhfif",
          "Btn_OkSearchFactor", "Btn_CancelSearchFactor"}},
    };
    return cases;
}

class ShareFormPages : public test::DbTest
{
};

TEST_P(ShareFormPages, EachPageOpensWithItsControlsAndFocus)
{
    const QString shots = qEnvironmentVariable("TAVRIK_TEST_SHOTS");
    for (const PageCase& c : pageCases()) {
        SCOPED_TRACE(c.pageName);
        // A new form for each row keeps the focus and contents of one page from leaking into the
        // next.
        TFShareForm f(nullptr, &year());
        // The page is set before show(), so the focus checked below is the one the dialog opens
        // with.
        f.setActivePage(c.page);
        f.show();
        // Runs the events queued by show() before anything is measured.
        QCoreApplication::processEvents();
        // The label page pops its model list open when no model is chosen; close it for the
        // picture.
        if (auto* model = f.findChild<QComboBox*>(QStringLiteral("C_Model")))
            model->hidePopup();
        EXPECT_EQ(f.size(), QSize(452, 291));
        QWidget* page = f.cxPageControl1->currentWidget();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->objectName(), QString::fromLatin1(c.pageName));
        for (const char* name : c.controls) {
            auto* w = f.findChild<QWidget*>(QString::fromLatin1(name));
            // An ASSERT leaves the whole test body, so a missing control also ends the check of
            // the later pages; the EXPECT lines let the loop go on.
            ASSERT_NE(w, nullptr) << name;
            // findChild searches the entire form, so a control found on a different page has to be
            // ruled out separately.
            EXPECT_TRUE(page->isAncestorOf(w)) << name << " is not on its page";
            // isVisible() is true only when the ancestors are shown too, hence the need for show()
            // first.
            EXPECT_TRUE(w->isVisible()) << name;
        }
        if (c.focus) {
            // focusWidget() is asked of the form, not the application, so the answer does not
            // depend on the window being active on the desktop.
            ASSERT_NE(f.focusWidget(), nullptr);
            EXPECT_EQ(f.focusWidget()->objectName(), QString::fromLatin1(c.focus));
        }
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // The page name goes into the file name, giving for example shareform-Tb_Unit.png.
            f.grab().save(QDir(shots).filePath(
                QStringLiteral("shareform-%1.png").arg(QString::fromLatin1(c.pageName))));
        }
    }
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(ShareFormPages);
