/*
 * Runs the entry window of a goods item: it fills the lookup lists from the database, gathers the
 * boxes into one KalaEntry and has that checked. The constructor builds the widgets and connects
 * them, and FormInit then fills the lists and applies the business kind, pack and tax settings, so
 * it has to run before the window is used. ConfirmClick either closes with mrOk or, in continuous
 * mode, creates the item itself and prepares the boxes for the next one. Entry is the place where
 * the boxes become values, and the combo boxes carry their codes as item data. The event filter
 * sends Enter to moveOn and F2 to the creating dialogs, while a snapshot taken at the first
 * showing tells reject whether anything changed.
 */
#include "goods/ui/entry/UKala_NE.h"

#include "database/procedures/save_fields.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "app/ui/ShareFormPages.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/list/GoodsOperations.h"
#include "goods/master/GoodsGroups.h"
#include "goods/master/PropertyValues.h"
#include "goods/ui/entry/UKalaDialogs.h"
#include "goods/ui/master/MasterDialogs.h"
#include "goods/ui/master/UGroupItem_NE.h"
#include "goods/ui/master/UKalaProperty.h"
#include "goods/ui/warehouses/UAnbarId.h"
#include "goods/warehouses/Warehouses.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace tavrik::goods::ui {

// The threshold is warning, so the information lines written below stay silent until a logging
// rule turns this category on.
Q_LOGGING_CATEGORY(lcGoodsEntry, "tavrik.goods.entry", QtWarningMsg)

namespace EntryTexts = entry::EntryTexts;
using db::Query;
using entry::EntryField;

namespace {

// Codes take digits, Latin letters and ! $ % & ( ) * @ ^ _ only.
QValidator* codeValidator(QObject* parent)
{
    // An empty text passes too, so a code can be left out. The limit of 30 works beside the box's
    // own maximum length, and the shorter of the two wins.
    return new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Za-z!$%&()*@^_]{0,30}")), parent);
}

// Codes and Latin names run left to right inside a window that is laid out right to left. Only a
// hint is set here; a box that must refuse other characters gets codeValidator as well.
QLineEdit* latinBox(QWidget* parent, const char* name, int max)
{
    auto* e = tavrik::ui::MakeTextBox(parent, name, max);
    e->setLayoutDirection(Qt::LeftToRight);
    // The input method is asked for Latin text (the system's first layout).
    e->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    return e;
}

// A box without a readable amount counts as a default Currency, so callers need not tell an empty
// box from a zero.
Currency moneyOf(const tavrik::ui::NumberEdit* e)
{
    return e->currency().value_or(Currency());
}

// The amount passes through a double and is rounded to what Quantity keeps, with halves going away
// from zero. Negative values are thus rounded as the mirror image of positive ones, which the
// weight check relies on to see a sign.
Quantity qtyOf(const tavrik::ui::NumberEdit* e)
{
    const std::optional<Currency> c = e->currency();
    return c ? Quantity::fromDouble(c->toDouble(), Rounding::HalfAwayFromZero) : Quantity();
}

bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// The pick's keys: Enter in the filter goes to the list, Enter in the list chooses, Delete and
// F5 clear the filter.
class TaxPickKeys : public QObject
{
public:
    // The pick dialog is the parent, so this object is destroyed with it. The three pointers are
    // borrowed and live just as long, because the filter box and the list belong to the same
    // dialog.
    TaxPickKeys(QLineEdit* filter, QTableWidget* list, QDialog* pick)
        : QObject(pick), m_filter(filter), m_list(list), m_pick(pick)
    {
    }
    // Answering true keeps the key from the widget and from the dialog, whose default button would
    // otherwise react to Enter.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Delete clears the filter only while the filter box has the focus; F5 does so from the
        // list too. Clearing changes the text, and that signal makes TaxPickClick read the list
        // again.
        if (k == Qt::Key_F5 || (k == Qt::Key_Delete && o == m_filter)) {
            m_filter->clear();
            return true;
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            if (o == m_filter)
                m_list->setFocus();
            else
                m_pick->accept();
            return true;
        }
        return false;
    }

private:
    QLineEdit* m_filter;
    QTableWidget* m_list;
    QDialog* m_pick;
};

// Combo boxes show names and keep codes as item data. An empty string therefore means that nothing
// is chosen, and the same code serves to find the row again after a list has been refilled.
QString comboCode(const QComboBox* b)
{
    return b->currentIndex() < 0 ? QString() : b->currentData().toString();
}

} // namespace

// The settings are copied into members first, since the building code and the handlers read them.
// The widgets follow page by page, and the signals are connected near the end, so starting values
// set while building do not run the handlers. The lists of groups, units, makers, suppliers and
// warehouses stay empty until FormInit.
TFKala_NE::TFKala_NE(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FKala_NE"));
    setWindowTitle(EntryTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    BusinessKind = app::Installation.BusinessKind;
    WithPack = app::Opt.P_WithR2;
    TaxSystem = app::TaxSystemActive;
    WarehouseList = WarehouseListInForce();

    // Each box takes what its column holds (the name, print name and Latin name less).
    const auto width = [](std::string_view column) {
        return db::FieldWidth(database::GoodsFields, column);
    };
    // At 1024 x 768 the window is 800 wide (the goods list sizes it): the boxes take the whole
    // width in two pairs of caption and box, the warehouses and the picture sit beside the pages.
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    lay->addLayout(grid);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // Two pairs of caption and box share a grid line. The increment stands at the last widget of
    // each line, so a new box put after it would land on the next one.
    int row = 0;
    auto label = [this, grid](const char* text, int r, int col = 0) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        // A caption keeps its width beside its box; only the long ones wrap.
        l->setWordWrap(l->text().size() > 20);
        // A wrapping label may shrink to the width of a single word; the minimum keeps the long
        // captions readable.
        if (l->wordWrap())
            l->setMinimumWidth(120);
        grid->addWidget(l, r, col);
        return l;
    };
    auto combo = [this](const char* name) {
        auto* b = new QComboBox(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumWidth(150);
        // The width follows a minimum length and not the longest entry, so a long group or
        // supplier name cannot push the window wider. The full name still shows in the opened
        // list.
        b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Installing the filter here gives the boxes made by this helper their Enter and F2
        // handling without a further step.
        b->installEventFilter(this);
        return b;
    };
    // The buttons that create what a box lists: reached by Tab, named with the F2 that does the
    // same in the box.
    auto createButton = [this](const char* name, const char* hint) {
        auto* b =
            tavrik::ui::MakeButton(this, name, QStringLiteral("جديد"), QStringLiteral("F2"),
                                   QString::fromUtf8(hint), tavrik::ui::ButtonKeys::EnterPresses);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return b;
    };
    auto pair = [grid](QWidget* box, QWidget* button, int r, int col) {
        auto* h = new QHBoxLayout;
        h->addWidget(box, 1);
        h->addWidget(button);
        grid->addLayout(h, r, col);
    };
    LookupGroup = combo("LookupGroup");
    LookupItem = combo("LookupItem");
    S_GROUP = createButton("S_GROUP", "ايجاد گروه جديد");
    S_ITEMS = createButton("S_ITEMS", "ايجاد بخش جديد");
    label("گروه کالا :", row);
    pair(LookupGroup, S_GROUP, row, 1);
    label("بخش کالا :", row, 2);
    pair(LookupItem, S_ITEMS, row++, 3);
    cxKalaCode = latinBox(this, "cxKalaCode", width("K_Code"));
    LookupSazandeh = combo("LookupSazandeh");
    Btn_NewMaker = createButton("Btn_NewMaker", "ايجاد سازنده جديد");
    label("کد کالا :", row);
    grid->addWidget(cxKalaCode, row, 1);
    label("سازنده :", row, 2);
    pair(LookupSazandeh, Btn_NewMaker, row++, 3);
    // The smaller limit wins: a column of 80 characters still gives a box of 50, and a column of
    // 30 gives one of 30.
    cxKalaName = tavrik::ui::MakeTextBox(this, "cxKalaName", std::min(50, width("K_Name1")));
    Btn_NameSuggest =
        tavrik::ui::MakeButton(this, "Btn_NameSuggest", QStringLiteral("پيشنهاد نام کالا"),
                               QStringLiteral("F2"), {}, tavrik::ui::ButtonKeys::NoFocus);
    label("نام کالا :", row);
    grid->addWidget(cxKalaName, row, 1, 1, 2);
    grid->addWidget(Btn_NameSuggest, row++, 3, Qt::AlignLeading);
    LookupUnit1 = combo("LookupUnit1");
    LookupUnit2 = combo("LookupUnit2");
    Btn_NewUnit = createButton("Btn_NewUnit", "ايجاد واحد جديد");
    label("واحـد اصلي کالا :", row);
    pair(LookupUnit1, Btn_NewUnit, row, 1);
    label("نوع بسته بندي :", row, 2);
    grid->addWidget(LookupUnit2, row++, 3);
    cxCurrencyEdit1 = tavrik::ui::MakeMoneyBox(this, "cxCurrencyEdit1", true);
    label("تعداد كالاي موجود در هر بسته بندي :", row);
    grid->addWidget(cxCurrencyEdit1, row, 1);
    cxKalaDesc = tavrik::ui::MakeTextBox(this, "cxKalaDesc", std::min(200, width("K_Desc")));
    Btn_PrintName = tavrik::ui::MakeButton(this, "Btn_PrintName", QStringLiteral("تغيير شرح کالا"),
                                           {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    label("نام چاپي : ", row, 2);
    pair(cxKalaDesc, Btn_PrintName, row++, 3);
    cxBarCode = latinBox(this, "cxBarCode", width("Barcode"));
    cxBarCode->setValidator(codeValidator(this));
    // The barcode box shows a whole EAN-13 barcode.
    cxBarCode->setMinimumWidth(cxBarCode->fontMetrics().horizontalAdvance(QString(15, u'0')) + 12);
    Btn_Barcode =
        tavrik::ui::MakeButton(this, "Btn_Barcode", QStringLiteral("توليد بارکد"),
                               QStringLiteral("F2"), {}, tavrik::ui::ButtonKeys::EnterPresses);
    Btn_Barcode->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Lbl_Barcode = label("بارکد کالا :", row);
    pair(cxBarCode, Btn_Barcode, row, 1);
    CxKalaCodeUser = latinBox(this, "CxKalaCodeUser", width("K_CodeUser"));
    CxKalaCodeUser->setValidator(codeValidator(this));
    label("کد کاربر :", row, 2);
    grid->addWidget(CxKalaCodeUser, row++, 3);
    // The property panel under the boxes.
    Panel_Prop = new QWidget(this);
    Panel_Prop->setObjectName(QStringLiteral("Panel_Prop"));
    auto* propLay = new QGridLayout(Panel_Prop);
    propLay->setContentsMargins(0, 0, 0, 0);
    // Five property boxes are built whatever the business kind. setUpProperties later shows those
    // in use, and Entry passes by the hidden ones.
    for (int n = 0; n < 5; ++n) {
        Lbl_Prop[n] = new QLabel(Panel_Prop);
        CoProp[n] = new QComboBox(Panel_Prop);
        CoProp[n]->setObjectName(QStringLiteral("CoProp%1").arg(n + 1));
        CoProp[n]->setMinimumWidth(120);
        CoProp[n]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        CoProp[n]->installEventFilter(this);
        Lbl_Prop[n]->setBuddy(CoProp[n]);
        Btn_Prop[n] = tavrik::ui::MakeButton(Panel_Prop, "Btn_Prop", QStringLiteral("..."), {},
                                             QStringLiteral("F2"), tavrik::ui::ButtonKeys::NoFocus);
        // The factory call gave all five buttons the same name; numbering them from 1 makes each
        // one findable.
        Btn_Prop[n]->setObjectName(QStringLiteral("Btn_Prop%1").arg(n + 1));
        Btn_Prop[n]->setFixedWidth(32);
        const int r = n / 3, col = (n % 3) * 3;
        propLay->addWidget(Lbl_Prop[n], r, col);
        propLay->addWidget(CoProp[n], r, col + 1);
        propLay->addWidget(Btn_Prop[n], r, col + 2);
        propLay->setColumnStretch(col + 1, 1);
        // n is captured by value, so each button keeps its own number after the loop has ended.
        connect(Btn_Prop[n], &QPushButton::clicked, this, [this, n] { PropertyClick(n); });
    }
    grid->addWidget(Panel_Prop, row++, 0, 1, 4);

    // The pages, and beside them the warehouses and the picture.
    auto* bottom = new QHBoxLayout;
    lay->addLayout(bottom, 1);
    auto* side = new QVBoxLayout;
    Warehouses = new QTableWidget(0, 3, this);
    Warehouses->setObjectName(QStringLiteral("Warehouses"));
    Warehouses->setHorizontalHeaderLabels(
        {QStringLiteral("انتخاب"), QStringLiteral("نام انبار"), QStringLiteral("کد انبار")});
    Warehouses->verticalHeader()->hide();
    Warehouses->setSelectionBehavior(QAbstractItemView::SelectRows);
    // No cell can be retyped. The tick in the first column still changes, because it depends on
    // the item's checkable flag and not on editing.
    Warehouses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Warehouses->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Warehouses->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Warehouses->setMaximumHeight(120);
    Warehouses->setFixedWidth(250);
    // Tab leaves the table for the next box instead of walking through its cells.
    Warehouses->setTabKeyNavigation(false);
    Warehouses->installEventFilter(this);
    side->addWidget(Warehouses);
    Btn_NewAnbar = tavrik::ui::MakeButton(this, "Btn_NewAnbar", QStringLiteral("ايجاد انبار"), {},
                                          {}, tavrik::ui::ButtonKeys::NoFocus);
    Btn_EditAnbar = tavrik::ui::MakeButton(this, "Btn_EditAnbar", QStringLiteral("اصلاح انبار"), {},
                                           {}, tavrik::ui::ButtonKeys::NoFocus);
    Btn_DelAnbar = tavrik::ui::MakeButton(this, "Btn_DelAnbar", QStringLiteral("حذف انبار"), {}, {},
                                          tavrik::ui::ButtonKeys::NoFocus);
    auto* anbarRow = new QHBoxLayout;
    anbarRow->addWidget(Btn_DelAnbar);
    anbarRow->addWidget(Btn_EditAnbar);
    anbarRow->addWidget(Btn_NewAnbar);
    side->addLayout(anbarRow);
    auto* picCaption = new QLabel(QStringLiteral("تصوير کالا : (حداکثر 320*320 پیکسل)"), this);
    picCaption->setWordWrap(true);
    side->addWidget(picCaption);
    auto* picRow = new QHBoxLayout;
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(96, 72);
    Image1->setFrameShape(QFrame::Box);
    Btn_SelectPic = tavrik::ui::MakeButton(this, "Btn_SelectPic", QStringLiteral("انتخاب تصوير"),
                                           {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    Btn_DelPic = tavrik::ui::MakeButton(this, "Btn_DelPic", QStringLiteral("حذف تصوير"), {}, {},
                                        tavrik::ui::ButtonKeys::NoFocus);
    auto* picButtons = new QVBoxLayout;
    picButtons->addWidget(Btn_SelectPic);
    picButtons->addWidget(Btn_DelPic);
    picRow->addWidget(Image1);
    picRow->addLayout(picButtons);
    side->addLayout(picRow);
    side->addStretch();

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    bottom->addWidget(Pages, 1);
    bottom->addLayout(side);
    // Pages get their index from the order of these calls, 0 to 5. FormInit, moveOn, keyPressEvent
    // and TaxPickClick use those numbers directly, so a page put in between would shift them all.
    auto page = [this](const QString& caption) {
        auto* w = new QWidget(Pages);
        auto* g = new QGridLayout(w);
        Pages->addTab(w, caption);
        return g;
    };
    auto money = [this](const char* name, bool negative = true) {
        auto* e = tavrik::ui::MakeMoneyBox(this, name, negative);
        e->installEventFilter(this);
        return e;
    };
    QGridLayout* p1 = page(QStringLiteral("1 -فی کالا"));
    K_PriceKh = money("K_PriceKh");
    K_PriceFo = money("K_PriceFo");
    K_PriceRetail = money("K_PriceRetail");
    K_PriceFo2 = money("K_PriceFo2");
    const char* priceCaptions[] = {
        "قيمت خــــــــريد کالا:", "قيمت فـروش عمده :", "قيمت فــروش تكي :", "قيمت مصرف کننده :"};
    tavrik::ui::NumberEdit* prices[] = {K_PriceKh, K_PriceFo, K_PriceRetail, K_PriceFo2};
    for (tavrik::ui::NumberEdit* e : prices)
        tavrik::ui::ShowAmountAsMoney(e);
    for (int i = 0; i < 4; ++i) {
        p1->addWidget(new QLabel(QString::fromUtf8(priceCaptions[i]), this), i, 0);
        p1->addWidget(prices[i], i, 1);
    }
    Ch_KalaHasTax = new QCheckBox(QStringLiteral("تعريف درصد ماليات و عوارض"), this);
    Ch_KalaHasTax->setObjectName(QStringLiteral("Ch_KalaHasTax"));
    Ed_TaxRate = money("Ed_TaxRate", false);
    Ed_DutyRate = money("Ed_DutyRate", false);
    p1->addWidget(Ch_KalaHasTax, 0, 2, 1, 2);
    p1->addWidget(new QLabel(QStringLiteral("درصد ماليات  :"), this), 1, 2);
    p1->addWidget(Ed_TaxRate, 1, 3);
    p1->addWidget(new QLabel(QStringLiteral("درصد عوارض :"), this), 2, 2);
    p1->addWidget(Ed_DutyRate, 2, 3);

    QGridLayout* p2 = page(QStringLiteral("2 -مشخصات "));
    auto flag = [this](const char* name, const char* caption) {
        auto* b = new QCheckBox(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    PointFlag = flag("PointFlagGroup", " آيا واحد کالا اعشار پذير است ؟");
    CtrlMojodi = flag("CtrlMojodiGroup", "آيا اين کالا کنترل موجودي دارد؟");
    ExpFlag = flag("ExpGroup", "اين کالا سري ساخت دارد؟");
    ModelFlag = flag("ModelGroup", "اين کالا طرحهاي متفاوت دارد؟");
    SerialFlag = flag("SerialGroup", "اين کالا شماره سريال و گارانتي دارد؟");
    Ch_WebView = flag("Ch_WebView", "فعال در فروش اينترنتي");
    int r2 = 0;
    for (QCheckBox* b : {PointFlag, CtrlMojodi, ExpFlag, ModelFlag, SerialFlag, Ch_WebView})
        p2->addWidget(b, r2++, 0);
    auto* active = new QGroupBox(QStringLiteral("وضعيت فعال بودن کالا "), this);
    auto* activeLay = new QHBoxLayout(active);
    RbDormant = new QRadioButton(QStringLiteral("راکد"), active);
    RbActive = new QRadioButton(QStringLiteral("فعال"), active);
    RbActive->setChecked(true);
    activeLay->addWidget(RbDormant);
    activeLay->addWidget(RbActive);
    p2->addWidget(active, 0, 1, 2, 1);
    auto* kinds = new QGroupBox(QStringLiteral("نوع کالا"), this);
    auto* kindLay = new QGridLayout(kinds); // two by two, to leave room for the warehouses
    const char* kindNames[] = {"کالا", "محصول", "مواد مصرفی", "خدماتی"};
    for (int i = 0; i < 4; ++i) {
        R_Kind[i] = new QRadioButton(QString::fromUtf8(kindNames[i]), kinds);
        kindLay->addWidget(R_Kind[i], i / 2, i % 2);
    }
    R_Kind[0]->setChecked(true);
    // The fourth kind is displayed but cannot be picked. This agrees with Entry, which reads the
    // first three buttons, and with the external switch, which enables and disables those three.
    R_Kind[3]->setEnabled(false);
    p2->addWidget(kinds, 2, 1, 2, 1);

    QGridLayout* p3 = page(QStringLiteral("3 -منبع تامین"));
    auto* source = new QGroupBox(QStringLiteral("منبع تامین کالا"), this);
    auto* sourceLay = new QHBoxLayout(source);
    RbInternal = new QRadioButton(QStringLiteral("داخلی"), source);
    RbExternal = new QRadioButton(QStringLiteral("خارجی(مشارکتی/امانی)"), source);
    // Both buttons have the same parent, so checking one unchecks the other. That is why a single
    // handler on RbExternal is enough to follow the switch in both directions.
    RbInternal->setChecked(true);
    sourceLay->addWidget(RbInternal);
    sourceLay->addWidget(RbExternal);
    p3->addWidget(source, 0, 0, 1, 2);
    LookUp_BExh = combo("LookUp_BExh");
    LookUp_BExh->setEnabled(false);
    p3->addWidget(new QLabel(QStringLiteral("انتخاب تامین کننده :"), this), 1, 0);
    p3->addWidget(LookUp_BExh, 1, 1);
    RzCheckBox1 = new QCheckBox(EntryTexts::AgreementBox, this);
    RzCheckBox1->setObjectName(QStringLiteral("RzCheckBox1"));
    RzCheckBox1->setEnabled(false);
    RzCheckBox1->installEventFilter(this);
    p3->addWidget(RzCheckBox1, 2, 0, 1, 2);
    Panel_Agree = new QWidget(this);
    Panel_Agree->setObjectName(QStringLiteral("Panel_Agree"));
    auto* agreeLay = new QGridLayout(Panel_Agree);
    agreeLay->setContentsMargins(0, 0, 0, 0);
    // Adding the box to agreeLay makes Panel_Agree its parent. Enabling or disabling the panel
    // therefore reaches it, and isEnabled on the boxes inside answers false while the panel is
    // off.
    extlBoothAgree = combo("extlBoothAgree");
    extlBoothAgree->setMinimumWidth(260);
    Lbl_Booth = new QLabel(Panel_Agree);
    Lbl_Booth->setObjectName(QStringLiteral("Lbl_Booth"));
    Cx_BoothKalaValueKind = combo("Cx_BoothKalaValueKind");
    // The order matters: valueKindChosen takes index 0 as the percent and any other as the amount.
    // The letters P and F are what Entry hands on and what ShowAgreement looks up.
    Cx_BoothKalaValueKind->addItem(EntryTexts::ValueKindShare, QStringLiteral("P"));
    Cx_BoothKalaValueKind->addItem(EntryTexts::ValueKindFixed, QStringLiteral("F"));
    Cx_BoothKalaPrice = money("Cx_BoothKalaPrice", false);
    agreeLay->addWidget(new QLabel(EntryTexts::AgreementLabel, Panel_Agree), 0, 0);
    agreeLay->addWidget(extlBoothAgree, 0, 1);
    agreeLay->addWidget(Lbl_Booth, 0, 2);
    agreeLay->addWidget(new QLabel(EntryTexts::ValueKindLabel, Panel_Agree), 1, 0);
    agreeLay->addWidget(Cx_BoothKalaValueKind, 1, 1);
    agreeLay->addWidget(new QLabel(EntryTexts::ShareLabel, Panel_Agree), 2, 0);
    agreeLay->addWidget(Cx_BoothKalaPrice, 2, 1);
    Panel_Agree->setEnabled(false);
    p3->addWidget(Panel_Agree, 3, 0, 1, 3);
    for (QRadioButton* r : {RbInternal, RbExternal})
        r->installEventFilter(this);

    QGridLayout* p4 = page(QStringLiteral("اطلاعات- 4  "));
    CxKalaName2 = latinBox(this, "CxKalaName2", std::min(100, width("K_Name2")));
    CxKalaCodeFani = latinBox(this, "CxKalaCodeFani", width("K_CodeFani"));
    CxKalaCodeFani->setValidator(codeValidator(this));
    Btn_Fani = tavrik::ui::MakeButton(this, "Btn_Fani", QStringLiteral("تولید کد فنی"), {}, {},
                                      tavrik::ui::ButtonKeys::NoFocus);
    Cx_Note = new QPlainTextEdit(this);
    Cx_Note->setObjectName(QStringLiteral("Cx_Note"));
    Cx_Note->setMaximumHeight(50);
    // A plain text box has no maximum length of its own, so the width of the note column is
    // enforced separately.
    tavrik::ui::LimitMemo(Cx_Note, width("K_Note"));
    Cx_Note->installEventFilter(this);
    Cx_KWeight = money("Cx_KWeight");
    Cx_SalePeriod = tavrik::ui::MakeNumberBox(this, "Cx_SalePeriod");
    Cx_SalePeriod->installEventFilter(this);
    CxThickness = money("CxThickness");
    CxHasDimension = flag("CxHasDimension", "اين کالا بعد پذير است؟");
    p4->addWidget(new QLabel(QStringLiteral("نام لاتين  :"), this), 0, 0);
    p4->addWidget(CxKalaName2, 0, 1);
    p4->addWidget(new QLabel(QStringLiteral("کد فني :"), this), 1, 0);
    auto* faniRow = new QHBoxLayout;
    faniRow->addWidget(CxKalaCodeFani, 1);
    faniRow->addWidget(Btn_Fani);
    p4->addLayout(faniRow, 1, 1);
    p4->addWidget(new QLabel(QStringLiteral("توضیحات :"), this), 2, 0);
    p4->addWidget(Cx_Note, 2, 1);
    p4->addWidget(new QLabel(QStringLiteral("وزن کالا :"), this), 0, 2);
    p4->addWidget(Cx_KWeight, 0, 3);
    auto* periodCaption =
        new QLabel(QStringLiteral("مدت فروش به همکار (تعداد به روز):  (عدد يک = فروش نقدي)"), this);
    periodCaption->setWordWrap(true);
    p4->addWidget(periodCaption, 1, 2);
    p4->addWidget(Cx_SalePeriod, 1, 3);
    Panel_Thickness = new QWidget(this);
    Panel_Thickness->setObjectName(QStringLiteral("Panel_Thickness"));
    auto* thickLay = new QGridLayout(Panel_Thickness);
    thickLay->setContentsMargins(0, 0, 0, 0);
    thickLay->addWidget(new QLabel(QStringLiteral("ضخامت :"), Panel_Thickness), 0, 0);
    thickLay->addWidget(CxThickness, 0, 1);
    thickLay->addWidget(CxHasDimension, 1, 0, 1, 2);
    CxHasDimension->installEventFilter(this);
    p4->addWidget(Panel_Thickness, 2, 2, 2, 2);

    QGridLayout* p5 = page(QStringLiteral("ساير مبالغ فروش- 5"));
    K_PriceFo3 = money("K_PriceFo3");
    K_PriceFo4 = money("K_PriceFo4");
    K_PriceFo5 = money("K_PriceFo5");
    const char* furtherCaptions[] = {"قيمت فروش سوم :", "قيمت فروش چهارم:", "قيمت فروش پنجم :"};
    tavrik::ui::NumberEdit* further[] = {K_PriceFo3, K_PriceFo4, K_PriceFo5};
    for (tavrik::ui::NumberEdit* e : further)
        tavrik::ui::ShowAmountAsMoney(e);
    for (int i = 0; i < 3; ++i) {
        p5->addWidget(new QLabel(QString::fromUtf8(furtherCaptions[i]), this), i, 0);
        p5->addWidget(further[i], i, 1);
    }

    QGridLayout* p6 = page(QStringLiteral("6-اطلاعات سامانه مودیان"));
    Cx_TaxCode = tavrik::ui::MakeShownBox(this, "Cx_TaxCode");
    Cx_TaxName = tavrik::ui::MakeShownBox(this, "Cx_TaxName", false);
    p6->addWidget(new QLabel(QStringLiteral("شناسه مالیاتی کالا :"), this), 0, 0);
    p6->addWidget(Cx_TaxCode, 0, 1);
    p6->addWidget(new QLabel(QStringLiteral("نام مالیاتی کالا :"), this), 1, 0);
    p6->addWidget(Cx_TaxName, 1, 1);
    Btn_TaxPick =
        tavrik::ui::MakeButton(this, "Btn_TaxPick", QStringLiteral("+"), {}, QStringLiteral("F2"));
    p6->addWidget(Btn_TaxPick, 0, 2);
    Btn_TaxPick->installEventFilter(this);
    TaxGoodsFile = app::AppFolder + QStringLiteral("/TaxGoods.db");

    auto* buttons = new QHBoxLayout;
    Btn_Ok =
        tavrik::ui::MakeButton(this, "Btn_Ok", QStringLiteral("تاييد"), QStringLiteral("Ctrl+S"),
                               {}, tavrik::ui::ButtonKeys::EnterPresses);
    Btn_Cancel =
        tavrik::ui::MakeButton(this, "Btn_Cancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addStretch();
    buttons->addWidget(Btn_Ok);
    buttons->addWidget(Btn_Cancel);
    lay->addLayout(buttons);

    // The combo boxes, the money boxes and several others got the filter when they were made.
    // These text boxes come from helpers that do not install it, and without it Enter would not
    // move on from them.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cxKalaCode, cxKalaName, cxCurrencyEdit1, cxKalaDesc,
                                         cxBarCode, CxKalaCodeUser, CxKalaName2, CxKalaCodeFani})
        w->installEventFilter(this);

    // Set-up.
    Ed_TaxRate->setEnabled(false);
    Ed_DutyRate->setEnabled(false);
    // The rates can be edited while the box is ticked. The focus moves only in a visible window,
    // because a caller may tick the box while filling the window before it is shown.
    connect(Ch_KalaHasTax, &QCheckBox::toggled, this, [this](bool on) {
        Ed_TaxRate->setEnabled(on);
        Ed_DutyRate->setEnabled(on);
        if (on && isVisible())
            Ed_TaxRate->setFocus();
    });
    // Goods with different designs need stock control, so ticking this one ticks the other and
    // locks it. Unticking releases the lock but leaves the stock tick as it stands.
    connect(ModelFlag, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            CtrlMojodi->setChecked(true);
        CtrlMojodi->setEnabled(!on);
    });
    // A technical code is proposed when the unit becomes divisible, provided that the item has a
    // name and no such code yet. A code that was typed is kept.
    connect(PointFlag, &QCheckBox::toggled, this, [this](bool on) {
        if (on && CxKalaCodeFani->text().isEmpty() && !cxKalaName->text().isEmpty())
            CxKalaCodeFani->setText(CreateLastCodeFani());
    });
    // The second data role holds the unit's own PointFlag, set by openUnits. Choosing a unit
    // copies it to the tick, which may in turn propose a technical code through the handler above;
    // clearing the choice leaves the tick alone.
    connect(LookupUnit1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            PointFlag->setChecked(LookupUnit1->itemData(i, Qt::UserRole + 1).toBool());
    });
    // Switching to external rereads the suppliers and opens their boxes; switching back drops the
    // supplier and the agreement, so Entry cannot carry them for an internal item. External goods
    // are fixed to the first kind.
    connect(RbExternal, &QRadioButton::toggled, this, [this](bool external) {
        if (external)
            openSuppliers();
        LookUp_BExh->setEnabled(external);
        RzCheckBox1->setEnabled(external);
        if (!external) {
            LookUp_BExh->setCurrentIndex(-1);
            RzCheckBox1->setChecked(false);
        }
        for (int i = 0; i < 3; ++i)
            R_Kind[i]->setEnabled(!external);
        if (external)
            R_Kind[0]->setChecked(true);
        // The tax entries start afresh in both directions. The tax box can then be ticked by hand
        // only for an internal item and without the tax system.
        Ch_KalaHasTax->setChecked(false);
        Ch_KalaHasTax->setEnabled(!external && !TaxSystem);
        Ed_TaxRate->setText(QStringLiteral("0"));
        Ed_DutyRate->setText(QStringLiteral("0"));
    });
    // Another supplier drops the agreement chosen for the former one.
    connect(LookUp_BExh, &QComboBox::currentIndexChanged, this,
            [this] { RzCheckBox1->setChecked(false); });
    // These three build on one another: the tick loads the supplier's agreements, the agreement
    // decides whether a share applies, and the kind of share decides which numbers the last box
    // takes.
    connect(RzCheckBox1, &QCheckBox::toggled, this, &TFKala_NE::agreementTicked);
    connect(extlBoothAgree, &QComboBox::currentIndexChanged, this, &TFKala_NE::agreementChosen);
    connect(Cx_BoothKalaValueKind, &QComboBox::currentIndexChanged, this,
            &TFKala_NE::valueKindChosen);
    // The item code is proposed from the group and the section, so a code left from the former
    // group would no longer fit and is cleared together with the section list.
    connect(LookupGroup, &QComboBox::currentIndexChanged, this, [this] {
        openSections();
        cxKalaCode->clear();
    });
    // activated is sent for the user's own choice and not for changes made by the program.
    // Refilling or preselecting the sections therefore does not ask for a new code.
    connect(LookupItem, &QComboBox::activated, this, [this] { ProposeKalaCode(); });
    connect(cxKalaCode, &QLineEdit::selectionChanged, this, [] {});
    connect(Btn_Ok, &QPushButton::clicked, this, &TFKala_NE::ConfirmClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(Btn_Barcode, &QPushButton::clicked, this, &TFKala_NE::GenerateBarcode);
    // The button fills an empty box only; an existing technical code has to be deleted first.
    connect(Btn_Fani, &QPushButton::clicked, this, [this] {
        if (CxKalaCodeFani->text().isEmpty())
            CxKalaCodeFani->setText(CreateLastCodeFani());
    });
    connect(Btn_NameSuggest, &QPushButton::clicked, this, &TFKala_NE::SuggestName);
    connect(Btn_PrintName, &QPushButton::clicked, this, &TFKala_NE::ComposePrintName);
    connect(Btn_NewMaker, &QPushButton::clicked, this, &TFKala_NE::NewMakerClick);
    connect(Btn_NewUnit, &QPushButton::clicked, this, &TFKala_NE::NewUnitClick);
    connect(S_GROUP, &QPushButton::clicked, this, &TFKala_NE::NewGroupClick);
    connect(S_ITEMS, &QPushButton::clicked, this, &TFKala_NE::NewSectionClick);
    connect(Btn_NewAnbar, &QPushButton::clicked, this, &TFKala_NE::NewAnbarClick);
    connect(Btn_TaxPick, &QPushButton::clicked, this, &TFKala_NE::TaxPickClick);
    connect(Btn_EditAnbar, &QPushButton::clicked, this, &TFKala_NE::EditAnbarClick);
    connect(Btn_DelAnbar, &QPushButton::clicked, this, &TFKala_NE::DeleteAnbarClick);
    connect(Btn_SelectPic, &QPushButton::clicked, this, &TFKala_NE::SelectPictureClick);
    connect(Btn_DelPic, &QPushButton::clicked, this, &TFKala_NE::DeletePictureClick);
    for (QLineEdit* e : {cxKalaName, cxKalaDesc})
        e->setLayoutDirection(Qt::RightToLeft);
    // This general pattern holds until ProposeKalaCode brings the pattern that goes with its code.
    // PrepareNext and ClearEntry put it back.
    cxKalaCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(EntryTexts::DefaultMask), this));
    Pages->setCurrentIndex(0);
    // This has to come after all widgets exist and have their parents, since the tab order is
    // chained through them.
    setFieldOrder();
    resize(800, 640);
}

void TFKala_NE::setFieldOrder()
{
    // Tab walks the boxes in the order Enter does (Enter passes by the buttons and the boxes it
    // need not stop at), the pages by Ctrl+1 .. Ctrl+5.
    Pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    std::vector<QWidget*> order{LookupGroup, S_GROUP,        LookupItem,  S_ITEMS,
                                cxKalaCode,  LookupSazandeh, Btn_NewMaker};
    // The property boxes come between the maker and the name, where Enter also visits them.
    for (QComboBox* p : CoProp)
        order.push_back(p);
    for (QWidget* w : std::initializer_list<QWidget*>{cxKalaName,
                                                      LookupUnit1,
                                                      Btn_NewUnit,
                                                      LookupUnit2,
                                                      cxCurrencyEdit1,
                                                      cxKalaDesc,
                                                      cxBarCode,
                                                      Btn_Barcode,
                                                      CxKalaCodeUser,
                                                      K_PriceKh,
                                                      K_PriceFo,
                                                      K_PriceRetail,
                                                      K_PriceFo2,
                                                      Ch_KalaHasTax,
                                                      Ed_TaxRate,
                                                      Ed_DutyRate,
                                                      PointFlag,
                                                      CtrlMojodi,
                                                      ExpFlag,
                                                      ModelFlag,
                                                      SerialFlag,
                                                      Ch_WebView,
                                                      RbDormant,
                                                      RbActive,
                                                      R_Kind[0],
                                                      R_Kind[1],
                                                      R_Kind[2],
                                                      R_Kind[3],
                                                      RbInternal,
                                                      RbExternal,
                                                      LookUp_BExh,
                                                      RzCheckBox1,
                                                      extlBoothAgree,
                                                      Cx_BoothKalaValueKind,
                                                      Cx_BoothKalaPrice,
                                                      CxKalaName2,
                                                      CxKalaCodeFani,
                                                      Btn_Fani,
                                                      Cx_Note,
                                                      Cx_KWeight,
                                                      Cx_SalePeriod,
                                                      CxThickness,
                                                      CxHasDimension,
                                                      K_PriceFo3,
                                                      K_PriceFo4,
                                                      K_PriceFo5,
                                                      Btn_TaxPick,
                                                      Warehouses,
                                                      Btn_Ok,
                                                      Btn_Cancel})
        order.push_back(w);
    // Neighbours are linked pair by pair, so the vector alone decides the order. A new box goes
    // into the list at its place and nothing else needs changing.
    for (size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Groups come first and leave none chosen, so openSections finds no group and starts with an empty
// list. The members for the business kind, edition and tax system must hold their final values by
// now. For business kind 1, the fifth page appears with edition level 2 but not with level 1.
void TFKala_NE::FormInit()
{
    openGroups();
    openSections();
    openUnits();
    openMakers();
    openWarehouses(false);
    // Page 5 by business kind; the supply source from kind 2; page 6 with the tax system.
    Pages->setTabVisible(4, BusinessKind > 1 || (BusinessKind == 1 && EditionLevel > 1));
    Pages->setTabVisible(2, BusinessKind >= 2);
    Pages->setTabVisible(5, TaxSystem);
    // With the tax system on, the box cannot be ticked by hand. TaxPickClick still sets it,
    // because a disabled box accepts setChecked from the program.
    Ch_KalaHasTax->setEnabled(!TaxSystem);
    // Without packs both boxes stay closed, and Entry then reports 0 for the second unit.
    LookupUnit2->setEnabled(WithPack);
    cxCurrencyEdit1->setEnabled(WithPack);
    openSuppliers();
    setUpProperties();
}

// Rereads the suppliers and keeps the chosen one by its code. The signals are blocked because the
// change handler unticks the agreement, and a mere refill must not do that. Below business kind 2
// the list stays empty.
void TFKala_NE::openSuppliers()
{
    const QString keep = comboCode(LookUp_BExh);
    const QSignalBlocker block(LookUp_BExh);
    LookUp_BExh->clear();
    if (m_conn.isOpen() && BusinessKind >= 2)
        for (const entry::SupplierRow& r : entry::ReadAgreementSuppliers(m_conn)) {
            LookUp_BExh->addItem(r.name, r.code);
            // The row holds two keys: the supplier code, which Entry reads, and the rid, by which
            // agreementTicked and ShowAgreement find the agreements.
            LookUp_BExh->setItemData(LookUp_BExh->count() - 1, qlonglong(r.rid), Qt::UserRole + 1);
        }
    // findData answers -1 when the former supplier is no longer listed, and that leaves no
    // supplier chosen.
    LookUp_BExh->setCurrentIndex(LookUp_BExh->findData(keep));
}

// Fills the agreement list for the chosen supplier, or empties it when the tick goes. The list's
// signals are blocked while it is rebuilt, so agreementChosen is called by hand at the end to
// bring the dependent boxes in line.
void TFKala_NE::agreementTicked(bool on)
{
    const QSignalBlocker block(extlBoothAgree);
    extlBoothAgree->clear();
    Lbl_Booth->clear();
    // Taking the tick away runs this method again with false, which closes the panel and resets
    // its boxes. The outer call therefore has nothing left to do and returns.
    if (on && LookUp_BExh->currentIndex() < 0) {
        // No supplier: nothing to tie the goods item to.
        RzCheckBox1->setChecked(false);
        return;
    }
    if (on) {
        const qint64 rid = LookUp_BExh->currentData(Qt::UserRole + 1).toLongLong();
        for (const entry::AgreementRow& a :
             entry::ReadAgreementsInForce(m_conn, rid, QDateTime::currentDateTime())) {
            // The parts are joined by dashes, and a missing booth or pay period is left out with
            // its dash. Agreement 12 without either reads as 12, a dash and the text of its kind.
            QString text = QString::number(a.number);
            if (!a.booth.isEmpty())
                text += QStringLiteral(" - ") + a.booth;
            text += QStringLiteral(" - ") + entry::AgreementKindText(a.kind);
            const QString period = entry::PayPeriodText(a.period);
            if (!period.isEmpty())
                text += QStringLiteral(" - ") + period;
            extlBoothAgree->addItem(text, qlonglong(a.id));
            // The kind decides in agreementChosen whether a share applies, and the booth is shown
            // beside the list; the agreement's id is the plain item data.
            extlBoothAgree->setItemData(extlBoothAgree->count() - 1, a.kind, Qt::UserRole + 1);
            extlBoothAgree->setItemData(extlBoothAgree->count() - 1, a.booth, Qt::UserRole + 2);
        }
    }
    // A combo box chooses its first row by itself when it is filled from empty. Going back to -1
    // makes the user pick the agreement deliberately.
    extlBoothAgree->setCurrentIndex(-1);
    Panel_Agree->setEnabled(on);
    agreementChosen(-1);
}

// An index of -1 means no agreement and closes both share boxes. They open only for a kind that
// takes a share, and Entry reads them only while they are open. The amount goes back to 0 here, so
// a share typed for one agreement does not carry over to another.
void TFKala_NE::agreementChosen(int index)
{
    Lbl_Booth->setText(index < 0 ? QString()
                                 : extlBoothAgree->itemData(index, Qt::UserRole + 2).toString());
    const bool share =
        index >= 0 &&
        entry::AgreementTakesShare(extlBoothAgree->itemData(index, Qt::UserRole + 1).toString());
    Cx_BoothKalaValueKind->setEnabled(share);
    Cx_BoothKalaPrice->setEnabled(share);
    if (share && Cx_BoothKalaValueKind->currentIndex() < 0)
        Cx_BoothKalaValueKind->setCurrentIndex(0);
    Cx_BoothKalaPrice->setText(QStringLiteral("0"));
}

void TFKala_NE::valueKindChosen(int index)
{
    // A share of the sales is a percent with one decimal; a fixed amount is whole rials.
    const bool percent = index == 0;
    // The two kinds accept different numbers, so the validator is replaced and the amount reset:
    // 12.5 is a possible percent but not a whole amount.
    Cx_BoothKalaPrice->setValidator(
        new tavrik::ui::NumberValidator(percent ? tavrik::ui::NumberValidator::Kind::Decimal
                                                : tavrik::ui::NumberValidator::Kind::Integer,
                                        false, Cx_BoothKalaPrice));
    Cx_BoothKalaPrice->setText(QStringLiteral("0"));
}

// Shows a stored agreement, and the order of the steps is essential. Choosing external opens the
// supplier box; changing the supplier unticks the agreement, so the tick comes after it; the tick
// loads the list in which the agreement is then found. Choosing the agreement and changing the
// share kind both set the amount to 0, so the amount has to be written last.
void TFKala_NE::ShowAgreement(qint64 supplierRid, qint64 agreementId, const QString& shareKind,
                              const Currency& share)
{
    // The supplier is searched by rid, which sits in the second data role. When it is not in the
    // list, nothing in the window is changed.
    const int supplier = LookUp_BExh->findData(qlonglong(supplierRid), Qt::UserRole + 1);
    if (supplier < 0)
        return;
    RbExternal->setChecked(true);
    LookUp_BExh->setCurrentIndex(supplier);
    RzCheckBox1->setChecked(true);
    extlBoothAgree->setCurrentIndex(extlBoothAgree->findData(qlonglong(agreementId)));
    // The kind box is open at this point only if the agreement just chosen takes a share; for the
    // others there is no kind or amount to show.
    if (Cx_BoothKalaValueKind->isEnabled()) {
        // The stored letter is trimmed and raised to match the item data, so a p followed by
        // blanks still finds P. An unknown letter leaves the present kind.
        const int kind = Cx_BoothKalaValueKind->findData(shareKind.trimmed().toUpper());
        if (kind >= 0)
            Cx_BoothKalaValueKind->setCurrentIndex(kind);
        Cx_BoothKalaPrice->setText(share.toString());
    }
    // Once the agreement is shown, the source and the supplier can no longer be switched, which
    // would drop the agreement.
    for (QWidget* w : std::initializer_list<QWidget*>{RbInternal, RbExternal, LookUp_BExh})
        w->setEnabled(false);
}

// Rebuilds the sections of the chosen group and leaves none chosen, although a combo box filled
// from empty picks its first row. Without a group the list stays empty.
void TFKala_NE::openSections()
{
    LookupItem->clear();
    const QString group = comboCode(LookupGroup);
    if (!group.isEmpty() && m_conn.isOpen())
        for (const master::GroupRow& s : master::ReadSections(m_conn, group))
            LookupItem->addItem(s.name, s.code);
    LookupItem->setCurrentIndex(-1);
}

// Rereads both unit lists and keeps the former choices by code. The signals of the first list are
// blocked, because its handler would overwrite the user's PointFlag tick on a mere refill; the
// second list has no handler.
void TFKala_NE::openUnits()
{
    const QString keep1 = comboCode(LookupUnit1), keep2 = comboCode(LookupUnit2);
    LookupUnit1->blockSignals(true);
    LookupUnit1->clear();
    LookupUnit2->clear();
    if (m_conn.isOpen()) {
        Query q(m_conn,
                QStringLiteral("SELECT U_Code1, Name, PointFlag FROM Unit1 ORDER BY U_Code1"));
        q.exec();
        while (q.next()) {
            LookupUnit1->addItem(q.at(1).toString(), q.at(0).toString());
            LookupUnit1->setItemData(LookupUnit1->count() - 1, q.at(2).toBool(), Qt::UserRole + 1);
        }
        Query q2(m_conn, QStringLiteral("SELECT U_Code2, Name FROM Unit2 ORDER BY U_Code2"));
        q2.exec();
        while (q2.next())
            LookupUnit2->addItem(q2.at(1).toString(), q2.at(0).toString());
    }
    // When the table holds a single main unit there is nothing to decide and it is chosen;
    // otherwise the former unit returns, or none.
    LookupUnit1->setCurrentIndex(LookupUnit1->count() == 1 ? 0 : LookupUnit1->findData(keep1));
    LookupUnit2->setCurrentIndex(LookupUnit2->findData(keep2));
    LookupUnit1->blockSignals(false);
}

// Keeps the chosen maker across the refill by its code. A sole maker is chosen by itself, even if
// nothing was chosen before.
void TFKala_NE::openMakers()
{
    const QString keep = comboCode(LookupSazandeh);
    LookupSazandeh->clear();
    if (m_conn.isOpen()) {
        Query q(m_conn, QStringLiteral("SELECT M_Code, SZ_Name FROM Sazandeh ORDER BY SZ_Name"));
        q.exec();
        while (q.next())
            LookupSazandeh->addItem(q.at(1).toString(), q.at(0).toString());
    }
    LookupSazandeh->setCurrentIndex(LookupSazandeh->count() == 1 ? 0
                                                                 : LookupSazandeh->findData(keep));
}

// Builds the table again from nothing, so earlier ticks are lost and markAll decides the new ones.
// Warehouses with codes from 900 up are left out by the query, and those the user may not see by
// the visibility list.
void TFKala_NE::openWarehouses(bool markAll)
{
    Warehouses->setRowCount(0);
    if (!m_conn.isOpen())
        return;
    const WarehouseVisibility visible = WarehouseVisibility::parse(WarehouseList);
    Query q(m_conn, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId WHERE A_Code < '900' ORDER "
                                   "BY A_Code"));
    q.exec();
    while (q.next()) {
        const QString code = q.at(0).toString();
        if (!visible.allows(code))
            continue;
        const int r = Warehouses->rowCount();
        Warehouses->insertRow(r);
        auto* mark = new QTableWidgetItem;
        // These flags replace the defaults and leave out the editable one, so the cell offers a
        // tick and no text.
        mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        mark->setCheckState(markAll ? Qt::Checked : Qt::Unchecked);
        Warehouses->setItem(r, 0, mark);
        Warehouses->setItem(r, 1, new QTableWidgetItem(q.at(1).toString()));
        Warehouses->setItem(r, 2, new QTableWidgetItem(code));
    }
    // With a single warehouse there is no choice to make, so it is ticked even when markAll is
    // false.
    if (Warehouses->rowCount() == 1)
        Warehouses->item(0, 0)->setCheckState(Qt::Checked);
}

// Collects the whole window into one value without changing anything. Boxes that are closed or
// hidden because of the settings count as not filled, so text or choices left in them do not reach
// the check. Confirming and the tax pick both start from this snapshot.
entry::KalaEntry TFKala_NE::Entry() const
{
    entry::KalaEntry e;
    e.group = comboCode(LookupGroup);
    e.section = comboCode(LookupItem);
    e.code = cxKalaCode->text().trimmed();
    // The second form of the code keeps the text exactly as shown. An empty box gives the blank
    // pattern instead: two places, a dash, three places, a dash and eight places, 15 characters
    // together.
    e.codeMasked = e.code.isEmpty() ? QStringLiteral("  -   -        ") : cxKalaCode->text();
    e.maker = comboCode(LookupSazandeh);
    e.name = cxKalaName->text().trimmed();
    // An empty code turns into 0, so 0 stands for no unit chosen.
    e.unit1 = comboCode(LookupUnit1).toLongLong();
    e.unit2 = LookupUnit2->isEnabled() ? comboCode(LookupUnit2).toLongLong() : 0;
    e.perPack = qtyOf(cxCurrencyEdit1);
    e.printName = cxKalaDesc->text();
    e.latinName = CxKalaName2->text();
    e.barcode = cxBarCode->text().trimmed();
    e.userCode = CxKalaCodeUser->text().trimmed();
    e.techCode = CxKalaCodeFani->text().trimmed();
    e.weight = qtyOf(Cx_KWeight);
    e.note = Cx_Note->toPlainText();
    e.priceKh = moneyOf(K_PriceKh);
    e.priceFo = moneyOf(K_PriceFo);
    e.priceRetail = moneyOf(K_PriceRetail);
    e.priceFo2 = moneyOf(K_PriceFo2);
    e.priceFo3 = moneyOf(K_PriceFo3);
    e.priceFo4 = moneyOf(K_PriceFo4);
    e.priceFo5 = moneyOf(K_PriceFo5);
    e.hasTax = Ch_KalaHasTax->isChecked();
    e.taxRate = moneyOf(Ed_TaxRate);
    e.dutyRate = moneyOf(Ed_DutyRate);
    e.pointFlag = PointFlag->isChecked();
    e.ctrMojodi = CtrlMojodi->isChecked();
    e.expFlag = ExpFlag->isChecked();
    e.modelFlag = ModelFlag->isChecked();
    e.serialFlag = SerialFlag->isChecked();
    e.active = RbActive->isChecked();
    e.external = RbExternal->isChecked();
    e.supplier = comboCode(LookUp_BExh);
    e.agreement = RzCheckBox1->isChecked();
    // A ticked box without a chosen agreement leaves the id and kind at their defaults while the
    // tick itself is still reported.
    if (e.agreement && extlBoothAgree->currentIndex() >= 0) {
        e.agreementId = extlBoothAgree->currentData().toLongLong();
        e.agreementKind = extlBoothAgree->currentData(Qt::UserRole + 1).toString();
    }
    // The state of the panel counts here too, because a box inside a disabled panel is itself
    // disabled. Without a share the entry thus carries no kind and no amount.
    e.valueKind = Cx_BoothKalaValueKind->isEnabled() ? comboCode(Cx_BoothKalaValueKind) : QString();
    e.share = Cx_BoothKalaValueKind->isEnabled() ? moneyOf(Cx_BoothKalaPrice) : Currency();
    for (int i = 0; i < 3; ++i)
        if (R_Kind[i]->isChecked())
            e.goodsType = i;
    // isHidden tells whether a box was switched off by setUpProperties. isVisible would answer
    // false for all of them while the window is not yet on screen, and the properties would be
    // lost.
    for (int n = 0; n < 5; ++n)
        if (!CoProp[n]->isHidden() && !Panel_Prop->isHidden() && CoProp[n]->currentIndex() >= 0)
            e.prop[n] = CoProp[n]->currentData().toLongLong();
    e.thickness = qtyOf(CxThickness);
    e.hasDimension = CxHasDimension->isChecked();
    e.salePeriod = int(Cx_SalePeriod->integer().value_or(0));
    e.webView = Ch_WebView->isChecked();
    e.taxCode = Cx_TaxCode->text();
    e.taxName = Cx_TaxName->text();
    e.picture = m_picture;
    // The number of listed warehouses goes along with the ticked codes, so an empty list can be
    // told from one in which nothing is ticked.
    e.warehouseCount = Warehouses->rowCount();
    for (int r = 0; r < Warehouses->rowCount(); ++r)
        if (Warehouses->item(r, 0)->checkState() == Qt::Checked)
            e.warehouses << Warehouses->item(r, 2)->text();
    return e;
}

// The pattern limits what is typed from now on. Text set by the program is not stopped by a
// validator, so the pattern and the code have to be kept matching by whoever sets them.
void TFKala_NE::setMask(const QString& mask)
{
    cxKalaCode->setValidator(new QRegularExpressionValidator(QRegularExpression(mask), this));
}

// Asks for the next free code of the chosen group and section. No answer leaves the box as it is;
// a proposal replaces whatever it holds, so callers that must keep a typed code test for an empty
// box first.
void TFKala_NE::ProposeKalaCode()
{
    const std::optional<entry::CodeProposal> p =
        entry::ProposeKalaCode(m_conn, comboCode(LookupGroup), comboCode(LookupItem));
    if (!p)
        return;
    // A section without free codes cannot take the item, so the entry is cleared and the user
    // starts again at the group.
    if (p->exhausted) {
        ShowInfoMessage(EntryTexts::SectionFull);
        ClearEntry();
        return;
    }
    // The pattern goes in before the code, since the one in force may belong to another section or
    // be the general one.
    setMask(p->mask);
    cxKalaCode->setText(p->code);
}

QString TFKala_NE::CreateLastCodeFani()
{
    return entry::NextTechnicalCode(m_conn);
}

// The barcode is formed from the maker's code, so a maker has to be chosen. If the maker box is
// open the user is led to it; if it is locked, the message says why no barcode can be made.
void TFKala_NE::GenerateBarcode()
{
    if (comboCode(LookupSazandeh).isEmpty()) {
        if (LookupSazandeh->isEnabled()) {
            ShowInfoMessage(EntryTexts::PickMakerFirst);
            LookupSazandeh->setFocus();
            LookupSazandeh->showPopup();
        } else {
            ShowInfoMessage(EntryTexts::HasMovements);
            cxBarCode->setFocus();
        }
        return;
    }
    QString error;
    const QString code = entry::NextBarcode(m_conn, comboCode(LookupSazandeh), &error);
    if (code.isEmpty()) {
        ShowInfoMessage(error);
        return;
    }
    // At most 13 characters are taken, the length of an EAN-13 barcode. The user code gets the
    // same text, so anything typed there before is replaced.
    cxBarCode->setText(code.left(13));
    CxKalaCodeUser->setText(code.left(13));
}

// Replaces the name with a suggestion made from the group and section names. The caret goes where
// the suggestion wants it and nothing is selected, so the user can type on from there.
void TFKala_NE::SuggestName()
{
    const entry::NameSuggestion n = entry::NextNameSuggestion(
        m_nameState, LookupGroup->currentText(), LookupItem->currentText());
    cxKalaName->setText(n.name);
    cxKalaName->setCursorPosition(n.caret);
    cxKalaName->setFocus();
}

// The present print name goes in together with the name, group and section. m_printState belongs
// to the current item, and PrepareNext sets it back to 0 for the next one.
void TFKala_NE::ComposePrintName()
{
    cxKalaDesc->setText(entry::ComposePrintName(m_printState, cxKalaDesc->text(),
                                                cxKalaName->text(), LookupGroup->currentText(),
                                                LookupItem->currentText()));
}

// The right is checked before the dialog opens, so nobody types a maker that cannot be saved. The
// dialog only collects the values; CreateMaker writes them and answers messages and the new code.
void TFKala_NE::NewMakerClick()
{
    if (!app::UserAccess.F_Sazandeh.contains(app::TI_Create)) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    TFSazandeh_NE d(this);
    // The list is reread after a cancel as well, and openMakers keeps the present choice.
    if (d.exec() != mrOk) {
        openMakers();
        return;
    }
    const master::MasterResult r =
        entry::CreateMaker(m_conn, app::UserAccess, d.EdName->text(), d.EdBName->text(),
                           d.EdMCode->text(), d.picture(), objectName());
    ShowMessages(r);
    // The list must be refilled before the choice, because findData can find the new maker only
    // once its row is there.
    openMakers();
    if (r.done()) {
        LookupSazandeh->setCurrentIndex(LookupSazandeh->findData(r.newCode));
        LookupSazandeh->setFocus();
    }
}

// The edition decides who may create units from here: one edition refuses everybody, one asks for
// the create right and the rest go on. The user's rights and the edition are passed to
// CreateUnitFromGoods again.
void TFKala_NE::NewUnitClick()
{
    const entry::Edition edition = KitEdition;
    if (edition == entry::Edition::Sundal ||
        (edition == entry::Edition::Lumaris && !app::UserAccess.F_Unit.contains(app::TI_Create))) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    // The shared dialog's unit page, owned by this window.
    app::TFShareForm f(this, &m_conn);
    f.setActivePage(app::TFShareForm::Tb_Unit);
    f.setWindowTitle(EntryTexts::UnitCaption);
    if (f.exec() != mrOk)
        return;
    const master::MasterResult r = entry::CreateUnitFromGoods(
        m_conn, app::UserAccess, edition, f.Unit->NAME_UNIT->text(), objectName(),
        f.Unit->RzRadioButton2->isChecked(), f.Unit->Cx_TaxCode->text());
    ShowMessages(r);
    openUnits();
    if (r.done()) {
        // openUnits has released the signals by now, so a changed choice also sets PointFlag to
        // the flag of the new unit.
        LookupUnit1->setCurrentIndex(LookupUnit1->findData(r.newCode));
        LookupUnit1->setFocus();
        if (isVisible())
            LookupUnit1->showPopup();
    }
}

// Fills the groups with the signals blocked, so the sections and the item code stay untouched
// until the caller chooses a group. No group is chosen afterwards, not even the one chosen before.
void TFKala_NE::openGroups()
{
    const QSignalBlocker block(LookupGroup);
    LookupGroup->clear();
    if (m_conn.isOpen())
        for (const master::GroupRow& g : master::ReadGroups(m_conn)) {
            // A code that is not a number is listed in any case. Outside editing, 94 is offered
            // and 95 is not; when an item is edited all groups are listed, so that its own can be
            // shown.
            bool numeric = false;
            const int n = g.code.toInt(&numeric);
            // Goods are never created in groups 95 and above.
            if (FormKind != FKala_Edit && numeric && n >= 95)
                continue;
            LookupGroup->addItem(g.name, g.code);
        }
    LookupGroup->setCurrentIndex(-1);
}

// Serves new groups and new sections alike. It shows the refusal itself, so the callers simply
// return on false.
bool TFKala_NE::mayCreateGroups()
{
    const master::CreateRight right = entry::GroupRightFromGoods(KitEdition);
    if (right == master::CreateRight::Never ||
        (right == master::CreateRight::GroupItemCreate &&
         !app::UserAccess.F_GroupItem.contains(app::TI_Create))) {
        ShowInfoMessage(master::NoRightText);
        return false;
    }
    return true;
}

void TFKala_NE::NewGroupClick()
{
    if (!mayCreateGroups())
        return;
    TFGroupItem_NE d(this, m_conn);
    d.FormType = ft_NewGroup;
    if (d.exec() != mrOk)
        return;
    const master::MasterResult r = entry::CreateGroupFromGoods(m_conn, app::UserAccess, KitEdition,
                                                               d.name(), d.picture(), objectName());
    // The outcome is logged before it is tested, so refusals leave a line as well.
    qCInfo(lcGoodsEntry).noquote() << "group from goods" << r.code << r.newCode;
    ShowMessages(r);
    if (!r.done())
        return;
    openGroups();
    // The refill ran with the signals blocked; this choice does send its signal and thereby loads
    // the sections of the new group and clears the item code.
    LookupGroup->setCurrentIndex(LookupGroup->findData(r.newCode));
    LookupGroup->setFocus();
    if (isVisible())
        LookupGroup->showPopup();
}

// A section needs a group to belong to, so the group is demanded first and handed to the dialog as
// a starting value. The dialog may come back with another one, which is why d.groupCode() is used
// for the creation.
void TFKala_NE::NewSectionClick()
{
    if (!mayCreateGroups())
        return;
    const QString group = comboCode(LookupGroup);
    if (group.isEmpty()) {
        ShowInfoMessage(EntryTexts::PickGroupFirst);
        LookupGroup->setFocus();
        if (isVisible())
            LookupGroup->showPopup();
        return;
    }
    TFGroupItem_NE d(this, m_conn);
    d.FormType = ft_NewItem;
    d.setGroupCode(group);
    if (d.exec() != mrOk)
        return;
    const master::MasterResult r = entry::CreateSectionFromGoods(
        m_conn, app::UserAccess, KitEdition, d.groupCode(), d.name(), d.picture(), objectName());
    qCInfo(lcGoodsEntry).noquote() << "section from goods" << r.code << r.newCode;
    ShowMessages(r);
    if (!r.done())
        return;
    // A section of another group chosen in the dialog brings its group along.
    if (d.groupCode() != group)
        LookupGroup->setCurrentIndex(LookupGroup->findData(d.groupCode()));
    // The list is reread explicitly, because an unchanged group sends no signal and the new
    // section would be missing.
    openSections();
    // A choice made by the program does not send activated, so the item code is not proposed yet.
    // That happens when the user picks a section or presses Enter in the box.
    LookupItem->setCurrentIndex(LookupItem->findData(r.newCode));
    LookupItem->setFocus();
    if (isVisible())
        LookupItem->showPopup();
}

// Fits the property panel to the business kind. Boxes that are not shown are hidden one by one,
// and Entry, firstProperty and moveOn work from that state, so it has to be set before the user
// starts.
void TFKala_NE::setUpProperties()
{
    const master::PropertyPanel panel = master::PropertyPanelFor(BusinessKind);
    Panel_Prop->setVisible(panel.visible);
    const QString* captions[] = {&app::KPropCaption1, &app::KPropCaption2, &app::KPropCaption3,
                                 &app::KPropCaption4, &app::KPropCaption5};
    for (int n = 0; n < 5; ++n) {
        const bool shown = panel.visible && panel.shown[size_t(n)];
        Lbl_Prop[n]->setText(captions[n]->isEmpty() ? QString()
                                                    : *captions[n] + QStringLiteral(" :"));
        for (QWidget* w : std::initializer_list<QWidget*>{Lbl_Prop[n], CoProp[n], Btn_Prop[n]})
            w->setVisible(shown);
        // Only the values of displayed properties are read from the database.
        if (shown)
            openProperty(n);
    }
    // The thickness belongs to the kinds that show it; without the panel it stays.
    Panel_Thickness->setVisible(!panel.visible || panel.thickness);
    if (panel.isbn) {
        Btn_Barcode->setText(master::IsbnButton);
        Lbl_Barcode->setText(master::IsbnCaption);
    }
}

// Box n holds the values of property type n + 1, so the first box, 0, reads type 1. The chosen
// value is kept by its id across the refill, and a deleted one leaves the box without a choice.
void TFKala_NE::openProperty(int n)
{
    const QString keep = comboCode(CoProp[n]);
    CoProp[n]->clear();
    if (m_conn.isOpen())
        for (const master::PropertyValue& v :
             master::ReadPropertyValues(m_conn, master::KalaPropertyType(n + 1)))
            CoProp[n]->addItem(v.name, QString::number(v.id));
    CoProp[n]->setCurrentIndex(CoProp[n]->findData(keep));
}

// Answers -1 for anything that is not a property box; the key handling uses that to tell these
// boxes from the others.
int TFKala_NE::propertyIndex(const QObject* o) const
{
    for (int n = 0; n < 5; ++n)
        if (o == CoProp[n])
            return n;
    return -1;
}

// The list is reread whatever the result, since values may have been changed in a window that was
// then cancelled. A value is chosen and the focus moved only after mrOk.
void TFKala_NE::PropertyClick(int n)
{
    TFKalaProperty w(this, m_conn);
    w.KalaProperty_Type = master::KalaPropertyType(n + 1);
    const int result = w.exec();
    // Values made, changed or deleted there show here at once.
    openProperty(n);
    if (result != mrOk)
        return;
    if (const std::optional<qint64> id = w.selectedId())
        CoProp[n]->setCurrentIndex(CoProp[n]->findData(QString::number(*id)));
    CoProp[n]->setFocus();
}

// The warehouses window is created but not opened as a list; its NewClick is called directly.
void TFKala_NE::NewAnbarClick()
{
    if (!app::UserAccess.F_Anbar.contains(app::TI_Create)) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    // The warehouses window's own creation, owned by this window.
    {
        // The inner block ends this window before the list below is read again.
        TFAnbarId w(this, m_conn);
        w.NewClick();
    }
    // The set of visible warehouses is worked out anew, because openWarehouses filters by it and
    // the new one might otherwise be missing. The refill then ticks all rows, replacing the ticks
    // set before.
    WarehouseList = WarehouseListInForce();
    openWarehouses(true);
    Warehouses->setFocus();
}

// Needs a current row, since the code in its third column tells the helper window which warehouse
// is meant. Reopen is given that code before EditClick runs.
void TFKala_NE::EditAnbarClick()
{
    const int r = Warehouses->currentRow();
    if (r < 0)
        return;
    {
        TFAnbarId w(this, m_conn);
        w.Reopen({}, Warehouses->item(r, 2)->text());
        w.EditClick();
    }
    WarehouseList = WarehouseListInForce();
    openWarehouses(true);
    Warehouses->setFocus();
}

void TFKala_NE::DeleteAnbarClick()
{
    if (!app::UserAccess.F_Anbar.contains(app::TI_Delete)) {
        ShowInfoMessage(master::NoRightText);
        return;
    }
    const int r = Warehouses->currentRow();
    // Without a current row nothing is deleted, yet the list below is still reread and ticked
    // anew.
    if (r >= 0) {
        TFAnbarId w(this, m_conn);
        w.Reopen({}, Warehouses->item(r, 2)->text());
        w.DeleteClick();
    }
    WarehouseList = WarehouseListInForce();
    openWarehouses(true);
    Warehouses->setFocus();
}

// Lets the user pick a tax identifier from a local SQLite file, which is opened on its own
// connection apart from the company database. The pick window is built here, runs modally and ends
// with this method, so its handlers may refer to local variables. When the file does not exist,
// nothing happens.
void TFKala_NE::TaxPickClick()
{
    if (!QFileInfo::exists(TaxGoodsFile))
        return;
    db::ConnectionSettings settings;
    settings.engine = db::Engine::SQLite;
    // The connection wants the folder and the name apart: a file /app/TaxGoods.db gives the folder
    // /app and the name TaxGoods.
    settings.dataFolder = QFileInfo(TaxGoodsFile).absolutePath();
    settings.database = QFileInfo(TaxGoodsFile).completeBaseName();
    db::Connection local(settings);
    try {
        local.open();
    } catch (const db::DbError& err) {
        // A file that cannot be opened is logged and reported, and the goods window goes on
        // without the pick.
        app::LogFormError(objectName(), err);
        ShowInfoMessage(err.message());
        return;
    }
    QDialog pick(this);
    pick.setObjectName(QStringLiteral("TaxPick"));
    pick.setWindowTitle(QStringLiteral("شناسه مالیاتی کالا"));
    pick.setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(&pick);
    auto* filterRow = new QHBoxLayout;
    auto* filter = tavrik::ui::MakeTextBox(&pick, "TaxFilter", 100);
    auto* clear = tavrik::ui::MakeButton(&pick, "Btn_ClearFilter", QStringLiteral("حذف فيلتر = F5"),
                                         {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    filterRow->addWidget(new QLabel(QStringLiteral("نام كالا :"), &pick));
    filterRow->addWidget(filter, 1);
    filterRow->addWidget(clear);
    lay->addLayout(filterRow);
    auto* list = new QTableWidget(0, 4, &pick);
    list->setObjectName(QStringLiteral("TaxList"));
    list->setHorizontalHeaderLabels({QStringLiteral("مالیات"), QStringLiteral("مالیات پذیر"),
                                     QStringLiteral("نام مالیاتی"),
                                     QStringLiteral("شناسه مالیاتی")});
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTabKeyNavigation(false);
    list->horizontalHeader()->setStretchLastSection(true);
    lay->addWidget(list);
    auto* full = new QLabel(&pick);
    full->setWordWrap(true);
    lay->addWidget(full);
    auto* buttons = new QHBoxLayout;
    auto* choose = tavrik::ui::MakeButton(&pick, "Btn_Choose", QStringLiteral("انتخاب"));
    auto* back = tavrik::ui::MakeButton(&pick, "Btn_Back", QStringLiteral("بازگشت"));
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(back);
    lay->addLayout(buttons);
    // Row r of the table shows rows[r], and both the detail label and the final choice rely on
    // that. Sorting the table by its headers would break the link. The list has to outlive the
    // handlers, which hold it by reference.
    QList<entry::TaxGoodsRow> rows;
    const auto reload = [&] {
        // Runs once at the start and then for each change of the filter text. The rows are
        // replaced before the table is resized, so signals sent by the resizing already meet the
        // new list.
        rows = entry::ReadTaxGoods(local, filter->text());
        list->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            const entry::TaxGoodsRow& t = rows[r];
            const QString cells[] = {t.tax.toString(), t.taxable ? QStringLiteral("1") : QString(),
                                     t.desc, t.id};
            for (int col = 0; col < 4; ++col)
                list->setItem(r, col, new QTableWidgetItem(cells[col]));
        }
        // The first row becomes current, so Enter in the filter followed by Enter in the list
        // takes the first hit.
        if (!rows.isEmpty())
            list->setCurrentCell(0, 0);
    };
    connect(filter, &QLineEdit::textChanged, &pick, [&] { reload(); });
    connect(clear, &QPushButton::clicked, &pick, [&] { filter->clear(); });
    // The row is checked against the list because the table may report -1, or a row beyond a list
    // that has just become shorter.
    connect(list, &QTableWidget::currentCellChanged, &pick,
            [&](int r) { full->setText(r >= 0 && r < rows.size() ? rows[r].desc : QString()); });
    connect(list, &QTableWidget::cellDoubleClicked, &pick, [&] { pick.accept(); });
    connect(choose, &QPushButton::clicked, &pick, &QDialog::accept);
    connect(back, &QPushButton::clicked, &pick, &QDialog::reject);
    auto* keys = new TaxPickKeys(filter, list, &pick);
    filter->installEventFilter(keys);
    list->installEventFilter(keys);
    reload();
    filter->setFocus();
    // The window can be accepted with an empty list, when there is no current row, so the row is
    // tested as well as the result.
    if (pick.exec() != QDialog::Accepted || list->currentRow() < 0 ||
        list->currentRow() >= rows.size())
        return;
    // The pick is applied to a copy of the entry, and the five tax values alone are written back.
    // The other boxes of the window are not touched.
    entry::KalaEntry e = Entry();
    entry::ApplyTaxPick(rows[list->currentRow()], e);
    Cx_TaxCode->setText(e.taxCode);
    Cx_TaxName->setText(e.taxName);
    Ch_KalaHasTax->setChecked(e.hasTax);
    Ed_TaxRate->setText(e.taxRate.toString());
    Ed_DutyRate->setText(e.dutyRate.toString());
    Pages->setCurrentIndex(5);
    ShowInfoMessage(EntryTexts::TaxAssigned);
}

// Takes a picture file if its size, its format and its dimensions all pass. Each refusal shows a
// message and also removes the picture held so far, so after false the item has none.
bool TFKala_NE::TakePicture(const QString& path)
{
    // A missing file gives -1, passes the size test and is left to ReadPictureFile to refuse. The
    // size is tested first so that a very large file is not read.
    const qint64 size = QFileInfo::exists(path) ? QFileInfo(path).size() : -1;
    if (size > master::kMaxPictureFileBytes) {
        ShowInfoMessage(master::PictureTexts::TooLarge);
        DeletePictureClick();
        return false;
    }
    master::GoodsPicture p;
    if (master::ReadPictureFile(path, p) != master::PictureFile::Ok) {
        ShowInfoMessage(master::PictureTexts::CannotSave);
        DeletePictureClick();
        return false;
    }
    // The reader usually takes the dimensions from the file's header without decoding the image.
    // An unknown size is -1 by -1 and does not exceed the limits.
    QImageReader reader(path);
    const QSize s = reader.size();
    if (s.height() > entry::WebPictureLimit(app::Opt.ws_KalaHeight) ||
        s.width() > entry::WebPictureLimit(app::Opt.ws_KalaWidth)) {
        ShowInfoMessage(EntryTexts::PictureSize);
        DeletePictureClick();
        return false;
    }
    m_picture = p;
    QPixmap px;
    if (px.loadFromData(p.bytes))
        Image1->setPixmap(px.scaled(Image1->size(), Qt::KeepAspectRatio));
    return true;
}

// Takes bytes that are already at hand and applies none of the limits TakePicture checks for a
// file.
void TFKala_NE::SetPicture(const master::GoodsPicture& p)
{
    m_picture = p;
    QPixmap pix;
    if (!p.isNull() && pix.loadFromData(p.bytes))
        Image1->setPixmap(pix.scaled(Image1->size(), Qt::KeepAspectRatio));
}

// An empty path means that the user chose no file, and the present picture stays.
void TFKala_NE::SelectPictureClick()
{
    const QString path = PickPictureFile(this);
    if (!path.isEmpty())
        TakePicture(path);
}

// Clears the bytes as well as the preview, because Entry passes on the bytes and not what the
// label shows.
void TFKala_NE::DeletePictureClick()
{
    m_picture = {};
    Image1->clear();
}

// Leads the user to the box a failed check or a refused save names. None leaves the focus where it
// is.
void TFKala_NE::focusField(EntryField f)
{
    QWidget* w = nullptr;
    switch (f) {
    case EntryField::Group:
        w = LookupGroup;
        break;
    case EntryField::Section:
        w = LookupItem;
        break;
    case EntryField::Code:
        w = cxKalaCode;
        break;
    case EntryField::Maker:
        w = LookupSazandeh;
        break;
    case EntryField::Name:
        w = cxKalaName;
        break;
    case EntryField::Unit1:
        w = LookupUnit1;
        break;
    case EntryField::Unit2:
        w = LookupUnit2;
        break;
    case EntryField::PerPack:
        w = cxCurrencyEdit1;
        break;
    case EntryField::CtrMojodi:
        w = CtrlMojodi;
        break;
    case EntryField::Warehouses:
        w = Warehouses;
        break;
    case EntryField::PriceKh:
        w = K_PriceKh;
        break;
    case EntryField::PriceFo:
        w = K_PriceFo;
        break;
    case EntryField::PriceRetail:
        w = K_PriceRetail;
        break;
    case EntryField::PriceFo2:
        w = K_PriceFo2;
        break;
    case EntryField::PriceFo3:
        w = K_PriceFo3;
        break;
    case EntryField::PriceFo4:
        w = K_PriceFo4;
        break;
    case EntryField::PriceFo5:
        w = K_PriceFo5;
        break;
    case EntryField::Barcode:
        w = cxBarCode;
        break;
    case EntryField::UserCode:
        w = CxKalaCodeUser;
        break;
    case EntryField::TechCode:
        w = CxKalaCodeFani;
        break;
    case EntryField::TaxRate:
        w = Ed_TaxRate;
        break;
    case EntryField::Supplier:
        w = LookUp_BExh;
        break;
    case EntryField::Share:
        w = Cx_BoothKalaPrice;
        break;
    case EntryField::Weight:
        w = Cx_KWeight;
        break;
    case EntryField::Note:
        w = Cx_Note;
        break;
    case EntryField::PrintName:
        w = cxKalaDesc;
        break;
    case EntryField::LatinName:
        w = CxKalaName2;
        break;
    case EntryField::DutyRate:
        w = Ed_DutyRate;
        break;
    case EntryField::None:
        break;
    }
    if (!w)
        return;
    // The page is found by asking which one contains the box, so a box may move to another page
    // without a change here. Boxes outside the pages leave the current page alone.
    for (int i = 0; i < Pages->count(); ++i)
        if (Pages->widget(i)->isAncestorOf(w))
            Pages->setCurrentIndex(i);
    w->setFocus();
    // A combo box opens its list at once, but only in a window on screen.
    if (auto* b = qobject_cast<QComboBox*>(w); b && isVisible())
        b->showPopup();
}

// Takes one snapshot of the boxes and uses it for the check and the creation alike. The check may
// ask the user through the given callback, which answers true for yes only. If it fails, its
// corrections and message are carried out and the window stays open.
void TFKala_NE::ConfirmClick()
{
    const entry::KalaEntry e = Entry();
    entry::EntrySettings s;
    s.babActive = app::Opt.BAB_IsActive;
    s.babKCodeLen = app::Opt.BAB_KCodeLen;
    s.nextYearExists = app::ActiveYearFlags.testFlag(app::Create_Next_Year);
    const entry::EntryCheck check = entry::CheckKalaEntry(
        m_conn, e, s, [](const QString& q) { return ShowQuestionMessage(q, mtWarning) == mrYes; });
    if (!check.ok()) {
        qCInfo(lcGoodsEntry).noquote() << "goods check" << check.check;
        // A failed check may bring a correction: stock control is ticked or the consumer price set
        // to 0. The user sees the change and confirms again.
        if (check.setCtrMojodi)
            CtrlMojodi->setChecked(true);
        if (check.clearConsumer)
            K_PriceFo2->setText(QStringLiteral("0"));
        if (!check.message.isEmpty())
            ShowInfoMessage(check.message);
        focusField(check.field);
        return;
    }
    // Outside continuous mode nothing is written here. The window closes with mrOk, and its boxes
    // still hold the values for Entry.
    if (!CreateKalaContinuous) {
        done(mrOk);
        return;
    }
    // The goods item and its supplier agreement row are written whole or not at all; the
    // activity is logged by the creation.
    const list::CreateAnswer created =
        list::CreateKala(m_conn, e, entry::KalaGrant::Nobody, app::ActiveUserCode, objectName());
    const entry::SaveAnswer& a = created.save;
    if (a.done)
        qCInfo(lcGoodsEntry).noquote() << "goods created" << e.code << e.barcode;
    else
        qCInfo(lcGoodsEntry).noquote() << "goods refused" << a.code;
    // Messages are shown whether or not the creation succeeded.
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    if (!created.agreementMessage.isEmpty())
        ShowInfoMessage(created.agreementMessage);
    // After a refusal the boxes keep their contents, so the user can correct the one that gets the
    // focus and confirm again.
    if (!a.done) {
        focusField(a.focus);
        return;
    }
    // The creation above was told to grant nobody; who may see the item is settled only now that
    // it exists. GrantFor decides from the option and may put the question to the user.
    if (BusinessKind > 1 && app::Opt.VisUserIsActive) {
        const entry::KalaGrant g = entry::GrantFor(app::Opt.VKalaDef, app::ActiveUserCode, [] {
            return ShowQuestionMessage(EntryTexts::AskOthers, mtConfirmation) == mrYes;
        });
        // An empty user code stands for everyone; otherwise the item is added for the active user
        // alone.
        if (g != entry::KalaGrant::Nobody)
            entry::AddKalaToUserLists(
                m_conn, e.code, g == entry::KalaGrant::Everyone ? QString() : app::ActiveUserCode);
    }
    PrepareNext();
}

// Clears what belongs to a single item and keeps the rest, among it the group, section, maker and
// units, so a series of similar goods is entered quickly. The old name stays too, but selected, so
// typing replaces it.
void TFKala_NE::PrepareNext()
{
    cxKalaCode->clear();
    setMask(EntryTexts::DefaultMask);
    for (QLineEdit* b : {cxBarCode, CxKalaCodeUser, cxKalaDesc, CxKalaCodeFani})
        b->clear();
    Cx_Note->clear();
    cxCurrencyEdit1->clear();
    for (tavrik::ui::NumberEdit* p : {K_PriceKh, K_PriceFo, K_PriceRetail})
        p->setText(QStringLiteral("0"));
    m_printState = 0;
    Pages->setCurrentIndex(0);
    cxKalaName->setFocus();
    cxKalaName->selectAll();
    // This comes last, because it brings its own pattern, and because a full section clears the
    // entry and moves the focus to the group.
    ProposeKalaCode();
}

// Starts the entry again from the group, as needed when a section has no free codes.
void TFKala_NE::ClearEntry()
{
    cxKalaCode->clear();
    setMask(EntryTexts::DefaultMask);
    for (QLineEdit* b : {cxBarCode, cxKalaName, cxKalaDesc})
        b->clear();
    LookupUnit1->setCurrentIndex(-1);
    LookupUnit2->setCurrentIndex(-1);
    LookupItem->setCurrentIndex(-1);
    // Dropping the group sends its signal, which also empties the section list and the item code.
    LookupGroup->setCurrentIndex(-1);
    cxCurrencyEdit1->clear();
    // Ticking this may propose a technical code, but only for an item with a name. The name has
    // been cleared above, so none is made.
    PointFlag->setChecked(true);
    // Unticking the designs flag releases the lock on stock control without ticking it again, so
    // all four end unticked.
    for (QCheckBox* b : {CtrlMojodi, ExpFlag, SerialFlag, ModelFlag})
        b->setChecked(false);
    for (QWidget* w : std::initializer_list<QWidget*>{LookupItem, cxKalaCode, cxBarCode})
        w->setEnabled(true);
    LookupGroup->setFocus();
}

// Tells whether names, codes or prices were entered; blanks and zero amounts do not count. The
// item code is left out, because the window proposes one by itself, and a change to it is seen
// through entryState.
bool TFKala_NE::hasEntry() const
{
    for (const QLineEdit* b :
         {cxKalaName, cxBarCode, CxKalaCodeUser, CxKalaCodeFani, cxKalaDesc, CxKalaName2})
        if (!b->text().trimmed().isEmpty())
            return true;
    for (const tavrik::ui::NumberEdit* p : {K_PriceKh, K_PriceFo, K_PriceRetail, K_PriceFo2})
        if (!moneyOf(p).isZero())
            return true;
    return false;
}

// Writes the state of the boxes into one string, so that two moments can be compared. The children
// are found by type, so a new text, combo or check box takes part by itself; the warehouse ticks
// and the note are not covered by those types and are added by hand.
QString TFKala_NE::entryState() const
{
    QStringList s;
    for (const QLineEdit* e : findChildren<QLineEdit*>())
        s << e->text();
    for (const QComboBox* b : findChildren<QComboBox*>())
        s << QString::number(b->currentIndex());
    for (const QAbstractButton* b : findChildren<QAbstractButton*>())
        if (b->isCheckable())
            s << QString::number(int(b->isChecked()));
    for (int r = 0; r < Warehouses->rowCount(); ++r)
        if (const QTableWidgetItem* mark = Warehouses->item(r, 0))
            s << QString::number(int(mark->checkState()));
    s << Cx_Note->toPlainText();
    // The separator is a control character that is not normally typed. Without it, the texts ab
    // and c would look the same as a and bc.
    return s.join(QChar(0x1F));
}

void TFKala_NE::reject()
{
    // Esc asks when something was typed or changed since the window opened (a code typed over
    // the proposal too); the cancel button never asks.
    if (MayDropEntry(hasEntry() || entryState() != m_shownState))
        done(mrAbort);
}

void TFKala_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window that is hidden and shown again keeps its focus and its first snapshot.
    if (m_activated)
        return;
    m_activated = true;
    // The zero timer lets the showing finish first, so the boxes are on screen when one gets the
    // focus. The snapshot comes after focusFirstEmpty, since that may propose a code, which must
    // not count as the user's change.
    QTimer::singleShot(0, this, [this] {
        focusFirstEmpty();
        // What the window opened with, proposals included: Esc asks once that has changed.
        m_shownState = entryState();
    });
}

// Goes to the first thing still to be decided: the group, then the first property, then the name.
// A locked group is passed by.
void TFKala_NE::focusFirstEmpty()
{
    if (LookupGroup->isEnabled() && comboCode(LookupGroup).isEmpty()) {
        LookupGroup->setFocus();
        if (LookupGroup->count() > 0)
            LookupGroup->setCurrentIndex(-1);
        return;
    }
    // A code that is already there, such as that of an existing item, is not replaced by a
    // proposal.
    if (cxKalaCode->text().isEmpty())
        ProposeKalaCode();
    if (QWidget* prop = firstProperty(); prop && CoProp[0]->currentIndex() < 0) {
        prop->setFocus();
        return;
    }
    cxKalaName->setFocus();
}

// Null when the first property box cannot be visited. isHidden is used because it depends on the
// box's own setting and not on whether the window is on screen yet.
QWidget* TFKala_NE::firstProperty() const
{
    return !Panel_Prop->isHidden() && !CoProp[0]->isHidden() && CoProp[0]->isEnabled() ? CoProp[0]
                                                                                       : nullptr;
}

// Decides where Enter leads from a box. It is one chain of cases, so a box without a case keeps
// the focus although the event filter has consumed the key. Some stops do more than move: the
// section proposes a code, and the weight and the sale period confirm the window.
void TFKala_NE::moveOn(QWidget* from)
{
    auto go = [this](QWidget* w, int page = -1) {
        // The page is switched before the focus is set, so the box is already visible when it
        // receives it.
        if (page >= 0)
            Pages->setCurrentIndex(page);
        w->setFocus();
        if (auto* le = qobject_cast<QLineEdit*>(w))
            le->selectAll();
    };
    if (from == LookupGroup) {
        // The first section is preselected as an offer; the code is proposed when Enter is pressed
        // there.
        LookupItem->setFocus();
        if (LookupItem->count() > 0)
            LookupItem->setCurrentIndex(0);
    } else if (from == LookupItem) {
        ProposeKalaCode();
        go(LookupSazandeh->count() > 0 ? static_cast<QWidget*>(LookupSazandeh)
           : firstProperty()           ? firstProperty()
                                       : static_cast<QWidget*>(cxKalaName));
    } else if (from == cxKalaCode) {
        go(LookupSazandeh->isVisible() ? static_cast<QWidget*>(LookupSazandeh) : cxKalaName);
    } else if (from == LookupSazandeh) {
        // An empty first property is visited before the name. If it is filled, the focus goes to
        // the name, or straight to the user code when there is already a name.
        QWidget* prop = firstProperty();
        if (prop && CoProp[0]->currentIndex() < 0)
            go(prop);
        else
            go(cxKalaName->text().isEmpty() ? cxKalaName : CxKalaCodeUser);
    } else if (const int n = propertyIndex(from); n >= 0) {
        std::array<bool, 5> filled{};
        for (int i = 0; i < 5; ++i)
            filled[size_t(i)] = CoProp[i]->currentIndex() >= 0;
        // The answer is coded: 0 to 4 is a property box, 5 the thickness on the fourth page, and
        // anything higher means that the properties are done and the name follows.
        const int next =
            master::NextPropertyStop(master::PropertyPanelFor(BusinessKind), n, filled);
        if (next < 5)
            go(CoProp[next]);
        else if (next == 5)
            go(CxThickness, 3);
        else
            go(cxKalaName);
    } else if (from == CxHasDimension) {
        go(cxKalaName);
    } else if (from == cxKalaName) {
        // A blank name does not let Enter pass, so the focus stays until something is typed.
        if (!cxKalaName->text().trimmed().isEmpty())
            go(LookupUnit1);
    } else if (from == LookupUnit1) {
        go(LookupUnit2->isEnabled() ? static_cast<QWidget*>(LookupUnit2) : CxKalaCodeUser);
    } else if (from == LookupUnit2) {
        go(cxCurrencyEdit1);
    } else if (from == cxCurrencyEdit1 || from == cxBarCode || from == cxKalaDesc) {
        go(CxKalaCodeUser);
    } else if (from == CxKalaCodeUser) {
        go(K_PriceKh, 0);
    } else if (from == CxKalaName2) {
        go(cxBarCode);
    } else if (from == CxKalaCodeFani) {
        go(Cx_Note);
    } else if (from == Cx_Note) {
        go(Cx_KWeight->isVisible() ? static_cast<QWidget*>(Cx_KWeight) : Btn_Ok);
    } else if (from == K_PriceKh) {
        go(K_PriceFo);
    } else if (from == K_PriceFo) {
        go(K_PriceRetail);
    } else if (from == K_PriceRetail) {
        go(K_PriceFo2);
    } else if (from == K_PriceFo2 || from == Ed_DutyRate || from == K_PriceFo5) {
        go(Btn_Ok);
    } else if (from == Ed_TaxRate) {
        go(Ed_DutyRate);
    } else if (from == K_PriceFo3) {
        go(K_PriceFo4);
    } else if (from == K_PriceFo4) {
        go(K_PriceFo5);
    } else if (from == Cx_SalePeriod) {
        // The sale period is an end point too: Enter there runs the same confirmation as the OK
        // button.
        ConfirmClick();
    } else if (from == CxThickness) {
        go(CxHasDimension);
    } else if (from == Cx_KWeight) {
        // Leaving the weight checks it and runs the confirm action.
        if (qtyOf(Cx_KWeight) < Quantity()) {
            ShowInfoMessage(EntryTexts::NegWeight);
            return;
        }
        ConfirmClick();
    } else if (from == Warehouses) {
        go(Btn_Ok);
    } else if (from == RbInternal || from == RbExternal) {
        // From here on the chain follows the supply page from source to share. Wherever the next
        // box is closed or has nothing to offer, Enter goes to the OK button instead.
        go(LookUp_BExh->isEnabled() ? static_cast<QWidget*>(LookUp_BExh) : Btn_Ok);
    } else if (from == LookUp_BExh) {
        go(RzCheckBox1->isEnabled() ? static_cast<QWidget*>(RzCheckBox1) : Btn_Ok);
    } else if (from == RzCheckBox1) {
        go(extlBoothAgree->count() > 0 ? static_cast<QWidget*>(extlBoothAgree) : Btn_Ok);
    } else if (from == extlBoothAgree) {
        go(Cx_BoothKalaValueKind->isEnabled() ? static_cast<QWidget*>(Cx_BoothKalaValueKind)
                                              : Btn_Ok);
    } else if (from == Cx_BoothKalaValueKind) {
        go(Cx_BoothKalaPrice);
    } else if (from == Cx_BoothKalaPrice) {
        go(Btn_Ok);
    }
}

// Sees the keys of the boxes before they do. True means the key is used up; QDialog would
// otherwise take Enter as a press of a default button. Enter together with Ctrl is not treated
// here.
bool TFKala_NE::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        auto* w = qobject_cast<QWidget*>(o);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        if (isEnter(k) && !ctrl && w) {
            if (o == Cx_Note && (k->modifiers() & Qt::ShiftModifier))
                return false; // a line break in the note
            // Enter presses the button Tab reached; none of them is the window's default.
            if (auto* b = qobject_cast<QPushButton*>(w)) {
                b->click();
                return true;
            }
            moveOn(w);
            return true;
        }
        // Down walks through the first three prices like Enter. The other boxes keep their own use
        // of the key.
        if (k->key() == Qt::Key_Down && (o == K_PriceKh || o == K_PriceFo || o == K_PriceRetail)) {
            moveOn(w);
            return true;
        }
        // Up from the name goes back to the maker, but not when the maker is locked.
        if (k->key() == Qt::Key_Up && o == cxKalaName && LookupSazandeh->isEnabled()) {
            LookupSazandeh->setFocus();
            return true;
        }
        // F2 does what belongs to the focused box: it creates a list entry, suggests a name, makes
        // a barcode or opens the tax pick. In any other box, and in the name at edition level 0,
        // the key is passed on.
        if (k->key() == Qt::Key_F2) {
            if (o == LookupGroup)
                NewGroupClick();
            else if (o == LookupItem)
                NewSectionClick();
            else if (propertyIndex(o) >= 0)
                PropertyClick(propertyIndex(o));
            else if (o == LookupSazandeh)
                NewMakerClick();
            else if (o == LookupUnit1)
                NewUnitClick();
            else if (o == cxKalaName && EditionLevel != 0)
                SuggestName();
            else if (o == cxBarCode || o == CxKalaCodeUser)
                GenerateBarcode();
            else if (o == Btn_TaxPick)
                TaxPickClick();
            else
                return QDialog::eventFilter(o, e);
            return true;
        }
        // Space switches the tick of the current row whichever column is current. The key is
        // consumed so that the table does not switch the same tick a second time.
        if (k->key() == Qt::Key_Space && o == Warehouses) {
            const int r = Warehouses->currentRow();
            if (r >= 0) {
                QTableWidgetItem* mark = Warehouses->item(r, 0);
                mark->setCheckState(mark->checkState() == Qt::Checked ? Qt::Unchecked
                                                                      : Qt::Checked);
            }
            return true;
        }
    }
    // In a full 15-character code the last eight places are selected, so typing replaces the
    // running number and keeps the rest: in 01-002-00000003 that is 00000003. The timer waits
    // until the box has finished its own focus handling, which could otherwise change the
    // selection.
    if (e->type() == QEvent::FocusIn && o == cxKalaCode && cxKalaCode->text().size() == 15)
        QTimer::singleShot(0, cxKalaCode, [this] { cxKalaCode->setSelection(7, 8); });
    return QDialog::eventFilter(o, e);
}

// Gets the keys that the focused box did not use. Ctrl with 1 to 5 opens the page one index lower
// and goes to its first box; for 3 and 5 the page must be visible, and otherwise the key is used
// up without effect.
void TFKala_NE::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_S) {
        ConfirmClick();
        return;
    }
    if (ctrl) {
        switch (e->key()) {
        case Qt::Key_1:
            Pages->setCurrentIndex(0);
            K_PriceKh->setFocus();
            return;
        case Qt::Key_2:
            Pages->setCurrentIndex(1);
            PointFlag->setFocus();
            return;
        case Qt::Key_3:
            if (Pages->isTabVisible(2)) {
                Pages->setCurrentIndex(2);
                (RbExternal->isChecked() ? RbExternal : RbInternal)->setFocus();
            }
            return;
        case Qt::Key_4:
            Pages->setCurrentIndex(3);
            CxKalaName2->setFocus();
            return;
        case Qt::Key_5:
            if (Pages->isTabVisible(4)) {
                Pages->setCurrentIndex(4);
                K_PriceFo3->setFocus();
            }
            return;
        default:
            break;
        }
    }
    QDialog::keyPressEvent(e);
}

} // namespace tavrik::goods::ui
