#include "goods/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "goods/master/GoodsModels.h"
#include "goods/ui/USearchKala.h"
#include "goods/ui/entry/UKala_NE.h"
#include "goods/ui/list/UKala.h"
#include "goods/ui/master/MasterDialogs.h"
#include "goods/ui/master/UGroupItem.h"
#include "goods/ui/master/UKalaProperty.h"
#include "goods/ui/master/UKala_Model.h"
#include "goods/ui/master/UModel_NE.h"
#include "goods/ui/master/Uunit.h"
#include "goods/ui/prices/UChangePrice.h"
#include "goods/ui/prices/UGroupPriceChange.h"
#include "goods/ui/prices/UKalaPrices.h"
#include "goods/ui/prices/UPriceList.h"
#include "goods/ui/sector/UConvertUnit.h"
#include "goods/ui/sector/UKalaSector.h"
#include "goods/ui/sector/UtreeListOfKala.h"
#include "goods/ui/warehouses/UAnbarId.h"
#include "goods/ui/warehouses/UKalaMinMax.h"
#include "goods/ui/warehouses/UKala_Anbar.h"
#include "goods/ui/warehouses/U_AnbarPart.h"

#include <QDialog>
#include <QLineEdit>
#include <QRadioButton>

namespace tavrik::goods::ui {

namespace {

// A window opened before the company-year module works on a connection that is never open; it
// is kept for the process's life, so that no connection outlives Qt's own.
db::Connection& yearConnection()
{
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

void registerMasterWindows()
{
    app::RegisterChildWindow(QStringLiteral("TFunit"), [](QWidget* owner) -> QWidget* {
        return new TFunit(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFGroupItem"), [](QWidget* owner) -> QWidget* {
        return new TFGroupItem(owner, yearConnection());
    });
    // The property served is the opener's (1 to 5).
    app::RegisterChildWindow(QStringLiteral("TFKalaProperty"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFKalaProperty(owner, yearConnection());
                                 const auto* a = app::ArgsOf<app::GoodsPropertyArgs>(args);
                                 if (a && a->property >= 1 && a->property <= 5)
                                     w->KalaProperty_Type = master::KalaPropertyType(a->property);
                                 return w;
                             });
    // Without a goods item (and not asked for all goods) the window has the user pick one
    // first.
    app::RegisterChildWindow(QStringLiteral("TFKala_Model"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFKala_Model(owner, yearConnection());
                                 const auto* a = app::ArgsOf<app::GoodsScopeArgs>(args);
                                 if (a && a->allGoods)
                                     w->KM_FormOption = KM_ShowAllKala;
                                 return w;
                             });
    app::RegisterChildWindow(QStringLiteral("TFModel_Color"), [](QWidget* owner) -> QWidget* {
        return new TFModel_Color(owner, yearConnection());
    });
    // The two dialogs as the main window opens them: a confirmed one creates what it holds.
    app::RegisterChildWindow(QStringLiteral("TFModel_NE"), [](QWidget* owner) -> QWidget* {
        auto* d = new TFModel_NE(owner, yearConnection());
        QObject::connect(d, &QDialog::finished, d, [d](int result) {
            if (result != mrOk)
                return;
            const auto r = master::CreateModel(yearConnection(), app::UserAccess, d->makerCode(),
                                               d->Edit1->text(), d->cxTextEdit1->text(),
                                               d->RB_Yes->isChecked(), d->objectName());
            qCInfo(lcGoodsMaster).noquote() << "new model" << r.code << r.newCode;
            ShowMessages(r);
        });
        return d;
    });
    app::RegisterChildWindow(QStringLiteral("TFColor_NE"), [](QWidget* owner) -> QWidget* {
        auto* d = new TFColor_NE(owner);
        QObject::connect(d, &QDialog::finished, d, [d](int result) {
            if (result != mrOk)
                return;
            const auto r = master::CreateColour(yearConnection(), app::UserAccess, d->Edit1->text(),
                                                d->cxTextEdit1->text(), d->objectName());
            qCInfo(lcGoodsMaster).noquote() << "new colour" << r.code << r.newCode;
            ShowMessages(r);
        });
        return d;
    });
}

} // namespace

// The price windows; the goods list opens them by these names too.
static void registerPriceWindows()
{
    app::RegisterChildWindow(QStringLiteral("TFChangePrice"), [](QWidget* owner) -> QWidget* {
        return new TFChangePrice(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFGroupPriceChange"), [](QWidget* owner) -> QWidget* {
        return new TFGroupPriceChange(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFPriceList"), [](QWidget* owner) -> QWidget* {
        return new TFPriceList(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFKalaPrices"), [](QWidget* owner) -> QWidget* {
        return new TFKalaPrices(owner, yearConnection());
    });
}

void registerWindows()
{
    registerMasterWindows();
    registerPriceWindows();
    // Sector goods and their conversion, of the master goods the opener names.
    app::RegisterChildWindow(QStringLiteral("TFKalaSector"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFKalaSector(owner, yearConnection());
                                 if (const auto* a = app::ArgsOf<app::MasterGoodsArgs>(args))
                                     w->MasterKalaCode = a->masterCode;
                                 return w;
                             });
    app::RegisterChildWindow(QStringLiteral("TFConvertUnit"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFConvertUnit(owner, yearConnection());
                                 if (const auto* a = app::ArgsOf<app::MasterGoodsArgs>(args))
                                     w->MasterCode = a->masterCode;
                                 return w;
                             });
    app::RegisterChildWindow(QStringLiteral("TFtreeListOfKala"), [](QWidget* owner) -> QWidget* {
        return new TFtreeListOfKala(owner, yearConnection());
    });
    // The goods window as the main window opens it: continuous creation, each goods item saved
    // by the window itself.
    app::RegisterChildWindow(QStringLiteral("TFKala_NE"), [](QWidget* owner) -> QWidget* {
        auto* w = new TFKala_NE(owner, yearConnection());
        w->FormKind = Fkala_New;
        w->CreateKalaContinuous = true;
        w->FormInit();
        return w;
    });
    // Opened by class name the search lists the sale counter's goods in the warehouse its
    // opener names; a caller with a document row uses PickGoods instead.
    app::RegisterChildWindow(
        QStringLiteral("TFSearchKala"),
        [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
            // A window opened before the company-year module works on a connection that is never
            // open; it is kept for the process's life, so that no connection outlives Qt's own.
            static db::Connection* const none = new db::Connection();
            auto* w = new TFSearchKala(owner, app::FDM1 ? app::FDM1->MSConnection1 : *none);
            w->Factor_Kind = F_kind::FK_Retail;
            if (app::FDM1 && owner) {
                const auto* a = app::ArgsOf<app::GoodsSearchArgs>(args);
                w->SetLookup(KalaLookup::MsKalaExits, a ? a->warehouseCode : QString());
            }
            return w;
        });

    // The goods list, the hub of the goods back office (the main window's goods action).
    app::RegisterChildWindow(QStringLiteral("TFKala"), [](QWidget* owner) -> QWidget* {
        return new TFKala(owner, yearConnection());
    });
    // The back office's warehouse windows; the main window's actions check their rights.
    app::RegisterChildWindow(QStringLiteral("TFAnbarId"), [](QWidget* owner) -> QWidget* {
        return new TFAnbarId(owner, yearConnection());
    });
    // All goods to pick from, or the one goods item the opener names.
    app::RegisterChildWindow(QStringLiteral("TFKala_Anbar"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFKala_Anbar(owner, yearConnection());
                                 const auto* a = app::ArgsOf<app::GoodsScopeArgs>(args);
                                 if (a && !a->allGoods) {
                                     w->KA_FormOption = KA_ShowOneKala;
                                     w->Selected_KCode = a->goodsCode;
                                 }
                                 return w;
                             });
    app::RegisterChildWindow(QStringLiteral("TFKalaMinMax"), [](QWidget* owner) -> QWidget* {
        return new TFKalaMinMax(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TF_AnbarPart"), [](QWidget* owner) -> QWidget* {
        return new TF_AnbarPart(owner, yearConnection());
    });
}

} // namespace tavrik::goods::ui
