/*
 * Supplies the default goods search and goods-line dialog behind two replaceable function objects.
 * GoodsSearch and GoodsLineDialog each return a reference to a static that starts with the
 * default, so a caller can invoke it or assign another. The defaults translate the counter's
 * request into the goods window's arguments or the dialog's fields, and hand the choice back.
 */
#include "retail/ui/GoodsSearchHook.h"

#include "app/UDM_POS.h"
#include "goods/ui/USearchKala.h"
#include "retail/ui/UR_SelectKala.h"

#include <QDialog>

namespace tavrik::retail::ui {

namespace {

std::optional<goods::ui::SearchBox> boxOf(SearchBox b)
{
    switch (b) {
    case SearchBox::Name:
        return goods::ui::SearchBox::Name;
    case SearchBox::Code:
        return goods::ui::SearchBox::Code;
    case SearchBox::NameFilter:
        return goods::ui::SearchBox::WordFilter;
    case SearchBox::CodeFilter:
        return goods::ui::SearchBox::CodeFilter;
    case SearchBox::None:
        break;
    }
    return std::nullopt;
}

// The stock column follows the cashier's capability inside the window itself.
std::optional<QString> openGoodsSearch(const GoodsSearchRequest& r)
{
    const auto box = boxOf(r.box);
    // Without a box the search opens on the name box with an empty text, and the request's text is
    // dropped; with a box the text goes into it.
    return goods::ui::PickGoods(
        r.owner, goods::ui::F_kind::FK_Retail, goods::KalaLookup::MsKalaExits, r.A_Code,
        box.value_or(goods::ui::SearchBox::Name), box ? r.text : QString(), r.server);
}

bool showSelectKala(const GoodsLineRequest& r, const GoodsRow& g, DialogLine& d)
{
    // The kind lives in a shared module, so it is set for a sale as well as for a return;
    // otherwise a sale after a return would keep the return's kind.
    if (app::FDM_POS)
        app::FDM_POS->PosFactor_Kind = r.saleReturn ? app::PosBFO : app::PosFO;
    // The server connection is dereferenced, so the caller must have set it although the request
    // defaults it to null; the scratch database is passed on as a pointer.
    TFR_SelectKala dlg(r.owner, *r.server, r.local);
    if (r.saleReturn) {
        dlg.MainFormKind = MBFactor;
        dlg.sale = false;
    }
    dlg.S_ACode = g.A_Code;
    dlg.S_AName = r.S_AName.isEmpty() ? g.A_Code : r.S_AName;
    dlg.S_KCode = g.K_Code;
    dlg.S_KName = g.K_Name1;
    dlg.S_KPointFlag = g.Point_Flag;
    dlg.S_KMojodi = g.Mojodi;
    dlg.S_K_LPKharid = g.L_P_Kharid;
    dlg.SKala_InBox = g.K_NuInBox;
    dlg.SKala_Have_Model = g.Model_Flag;
    dlg.SKala_Have_Exp = g.Exp_Flag;
    dlg.SKala_Have_Serial = g.Serial_Flag;
    dlg.TmpFactorId = r.TmpFactorId;
    dlg.GroupID = r.GroupID;
    dlg.TarafeFactorCode = r.TarafeFactorCode;
    if (!r.DateOfFactor.isEmpty())
        dlg.DateOfFactor = r.DateOfFactor;
    // One answer covers model, expiry and serial alike.
    dlg.Is_Correct_Selected_Model = dlg.Is_Correct_Selected_Exp = dlg.Is_Correct_Selected_Serial =
        r.selectionsCorrect;
    dlg.setLine(d);
    dlg.setPriceEnabled(r.priceEnabled);
    dlg.setDescriptionVisible(r.descriptionVisible);
    // A cancelled dialog leaves the caller's line untouched; it is overwritten after OK alone.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    d = dlg.line();
    return true;
}

} // namespace

GoodsLineDialogFunction& GoodsLineDialog()
{
    // Created on the first call and kept for the process, so a function assigned through the
    // reference serves later callers too.
    static GoodsLineDialogFunction f = showSelectKala;
    return f;
}

GoodsSearchFunction& GoodsSearch()
{
    static GoodsSearchFunction f = openGoodsSearch;
    return f;
}

} // namespace tavrik::retail::ui
