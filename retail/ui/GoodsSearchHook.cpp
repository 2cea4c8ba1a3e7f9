#include "retail/ui/GoodsSearchHook.h"

#include "app/UDM_POS.h"
#include "app/ui/UMainForm.h"
#include "retail/ui/UR_SelectKala.h"

#include <QDialog>
#include <QPointer>
#include <QVariant>

namespace tavrik::retail::ui {

namespace {

const char* boxName(SearchBox b)
{
    switch (b) {
    case SearchBox::Name:
        return "Edit1";
    case SearchBox::Code:
        return "Edit2";
    case SearchBox::NameFilter:
        return "Ed_Filter";
    case SearchBox::CodeFilter:
        return "ED_CodeFilter";
    case SearchBox::None:
        break;
    }
    return nullptr;
}

std::optional<QString> openRegisteredSearch(const GoodsSearchRequest& r)
{
    QWidget* w = app::CreateChildWindow(QStringLiteral("TFSearchKala"), r.owner, true);
    w->setProperty("Factor_Kind", r.Factor_Kind);
    w->setProperty("A_Code", r.A_Code);
    w->setProperty("Tv_FactorMojodi", r.showStock);
    if (const char* name = boxName(r.box))
        w->setProperty(name, r.text);
    auto* d = qobject_cast<QDialog*>(w);
    // The stand-in of a window not yet built is shown and answers nothing.
    if (!d || app::IsPendingWindow(w)) {
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        return std::nullopt;
    }
    QPointer<QDialog> guard(d);
    const int result = d->exec();
    std::optional<QString> chosen;
    if (guard && result == QDialog::Accepted) {
        const QString code = d->property("K_Code").toString();
        if (!code.isEmpty())
            chosen = code;
    }
    delete guard.data();
    return chosen;
}

bool showSelectKala(const GoodsLineRequest& r, const GoodsRow& g, DialogLine& d)
{
    if (app::FDM_POS)
        app::FDM_POS->PosFactor_Kind = app::PosFO;
    TFR_SelectKala dlg(r.owner, *r.server, r.local);
    dlg.S_ACode = g.A_Code;
    dlg.S_AName = g.A_Code;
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
    dlg.setLine(d);
    dlg.setPriceEnabled(r.priceEnabled);
    dlg.setDescriptionVisible(r.descriptionVisible);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    d = dlg.line();
    return true;
}

} // namespace

GoodsLineDialogFunction& GoodsLineDialog()
{
    static GoodsLineDialogFunction f = showSelectKala;
    return f;
}

GoodsSearchFunction& GoodsSearch()
{
    static GoodsSearchFunction f = openRegisteredSearch;
    return f;
}

} // namespace tavrik::retail::ui
