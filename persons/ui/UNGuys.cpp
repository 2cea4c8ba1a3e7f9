/*
 * Lets the user enter or change one person in a dialog. The constructor builds the widgets, fills
 * the lists and starts in creation mode; for a change, SetMode(false) must come before LoadGuy,
 * because SetMode empties the kept passwords and re-enables the activity buttons that LoadGuy may
 * lock. The visible page of Not_Serch is the mode flag that creating() reads throughout. On
 * confirmation Fields() gathers the widgets into one record, CheckGuyFields tests it, and the
 * dialog either closes with Accepted or, in continuous creation, saves and clears itself for the
 * next person. The recommender picker is a panel inside the same dialog.
 */
#include "persons/ui/UNGuys.h"

#include "database/procedures/save_fields.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/UDM0.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "persons/EconomicCode.h"
#include "persons/GuyList.h"
#include "persons/ui/GuyPrint.h"
#include "persons/ui/UFindRegion.h"
#include "persons/ui/UPGS_Code.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

namespace tavrik::persons::ui {

using db::Query;

namespace {
// The threshold is warnings, so the qCInfo lines below stay silent until a logging rule turns this
// category on.
Q_LOGGING_CATEGORY(lcEditor, "tavrik.persons.editor", QtWarningMsg)

QLineEdit* box(QWidget* parent, const char* name, int maxLength, bool ltr = false,
               const char* allowed = nullptr)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A length of 0 leaves Qt's default limit in place. The limit also cuts text set by code, so a
    // loaded value longer than the box is shortened.
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (ltr)
        e->setLayoutDirection(Qt::LeftToRight);
    // The validator restrains typing only: setText puts a value in even when it does not match.
    // The box is the validator's parent and deletes it.
    if (allowed)
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(allowed)), e));
    return e;
}

// Latin, Persian and Arabic-Indic digits and the hyphen. QRegularExpressionValidator matches the
// pattern against the whole text, and the star lets the box be empty.
const char* const kDigits = "[0-9۰-۹٠-٩-]*";
// Slash and colon are not in the set, so a web address is typed without its scheme. The club set
// below has # and % but no hyphen.
const char* const kWeb = "[A-Za-z0-9*.@_-]*";
const char* const kClub = "[A-Za-z0-9#%*.@_]*";

// Gives no value when nothing is selected, when the row carries no data, or when its text is
// blank. The blank first row of the customer group list therefore means "no group" and not group
// 0.
std::optional<int> comboValue(const QComboBox* c)
{
    if (c->currentIndex() < 0 || !c->currentData().isValid() || c->currentText().isEmpty())
        return std::nullopt;
    return c->currentData().toInt();
}

// findData returns -1 for a value that has no row, so such a value shows as no selection and
// comboValue then reads it as absent.
void setComboValue(QComboBox* c, const std::optional<int>& v)
{
    c->setCurrentIndex(v ? c->findData(*v) : -1);
}

} // namespace

TFGuys_NE::TFGuys_NE(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FGuys_NE"));
    setWindowTitle(QStringLiteral("تعريف شخص يا شرکت جديد"));
    setLayoutDirection(Qt::RightToLeft);
    setMinimumSize(800, 500);
    // build() must come first: loadLists fills the widgets it creates, and SetMode switches its
    // pages and radio buttons.
    build();
    loadLists();
    // The opening balance belongs to the company's first fiscal year.
    cxCheckBox2->setEnabled(app::FDM0 ? app::FDM0->ThisYearIsFirst : true);
    SetMode(true);
}

// Creates the widgets, then connects them, then sets the starting values. The signal handlers use
// widgets from several groups, so the connections wait until the groups they touch exist.
void TFGuys_NE::build()
{
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    v->addLayout(top);

    auto* person = new QGroupBox(this);
    auto* pf = new QFormLayout(person);
    Not_Serch = new QStackedWidget(person);
    Not_Serch->setObjectName(QStringLiteral("Not_Serch"));
    auto* createPage = new QWidget(Not_Serch);
    createPage->setObjectName(QStringLiteral("CREATE"));
    auto* cp = new QVBoxLayout(createPage);
    auto* codeRow = new QHBoxLayout();
    codeRow->addWidget(new QLabel(QStringLiteral("کد  :"), createPage));
    // Five characters and plain Latin digits give codes up to 99999. Persian digits, which the
    // phone boxes take, are refused here.
    EdGCode = box(createPage, "EdGCode", 5, true, "[0-9]*");
    codeRow->addWidget(EdGCode);
    codeRow->addWidget(new QLabel(QStringLiteral("حداکثر کد تا 99999"), createPage));
    cp->addLayout(codeRow);
    // Both header buttons refuse focus, so a click leaves the cursor where it was, and
    // ArrangeTabOrder passes over them.
    auto* f5 = new QPushButton(QStringLiteral("F5 = اطلاعات شخص جديد"), createPage);
    f5->setObjectName(QStringLiteral("HeaderF5"));
    f5->setFlat(true);
    f5->setFocusPolicy(Qt::NoFocus);
    auto* f6 = new QPushButton(QStringLiteral("F6 =  اطلاعات از پرسنل يا سهامدار"), createPage);
    f6->setObjectName(QStringLiteral("HeaderF6"));
    f6->setFlat(true);
    f6->setFocusPolicy(Qt::NoFocus);
    auto* hdr = new QHBoxLayout();
    hdr->addWidget(f5);
    hdr->addWidget(f6);
    cp->addLayout(hdr);
    auto* modPage = new QWidget(Not_Serch);
    modPage->setObjectName(QStringLiteral("MOD"));
    auto* mp = new QHBoxLayout(modPage);
    mp->addWidget(new QLabel(QStringLiteral("کد شخص:"), modPage));
    T_CODE = box(modPage, "T_CODE", 5, true);
    T_CODE->setReadOnly(true);
    mp->addWidget(T_CODE);
    // The order of these two calls sets the page indexes: 0 is creation and 1 is change. SetMode
    // and creating() rely on it.
    Not_Serch->addWidget(createPage);
    Not_Serch->addWidget(modPage);
    // A stacked widget takes its smallest page's height; the creation page must show whole.
    Not_Serch->setMinimumHeight(createPage->sizeHint().height());
    EdGCode->setMinimumWidth(90);
    pf->addRow(Not_Serch);
    EdGName = box(person, "EdGName", 62);
    pf->addRow(QStringLiteral("نام :"), EdGName);
    RzTabbedListBox1 = new QListWidget(person);
    RzTabbedListBox1->setObjectName(QStringLiteral("RzTabbedListBox1"));
    // The row number is the stored nature: Fields() saves currentRow() as kind and LoadGuy selects
    // the row by it. Reordering the texts would change the meaning of saved persons. Row 0, the
    // buyer, is also the row that opens the wholesale and retail choice.
    RzTabbedListBox1->addItems({QStringLiteral("خريــــدار / بدهكـــار"),
                                QStringLiteral("فروشنده / بستانكار"),
                                QStringLiteral("همكــــار / هـــــردو")});
    const int rowHeight = RzTabbedListBox1->fontMetrics().height() + 6;
    // Room for three rows and the frame: with a font height of 16 a row takes 22 and the list 3 *
    // 22 + 6 = 72 pixels.
    RzTabbedListBox1->setFixedHeight(3 * rowHeight + 6);
    pf->addRow(QStringLiteral("ماهيت :"), RzTabbedListBox1);
    auto* kindRow = new QHBoxLayout();
    KindWholesale = new QRadioButton(QStringLiteral("خریدار عمده"), person);
    KindWholesale->setObjectName(QStringLiteral("Rz_KindGUy_M"));
    KindRetail = new QRadioButton(QStringLiteral("خریدار خرده"), person);
    KindRetail->setObjectName(QStringLiteral("Rz_KindGUy_S"));
    KindWholesale->setChecked(true);
    kindRow->addWidget(KindWholesale);
    kindRow->addWidget(KindRetail);
    pf->addRow(kindRow);
    top->addWidget(person, 1);

    auto* balance = new QGroupBox(this);
    auto* bf = new QFormLayout(balance);
    cxCheckBox2 =
        new QCheckBox(QStringLiteral("آيا شخص يا شرکت از قبل مانده حساب دارد ؟"), balance);
    cxCheckBox2->setObjectName(QStringLiteral("cxCheckBox2"));
    bf->addRow(cxCheckBox2);
    EdMandeh = tavrik::ui::MakeMoneyBox(balance, "EdMandeh");
    bf->addRow(QStringLiteral("مبلغ مانده :"), EdMandeh);
    RzListBox1 = new QListWidget(balance);
    RzListBox1->setObjectName(QStringLiteral("RzListBox1"));
    // As with the nature list, the row number is the saved value: 0 for debtor, 1 for creditor,
    // and -1 while no side is chosen.
    RzListBox1->addItems(
        {QStringLiteral("بدهكـــــــــــــار"), QStringLiteral("بستانكــــــــــار")});
    RzListBox1->setFixedHeight(2 * (RzListBox1->fontMetrics().height() + 6) + 6);
    bf->addRow(QStringLiteral("نوع مانده :"), RzListBox1);
    EdEtebar = tavrik::ui::MakeMoneyBox(balance, "EdEtebar");
    bf->addRow(QStringLiteral("حداکثر اعتبار شخص در هنگام بدهکار شدن :"), EdEtebar);
    // Radio buttons exclude each other within one parent. This pair has its own box and the buyer
    // pair sits in the person box, so neither pair disturbs the other.
    auto* active = new QGroupBox(QStringLiteral(" وضعيت فعال بودن شخص "), balance);
    active->setObjectName(QStringLiteral("GuyIsActiveGroup"));
    auto* ah = new QHBoxLayout(active);
    ActiveNo = new QRadioButton(QStringLiteral("راکد"), active);
    ActiveYes = new QRadioButton(QStringLiteral("فعال"), active);
    ActiveYes->setChecked(true);
    ah->addWidget(ActiveNo);
    ah->addWidget(ActiveYes);
    active->setMinimumHeight(active->sizeHint().height());
    bf->addRow(active);
    top->addWidget(balance, 1);
    // The Minimum policy keeps both boxes from shrinking below their size hint. Spare height goes
    // to the tabs, which are added with a stretch of 1.
    for (QGroupBox* g : {person, balance})
        g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    // Ctrl+1: other details.
    auto* p1 = new QWidget(Tabs);
    p1->setObjectName(QStringLiteral("Tab_Personel"));
    auto* f1 = new QFormLayout(p1);
    Ed_Office_Name = box(p1, "Ed_Office_Name", 62);
    EdMobile = box(p1, "EdMobile", 15, true, kDigits);
    EdHomeTel = box(p1, "EdHomeTel", 15, true, kDigits);
    EdAddress = box(p1, "EdAddress", 150);
    EdPostalCode = box(p1, "EdPostalCode", 20, true, kDigits);
    EdFax = box(p1, "EdFax", 15, true, kDigits);
    L_Group = new QComboBox(p1);
    L_Group->setObjectName(QStringLiteral("L_Group"));
    f1->addRow(QStringLiteral("نام فروشگاه يا شرکت :"), Ed_Office_Name);
    f1->addRow(QStringLiteral("شماره همراه :"), EdMobile);
    f1->addRow(QStringLiteral("تلفن :"), EdHomeTel);
    f1->addRow(QStringLiteral("آدرس :"), EdAddress);
    f1->addRow(QStringLiteral("کد پستی :"), EdPostalCode);
    f1->addRow(QStringLiteral("فاکس :"), EdFax);
    f1->addRow(QStringLiteral("گروه مشتری :"), L_Group);
    Tabs->addTab(p1, QStringLiteral("Ctrl+1 ساير مشخصات"));
    // Ctrl+2: region and related personnel.
    auto* p2 = new QWidget(Tabs);
    p2->setObjectName(QStringLiteral("Tab_Customer"));
    auto* f2 = new QFormLayout(p2);
    auto* regionRow = new QHBoxLayout();
    // Read-only: a region comes from LoadGuy or the region finder, which set the code and the name
    // together, and BtnNoRegion clears both.
    L_Region = box(p2, "L_Region", 10, true);
    L_Region->setReadOnly(true);
    L_RegionName = box(p2, "L_RegionName", 0);
    L_RegionName->setReadOnly(true);
    BtnRegion = tavrik::ui::MakeButton(p2, "BtnRegion", QStringLiteral("انتخاب مسير"));
    BtnNoRegion = tavrik::ui::MakeButton(p2, "BtnNoRegion", QStringLiteral("حذف مسير انتخابي"));
    regionRow->addWidget(L_Region);
    regionRow->addWidget(L_RegionName, 1);
    regionRow->addWidget(BtnRegion);
    regionRow->addWidget(BtnNoRegion);
    f2->addRow(QStringLiteral("ناحيه :"), regionRow);
    auto* pRow = new QHBoxLayout();
    Co_Personel = new QComboBox(p2);
    Co_Personel->setObjectName(QStringLiteral("Co_Personel"));
    Cx_PCode = box(p2, "Cx_PCode", 20, true);
    Cx_PCode->setReadOnly(true);
    pRow->addWidget(Co_Personel, 1);
    pRow->addWidget(Cx_PCode);
    f2->addRow(QStringLiteral("پرسنل مرتبط :"), pRow);
    Tabs->addTab(p2, QStringLiteral("Ctrl+2 ناحيه بندي "));
    // Ctrl+3: guarantor.
    auto* p3 = new QWidget(Tabs);
    p3->setObjectName(QStringLiteral("Tab_Zamen"));
    auto* f3 = new QFormLayout(p3);
    GName = box(p3, "GName", 62);
    GTel = box(p3, "GTel", 15, true, kDigits);
    GMobile = box(p3, "GMobile", 15, true, kDigits);
    GAddr = box(p3, "GAddr", 62);
    GDesc = box(p3, "GDesc", 62);
    f3->addRow(QStringLiteral("نام معرف :"), GName);
    f3->addRow(QStringLiteral("تلفن :"), GTel);
    f3->addRow(QStringLiteral("همراه :"), GMobile);
    f3->addRow(QStringLiteral("آدرس :"), GAddr);
    f3->addRow(QStringLiteral("توضيحات :"), GDesc);
    Tabs->addTab(p3, QStringLiteral("Ctrl+3 معرف"));
    // Ctrl+4: the customer club.
    auto* p4 = new QWidget(Tabs);
    p4->setObjectName(QStringLiteral("Tab_Loyalty"));
    auto* v4 = new QVBoxLayout(p4);
    Ch_Loyalty = new QCheckBox(QStringLiteral("عضويت در باشگاه "), p4);
    Ch_Loyalty->setObjectName(QStringLiteral("Ch_Loyalty"));
    v4->addWidget(Ch_Loyalty);
    Panel2 = new QWidget(p4);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* f4 = new QFormLayout(Panel2);
    CX_RFIDCode = box(Panel2, "CX_RFIDCode", 50, true, kClub);
    // Passwords are shown masked; a user with the right to change persons may reveal them.
    cx_LoyaltySitePass = box(Panel2, "cx_LoyaltySitePass", 50, true, kClub);
    cx_LoyaltySitePass->setEchoMode(QLineEdit::Password);
    cx_RFIDPass = box(Panel2, "cx_RFIDPass", 50, true);
    cx_RFIDPass->setEchoMode(QLineEdit::Password);
    // Disabled on its own account, so it stays disabled when ClubTicked enables Panel2 around it.
    // The recommender's name and the score work the same way.
    cx_RFIDPass->setEnabled(false);
    Cx_SMSNumber = box(Panel2, "Cx_SMSNumber", 20, true, kDigits);
    Cx_RecommenderID = box(Panel2, "Cx_RecommenderID", 20, true);
    Cx_RecommenderID->setReadOnly(true);
    Cx_LName = box(Panel2, "Cx_LName", 0);
    Cx_LName->setEnabled(false);
    cx_LoyaltyScore = box(Panel2, "cx_LoyaltyScore", 0, true);
    cx_LoyaltyScore->setEnabled(false);
    BtnReveal = tavrik::ui::MakeButton(Panel2, "BtnReveal", QStringLiteral("نمایش رمز"));
    f4->addRow(QStringLiteral("کد عضويت :"), CX_RFIDCode);
    auto* passRow = new QHBoxLayout();
    passRow->addWidget(cx_LoyaltySitePass, 1);
    passRow->addWidget(BtnReveal);
    f4->addRow(QStringLiteral("رمز ورود به سايت :"), passRow);
    f4->addRow(QStringLiteral("پسورد کارت عضويت :"), cx_RFIDPass);
    f4->addRow(QStringLiteral("شماره ارسال پيامک :"), Cx_SMSNumber);
    BtnRecommender = tavrik::ui::MakeButton(Panel2, "BtnRecommender", QStringLiteral("+"));
    auto* recRow = new QHBoxLayout();
    recRow->addWidget(Cx_RecommenderID);
    recRow->addWidget(Cx_LName, 1);
    recRow->addWidget(BtnRecommender);
    f4->addRow(QStringLiteral("کد معرف :"), recRow);
    SpeedButton2 = tavrik::ui::MakeButton(Panel2, "SpeedButton2", QStringLiteral("چاپ "));
    SpeedButton2->setToolTip(QStringLiteral("چاپ "));
    auto* scoreRow = new QHBoxLayout();
    scoreRow->addWidget(cx_LoyaltyScore, 1);
    scoreRow->addWidget(SpeedButton2);
    f4->addRow(QStringLiteral("جمع امتيازات :"), scoreRow);
    v4->addWidget(Panel2);
    Tabs->addTab(p4, QStringLiteral("Ctrl+F4  عضويت در باشگاه مشتريان  "));
    // Ctrl+5: tax.
    auto* p5 = new QWidget(Tabs);
    p5->setObjectName(QStringLiteral("Tab_Tax"));
    auto* f5l = new QFormLayout(p5);
    Cx_Kind = new QComboBox(p5);
    Cx_Kind->setObjectName(QStringLiteral("Cx_Kind"));
    // The number is the item's data and is what gets saved, so rows may be reordered or reworded
    // as long as each keeps its number.
    const std::pair<int, const char*> kinds[] = {{1, "حقیقی"},
                                                 {2, "حقوقی"},
                                                 {3, "مشارکت مدنی"},
                                                 {4, "اتباع غیر ایرانی"},
                                                 {5, "مصرف کنند نهایی"}};
    for (const auto& k : kinds)
        Cx_Kind->addItem(QString::fromUtf8(k.second), k.first);
    // Adding the first item to an empty combo box selects it. Resetting to -1 makes the choice
    // start empty, so Fields() reports no kind until the user picks one.
    Cx_Kind->setCurrentIndex(-1);
    Cx_Type = new QComboBox(p5);
    Cx_Type->setObjectName(QStringLiteral("Cx_Type"));
    const std::pair<int, const char*> trades[] = {
        {8, "مصرف کننده نهایی"},
        {7, "اشخاصی که مشمول ثبت نام در نظام مالیاتی نیستند"},
        {6, "مشمولین حقیقی ماده 81"},
        {5, "مودی مشمول ثبت نام در نظام مالیاتی"}};
    for (const auto& t : trades)
        Cx_Type->addItem(QString::fromUtf8(t.second), t.first);
    Cx_Type->setCurrentIndex(-1);
    Cx_Ostan = new QComboBox(p5);
    Cx_Ostan->setObjectName(QStringLiteral("Cx_Ostan"));
    Cx_City = new QComboBox(p5);
    Cx_City->setObjectName(QStringLiteral("Cx_City"));
    Cx_PreCode = box(p5, "Cx_PreCode", 10, true);
    EdTaxCode = box(p5, "EdTaxCode", 15, true, kDigits);
    EdMeliCode = box(p5, "EdMeliCode", 20, true, kDigits);
    BtnInquiry = tavrik::ui::MakeButton(p5, "BtnInquiry", QStringLiteral("استعلام کد اقتصادی"));
    f5l->addRow(QStringLiteral("نوع شخص :"), Cx_Kind);
    f5l->addRow(QStringLiteral("نوع فعاليت :"), Cx_Type);
    f5l->addRow(QStringLiteral("کد ملي :"), EdMeliCode);
    auto* taxRow = new QHBoxLayout();
    taxRow->addWidget(EdTaxCode, 1);
    taxRow->addWidget(BtnInquiry);
    f5l->addRow(QStringLiteral("کد اقتصادی :"), taxRow);
    f5l->addRow(QStringLiteral("استان :"), Cx_Ostan);
    f5l->addRow(QStringLiteral("شهر :"), Cx_City);
    f5l->addRow(QStringLiteral("پيش شماره :"), Cx_PreCode);
    Tabs->addTab(p5, QStringLiteral("Ctrl+5  مشخصات مالياتي"));
    // Ctrl+6: advertising groups.
    auto* p6 = new QWidget(Tabs);
    p6->setObjectName(QStringLiteral("Tab_Group"));
    auto* v6 = new QVBoxLayout(p6);
    Grid2 = new QTableWidget(p6);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    // Column 0 holds the tick and column 2 the group's id as text. setGroupTicks and tickedGroups
    // read both by position, so the column order must not change alone.
    Grid2->setColumnCount(3);
    Grid2->setHorizontalHeaderLabels(
        {QStringLiteral("انتخاب"), QStringLiteral("نام گروه"), QStringLiteral("کد گروه")});
    Grid2->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Grid2->verticalHeader()->hide();
    Grid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v6->addWidget(Grid2);
    Tabs->addTab(p6, QStringLiteral("Ctrl+6  گروه بندی تبلیغاتی  "));
    v->addWidget(Tabs, 1);

    auto* other = new QGroupBox(this);
    auto* of = new QFormLayout(other);
    EdMemo = new QPlainTextEdit(other);
    EdMemo->setObjectName(QStringLiteral("EdMemo"));
    EdMemo->setMaximumHeight(48);
    // Tab leaves the note instead of entering a tab character, which keeps the keyboard path
    // through the dialog unbroken.
    EdMemo->setTabChangesFocus(true);
    // QPlainTextEdit has no maximum length of its own, so the limit is applied from outside, with
    // the width taken from the same field rules the database code uses.
    tavrik::ui::LimitMemo(EdMemo, db::FieldWidth(database::GuyFieldRules, "Note"));
    EdMail = box(other, "EdMail", 100, true, kWeb);
    EdWWW = box(other, "EdWWW", 100, true, kWeb);
    Ed_Print_Title = box(other, "Ed_Print_Title", 100);
    of->addRow(QStringLiteral("توضيحات :"), EdMemo);
    of->addRow(QStringLiteral("پست الکترونيک :"), EdMail);
    of->addRow(QStringLiteral("وب سايت :"), EdWWW);
    of->addRow(QStringLiteral("عنوان در چاپ :"), Ed_Print_Title);
    v->addWidget(other);

    auto* footer = new QHBoxLayout();
    BitBtn2 = tavrik::ui::MakeButton(this, "BitBtn2", QStringLiteral("  تاييد      Ctrl+S"));
    BitBtn1 = tavrik::ui::MakeButton(this, "BitBtn1", QStringLiteral("  انصراف    Esc"));
    footer->addWidget(BitBtn2);
    footer->addWidget(BitBtn1);
    footer->addStretch();
    v->addLayout(footer);

    connect(f5, &QPushButton::clicked, this, &TFGuys_NE::NewTypedGuy);
    connect(f6, &QPushButton::clicked, this, &TFGuys_NE::FillFromOtherRecord);
    connect(BitBtn2, &QPushButton::clicked, this, &TFGuys_NE::ConfirmClick);
    // Leaves through done() and not reject(), so the question about a typed name is not asked for
    // this button.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(BtnRegion, &QPushButton::clicked, this, &TFGuys_NE::ChooseRegion);
    connect(BtnNoRegion, &QPushButton::clicked, this, [this] {
        L_Region->clear();
        L_RegionName->clear();
    });
    connect(BtnInquiry, &QPushButton::clicked, this, &TFGuys_NE::EconomicCodeInquiry);
    // The right is tested at the click, not when the button is shown. Both boxes follow the state
    // of the site password box, so they switch together.
    connect(BtnReveal, &QPushButton::clicked, this, [this] {
        if (!MayEditGuy()) {
            ShowNoRightMessage();
            return;
        }
        const bool shown = cx_LoyaltySitePass->echoMode() == QLineEdit::Normal;
        cx_LoyaltySitePass->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
        cx_RFIDPass->setEchoMode(shown ? QLineEdit::Password : QLineEdit::Normal);
    });
    connect(Ch_Loyalty, &QCheckBox::toggled, this, &TFGuys_NE::ClubTicked);
    connect(BtnRecommender, &QPushButton::clicked, this, &TFGuys_NE::OpenRecommenderPicker);
    connect(SpeedButton2, &QPushButton::clicked, this, &TFGuys_NE::PrintClubCardClick);
    // Unticking wipes the amount and the side, so Fields() then gives an opening of zero and a
    // side of -1. A list keeps its selection and its current row apart, hence the two calls that
    // empty it.
    connect(cxCheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            EdMandeh->setText(QStringLiteral("0"));
            RzListBox1->clearSelection();
            RzListBox1->setCurrentRow(-1);
        }
        EdMandeh->setEnabled(on);
        RzListBox1->setEnabled(on);
    });
    // Wholesale or retail has meaning for a buyer alone. Another nature, or none, falls back to
    // wholesale, so Fields() reports retailBuyer as false. Code that sets both must set the nature
    // first.
    connect(RzTabbedListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        const bool buyer = row == 0;
        KindWholesale->setEnabled(buyer);
        KindRetail->setEnabled(buyer);
        if (!buyer)
            KindWholesale->setChecked(true);
    });
    connect(Co_Personel, &QComboBox::currentIndexChanged, this,
            [this](int) { Cx_PCode->setText(Co_Personel->currentData().toString()); });
    // Choosing a province replaces the city list and drops the chosen city, so code that sets both
    // must set the province first.
    connect(Cx_Ostan, &QComboBox::currentIndexChanged, this, [this](int) { reloadCities(); });
    // These kinds of widget pass their keys through eventFilter, where Enter moves on. The note,
    // the buttons and the group grid are left out, so Enter keeps its usual effect there. The
    // picker does not exist yet and installs its own filters.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QListWidget*>(w) ||
            qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w))
            w->installEventFilter(this);
    // The opening box starts unticked and toggled fires on a change only, so the matching disabled
    // state has to be set by hand.
    EdMandeh->setEnabled(false);
    RzListBox1->setEnabled(false);
    EdMandeh->setText(QStringLiteral("0"));
    EdEtebar->setText(QStringLiteral("0"));
    buildRecommenderPicker();
}

// Builds the hidden panel without its data: the model is made on the first opening, so the search
// handlers must cope with a null m_pickModel.
void TFGuys_NE::buildRecommenderPicker()
{
    // Drawn over the whole dialog, outside its layout; centred whenever the dialog resizes.
    PGuys = new QFrame(this);
    PGuys->setObjectName(QStringLiteral("PGuys"));
    PGuys->setFrameShape(QFrame::StyledPanel);
    PGuys->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(PGuys);
    auto* title = new QLabel(QStringLiteral("انتخاب شخص"), PGuys);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    v->addWidget(title);
    auto* search = new QHBoxLayout();
    search->addWidget(new QLabel(QStringLiteral(" نام شرکت (F6) :"), PGuys));
    EdPGName = new QLineEdit(PGuys);
    EdPGName->setObjectName(QStringLiteral("EdPGName"));
    search->addWidget(EdPGName, 2);
    search->addWidget(new QLabel(QStringLiteral("کد شرکت : "), PGuys));
    EdPGCode = new QLineEdit(PGuys);
    EdPGCode->setObjectName(QStringLiteral("EdPGCode"));
    EdPGCode->setLayoutDirection(Qt::LeftToRight);
    search->addWidget(EdPGCode, 1);
    v->addLayout(search);
    PGrid = new tavrik::ui::GridView(PGuys);
    PGrid->setObjectName(QStringLiteral("PGrid"));
    v->addWidget(PGrid, 1);
    auto* buttons = new QHBoxLayout();
    BtnPSelect = tavrik::ui::MakeButton(PGuys, "BtnPSelect", QStringLiteral("انتخاب"));
    BtnPBack = tavrik::ui::MakeButton(PGuys, "BtnPBack", QStringLiteral("بازگشت"));
    buttons->addWidget(BtnPSelect);
    buttons->addWidget(BtnPBack);
    buttons->addStretch();
    v->addLayout(buttons);
    PGuys->hide();

    connect(BtnPSelect, &QPushButton::clicked, this, &TFGuys_NE::SelectRecommender);
    connect(BtnPBack, &QPushButton::clicked, this, &TFGuys_NE::CloseRecommenderPicker);
    connect(PGrid, &tavrik::ui::GridView::rowActivated, this,
            [this](qint64) { SelectRecommender(); });
    // textEdited reports typing, not setText or clear(). OpenRecommenderPicker can therefore empty
    // the boxes without running a search, and has to reset the search and the filters itself.
    connect(EdPGName, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (m_pickModel)
            PGrid->setSearch(t.trimmed());
    });
    connect(EdPGCode, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (!m_pickModel)
            return;
        // The code is matched anywhere within the stored code, so 12 finds both 120 and 312. An
        // empty box removes the filter. A database error is shown and the panel stays open.
        try {
            const int col = m_pickModel->source().columnIndex(GuyCols::Code);
            if (t.trimmed().isEmpty())
                m_pickModel->clearFilters();
            else
                m_pickModel->setColumnFilter(col, tavrik::ui::Match::Contains, t.trimmed());
        } catch (const db::DbError& e) {
            ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
        }
    });
    for (QWidget* w : {static_cast<QWidget*>(EdPGName), static_cast<QWidget*>(EdPGCode),
                       static_cast<QWidget*>(PGrid)})
        w->installEventFilter(this);
}

// Keeps a margin of 10 pixels per side and caps the panel at 620 by 420. In a dialog of 800 by 500
// it gets the full 620 by 420 and stands at x = (800 - 620) / 2 = 90, y = (500 - 420) / 2 = 40.
void TFGuys_NE::centrePicker()
{
    if (!PGuys)
        return;
    const QSize s(std::min(width() - 20, 620), std::min(height() - 20, 420));
    PGuys->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void TFGuys_NE::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    centrePicker();
}

// Opens the panel with empty searches. The model is made once, owned by the dialog, and used again
// on later openings. A database error in sorting or clearing is shown, and the panel opens all the
// same.
void TFGuys_NE::OpenRecommenderPicker()
{
    if (!m_pickModel) {
        m_pickModel =
            new tavrik::ui::PagedTableModel(m_conn, RecommenderListSource(m_conn.engine()), this);
        try {
            m_pickModel->setSort(m_pickModel->source().columnIndex(GuyCols::Name),
                                 Qt::AscendingOrder);
        } catch (const db::DbError& e) {
            ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
        }
        PGrid->setGridModel(m_pickModel);
    }
    EdPGName->clear();
    EdPGCode->clear();
    try {
        PGrid->setSearch(QString());
        m_pickModel->clearFilters();
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
    }
    // The rest of the dialog waits while the panel is open.
    m_disabledByPicker.clear();
    // Records only the direct children that are enabled now. Closing re-enables just these, so a
    // part that was already disabled stays so. Disabling a child also stops whatever lies inside
    // it, and child windows are left alone.
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o);
            w && w != PGuys && !w->isWindow() && w->isEnabled())
            m_disabledByPicker << w;
    for (QWidget* w : m_disabledByPicker)
        w->setEnabled(false);
    centrePicker();
    PGuys->show();
    PGuys->raise();
    EdPGName->setFocus();
}

// Takes the row under the cursor or, with none, the first row of the list, so one match can be
// accepted straight after a search. An empty list gives a message and leaves the panel open.
void TFGuys_NE::SelectRecommender()
{
    const QModelIndex i = PGrid->currentIndex();
    const int row = i.isValid() ? i.row() : (m_pickModel && m_pickModel->rowCount() ? 0 : -1);
    if (!m_pickModel || row < 0) {
        ShowInfoMessage(EditorTexts::NoPersonToPick);
        return;
    }
    const auto value = [&](const QString& col) {
        return m_pickModel->rawValue(row, m_pickModel->source().columnIndex(col)).toString();
    };
    Cx_RecommenderID->setText(value(GuyCols::Code));
    Cx_LName->setText(value(GuyCols::Name));
    CloseRecommenderPicker();
}

void TFGuys_NE::CloseRecommenderPicker()
{
    PGuys->hide();
    // The widgets must be enabled before focusTo, because a disabled widget cannot take the focus.
    // focusTo also brings the club page forward.
    for (QWidget* w : std::as_const(m_disabledByPicker))
        w->setEnabled(true);
    m_disabledByPicker.clear();
    focusTo(Cx_RecommenderID);
}

void TFGuys_NE::PrintClubCardClick()
{
    PrintClubCard(cx_LoyaltySitePass->text(), CX_RFIDCode->text());
}

// One try block covers the whole sequence: the first database error is shown once, and the lists
// after it stay empty while the dialog remains usable.
void TFGuys_NE::loadLists()
{
    try {
        // The blank row lets the user take a choice back, since comboValue reads an empty text as
        // no value. The personnel list gets one for the same purpose.
        L_Group->addItem(QString(), QVariant());
        for (const GroupRow& g : ReadGroups(m_conn, true))
            L_Group->addItem(g.name, g.id);
        L_Group->setCurrentIndex(-1);
        const QList<GroupRow> groups = ReadGroups(m_conn, false);
        Grid2->setRowCount(int(groups.size()));
        for (int r = 0; r < groups.size(); ++r) {
            auto* tick = new QTableWidgetItem();
            // Without the selectable and editable flags the cell can be ticked and nothing else.
            tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            tick->setCheckState(Qt::Unchecked);
            Grid2->setItem(r, 0, tick);
            Grid2->setItem(r, 1, new QTableWidgetItem(groups[r].name));
            Grid2->setItem(r, 2, new QTableWidgetItem(QString::number(groups[r].id)));
        }
        Co_Personel->addItem(QString(), QString());
        // A person with no activity mark (NULL) counts as active and is listed.
        Query p(m_conn, QStringLiteral("SELECT P_Code, P_Name FROM Personnel WHERE "
                                       "COALESCE(P_IsActice, 1) = 1 ORDER BY P_Name"));
        p.exec();
        while (p.next())
            Co_Personel->addItem(p.at(1).toString(), p.at(0).toString());
        Co_Personel->setCurrentIndex(-1);
        // TaxCity holds both levels: a row without OstanCode is a province, and a city's OstanCode
        // is the CityCode of its province.
        Query o(m_conn, QStringLiteral("SELECT CityCode, CityName FROM TaxCity WHERE OstanCode IS "
                                       "NULL ORDER BY CityName"));
        o.exec();
        while (o.next())
            Cx_Ostan->addItem(o.at(1).toString(), o.at(0).toInt());
        Cx_Ostan->setCurrentIndex(-1);
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
    }
    // Called directly as well, because with no provinces loaded the combo box sends no change
    // signal and the preset city would not be set.
    reloadCities();
}

void TFGuys_NE::reloadCities()
{
    // With no province chosen 0 is bound in its place. A database error is swallowed here and
    // leaves the city list empty or partly filled.
    const int province = comboValue(Cx_Ostan).value_or(0);
    Cx_City->clear();
    try {
        Query q(m_conn, QStringLiteral("SELECT CityCode, CityName FROM TaxCity WHERE OstanCode = "
                                       ":O ORDER BY CityName"));
        q.bind(QStringLiteral("O"), province).exec();
        while (q.next())
            Cx_City->addItem(q.at(1).toString(), q.at(0).toInt());
    } catch (const db::DbError&) {
    }
    // With no province the city keeps the value 20 until one is chosen.
    if (!province)
        Cx_City->setProperty("presetValue", 20);
    Cx_City->setCurrentIndex(-1);
}

// Switches the page that creating() reads and forgets the passwords kept from a loaded person.
// Activity can be set on a change only: a new person keeps the "active" choice made in build().
void TFGuys_NE::SetMode(bool creatingMode)
{
    m_keptRfidPass.clear();
    m_keptSitePass.clear();
    Not_Serch->setCurrentIndex(creatingMode ? 0 : 1);
    ActiveNo->setEnabled(!creatingMode);
    ActiveYes->setEnabled(!creatingMode);
}

bool TFGuys_NE::creating() const
{
    return Not_Serch->currentIndex() == 0;
}

// Returns an empty string after showing a database error. The callers put it in the code box as it
// is, which leaves the user to type a code.
QString TFGuys_NE::GetNextGuyCode()
{
    try {
        return NextGuyCode(m_conn);
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
        return {};
    }
}

// Runs its preparation on the first showing only, so showing the dialog again does not replace a
// typed code. The next code is fetched here and not in the constructor, because the mode may still
// change between the two.
void TFGuys_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    GuySourceKind.clear();
    GuySourceCode.clear();
    Tabs->setCurrentIndex(0);
    if (creating()) {
        EdGCode->setText(GetNextGuyCode());
        EdGCode->selectAll();
    }
    // Sorts by geometry, which the layouts have not yet set while build() runs.
    ArrangeTabOrder();
    EdGName->setFocus();
    qCInfo(lcEditor).noquote() << "editor shown" << (creating() ? "create" : "change")
                               << (creating() ? EdGCode->text() : T_CODE->text());
}

// Works container by container, because a widget's geometry is relative to its parent and
// positions compare only among siblings. The order holds indexes into kids: for {2, 0, 1} the
// links made are 2 to 0, then 0 to 1.
void TFGuys_NE::ArrangeTabOrder()
{
    // Each container's children by position: top to bottom, right to left on a row.
    const QList<QWidget*> containers = findChildren<QWidget*>() << this;
    for (QWidget* parent : containers) {
        QList<QWidget*> kids;
        for (QObject* o : parent->children())
            if (auto* w = qobject_cast<QWidget*>(o);
                w && !w->isWindow() && w->focusPolicy() != Qt::NoFocus)
                kids << w;
        if (kids.size() < 2)
            continue;
        std::vector<QRect> rects;
        for (QWidget* w : kids)
            rects.push_back(w->geometry());
        const std::vector<int> order = TabOrderByPosition(rects);
        for (size_t i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(kids[order[i - 1]], kids[order[i]]);
    }
}

// Fills the dialog from a stored person, with SetMode(false) already called. Returns false, with
// the boxes untouched, when the person cannot be read; a message is shown here only for a database
// error.
bool TFGuys_NE::LoadGuy(const QString& code)
{
    LoadedGuy g;
    try {
        if (!LoadGuyForEdit(m_conn, code, g))
            return false;
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
        return false;
    }
    const GuyFields& f = g.fields;
    T_CODE->setText(f.code);
    EdGCode->setText(f.code);
    EdGName->setText(f.name);
    EdTaxCode->setText(f.taxCode);
    EdHomeTel->setText(f.tel);
    EdMobile->setText(f.mobile);
    EdFax->setText(f.fax);
    EdAddress->setText(f.address);
    EdMeliCode->setText(f.nationalCode);
    EdPostalCode->setText(f.postalCode);
    // These three have no box in the dialog. They are held in members and handed back by Fields(),
    // so saving a change does not lose them.
    OfficeTel1 = f.officeTel1;
    OfficeTel2 = f.officeTel2;
    OfficeAdd = f.officeAddr;
    EdWWW->setText(f.web);
    EdMail->setText(f.mail);
    EdMemo->setPlainText(f.note);
    Ed_Office_Name->setText(f.officeName);
    Ed_Print_Title->setText(f.printTitle);
    EdEtebar->setText(f.credit.toString());
    // This can open the box but not close it: outside the first fiscal year the constructor has
    // disabled it, and here a particular person may still be allowed.
    if (g.openingEnabled)
        cxCheckBox2->setEnabled(true);
    // The tick goes first, because turning it off wipes the amount and the side that the next
    // lines set.
    cxCheckBox2->setChecked(!f.opening.isZero());
    EdMandeh->setText(f.opening.toString());
    RzListBox1->setCurrentRow(f.openingSide);
    // Selecting a nature other than buyer resets the choice to wholesale through the row handler,
    // so the retail or wholesale button is set after it.
    RzTabbedListBox1->setCurrentRow(f.kind);
    RzTabbedListBox1->setEnabled(!g.natureLocked);
    (f.retailBuyer ? KindRetail : KindWholesale)->setChecked(true);
    (f.active ? ActiveYes : ActiveNo)->setChecked(true);
    // Overrides what SetMode(false) enabled, which is why the mode has to be set before loading.
    if (g.activeLocked) {
        ActiveNo->setEnabled(false);
        ActiveYes->setEnabled(false);
    }
    Co_Personel->setCurrentIndex(Co_Personel->findData(f.personnelCode));
    Cx_PCode->setText(f.personnelCode);
    setComboValue(L_Group, f.group);
    L_Region->setText(f.regionCode);
    L_RegionName->setText(g.regionName);
    GName->setText(f.gurantName);
    GTel->setText(f.gurantTel);
    GMobile->setText(f.gurantMobile);
    GAddr->setText(f.gurantAddr);
    GDesc->setText(f.gurantDesc);
    setComboValue(Cx_Kind, f.taxKind);
    setComboValue(Cx_Type, f.tradeKind);
    // Selecting the province reloads the city list through its signal. The city is looked up next,
    // in the new list; the other way round it would be cleared again.
    setComboValue(Cx_Ostan, f.province);
    setComboValue(Cx_City, f.city);
    Cx_PreCode->setText(f.preTelCode);
    {
        // A person is a club member when a membership code is stored. The signal is blocked
        // because ClubTicked would otherwise move the focus and propose a code, a password and a
        // number while loading.
        const QSignalBlocker block(Ch_Loyalty);
        Ch_Loyalty->setChecked(!f.rfidCode.isEmpty());
    }
    CX_RFIDCode->setText(f.rfidCode);
    // A stored password is never shown: the boxes stay empty and, left so, keep it.
    m_keptRfidPass = f.rfidPass;
    m_keptSitePass = f.sitePass;
    cx_RFIDPass->clear();
    cx_LoyaltySitePass->clear();
    cx_RFIDPass->setPlaceholderText(f.rfidPass.isEmpty() ? QString() : EditorTexts::PassKept);
    cx_LoyaltySitePass->setPlaceholderText(f.sitePass.isEmpty() ? QString()
                                                                : EditorTexts::PassKept);
    Cx_SMSNumber->setText(f.smsNumber);
    Cx_RecommenderID->setText(f.recommender);
    Cx_LName->setText(g.recommenderName);
    m_score = g.loyaltyScore;
    cx_LoyaltyScore->setText(g.loyaltyScore.toString());
    if (!g.reviewFailed)
        setGroupTicks(f.groups);
    else
        ShowInfoMessage(GuyTexts::DbError);
    return true;
}

// Sets every row, so an empty list unticks the whole grid. Ids that have no row are passed over.
void TFGuys_NE::setGroupTicks(const QList<int>& ids)
{
    for (int r = 0; r < Grid2->rowCount(); ++r)
        Grid2->item(r, 0)->setCheckState(
            ids.contains(Grid2->item(r, 2)->text().toInt()) ? Qt::Checked : Qt::Unchecked);
}

QList<int> TFGuys_NE::tickedGroups() const
{
    QList<int> ids;
    for (int r = 0; r < Grid2->rowCount(); ++r)
        if (Grid2->item(r, 0)->checkState() == Qt::Checked)
            ids << Grid2->item(r, 2)->text().toInt();
    return ids;
}

// Copies the widgets into one record without checking or trimming. An amount that cannot be read
// becomes a default Currency, and a list with nothing selected gives -1, which is left to the
// checks.
GuyFields TFGuys_NE::Fields() const
{
    GuyFields f;
    f.code = creating() ? EdGCode->text() : T_CODE->text();
    f.sourceKind = GuySourceKind;
    f.sourceCode = GuySourceCode;
    f.name = EdGName->text();
    f.kind = RzTabbedListBox1->currentRow();
    f.retailBuyer = KindRetail->isChecked();
    f.credit = EdEtebar->currency().value_or(Currency());
    f.opening = EdMandeh->currency().value_or(Currency());
    f.openingSide = RzListBox1->currentRow();
    f.active = ActiveYes->isChecked();
    f.address = EdAddress->text();
    f.tel = EdHomeTel->text();
    f.mobile = EdMobile->text();
    f.fax = EdFax->text();
    f.postalCode = EdPostalCode->text();
    f.nationalCode = EdMeliCode->text();
    f.taxCode = EdTaxCode->text();
    f.officeName = Ed_Office_Name->text();
    f.officeAddr = OfficeAdd;
    f.officeTel1 = OfficeTel1;
    f.officeTel2 = OfficeTel2;
    f.mail = EdMail->text();
    f.web = EdWWW->text();
    f.note = EdMemo->toPlainText();
    f.printTitle = Ed_Print_Title->text();
    f.group = comboValue(L_Group);
    f.regionCode = L_Region->text();
    // The blank personnel row means no related person, so the code box is read only when a name is
    // selected.
    f.personnelCode = Co_Personel->currentText().isEmpty() ? QString() : Cx_PCode->text();
    f.gurantName = GName->text();
    f.gurantTel = GTel->text();
    f.gurantMobile = GMobile->text();
    f.gurantAddr = GAddr->text();
    f.gurantDesc = GDesc->text();
    f.rfidCode = CX_RFIDCode->text();
    // On a change an empty password box means "unchanged" and the kept value goes back. On
    // creation the box is taken literally, so empty means no password.
    f.rfidPass =
        cx_RFIDPass->text().isEmpty() && !creating() ? m_keptRfidPass : cx_RFIDPass->text();
    // Leaving the club drops the site password with the membership.
    f.sitePass = cx_LoyaltySitePass->text().isEmpty() && !creating() && Ch_Loyalty->isChecked()
                     ? m_keptSitePass
                     : cx_LoyaltySitePass->text();
    f.smsNumber = Cx_SMSNumber->text();
    f.recommender = Cx_RecommenderID->text();
    f.taxKind = comboValue(Cx_Kind);
    f.tradeKind = comboValue(Cx_Type);
    f.province = comboValue(Cx_Ostan);
    f.city = comboValue(Cx_City);
    // The preset city applies only when neither province nor city is chosen: then city becomes 20.
    // With a province chosen and no city, the city stays without a value.
    if (!f.province && !f.city)
        f.city = Cx_City->property("presetValue").isValid()
                     ? std::optional<int>(Cx_City->property("presetValue").toInt())
                     : std::nullopt;
    f.preTelCode = Cx_PreCode->text();
    f.groups = tickedGroups();
    return f;
}

// Brings the widget's tab page forward before focusing it. QTabWidget keeps its pages in an inner
// stack, so the page is the ancestor whose grandparent is Tabs. For CX_RFIDCode the walk goes from
// Panel2 to the club page and stops there. A widget outside the tabs finds no match and is simply
// focused.
void TFGuys_NE::focusTo(QWidget* w, bool select)
{
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p->parentWidget() && p->parentWidget()->parentWidget() == Tabs) {
            Tabs->setCurrentWidget(p);
            break;
        }
    w->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(w); e && select)
        e->selectAll();
}

// Shows the reason, then takes the user to the field at fault. For a missing side or nature it
// also selects row 0, so confirming again without another choice goes on with debtor or buyer.
void TFGuys_NE::applyCheck(const GuyCheck& r)
{
    ShowInfoMessage(r.message);
    switch (r.focus) {
    case CheckFocus::Code:
        focusTo(EdGCode, r.selectText);
        break;
    case CheckFocus::Name:
        if (r.clearName)
            EdGName->clear();
        focusTo(EdGName, r.selectText);
        break;
    case CheckFocus::Side:
        RzListBox1->setCurrentRow(0);
        RzListBox1->setFocus();
        break;
    case CheckFocus::Nature:
        RzTabbedListBox1->setCurrentRow(0);
        RzTabbedListBox1->setFocus();
        break;
    case CheckFocus::ClubCode:
        focusTo(CX_RFIDCode);
        break;
    case CheckFocus::TaxKind:
        focusTo(Cx_Kind);
        break;
    case CheckFocus::TaxCode:
        focusTo(EdTaxCode);
        break;
    case CheckFocus::None:
        break;
    }
}

// Returns true when the entry may be saved, and saves nothing itself. Both ways to false have
// already told the user why, so callers just stop.
bool TFGuys_NE::CheckGuyFields()
{
    GuyCheckContext ctx = VisibleGuysContext(m_conn, Visibility);
    ctx.creating = creating();
    ctx.clubTicked = Ch_Loyalty->isChecked();
    ctx.taxSystemActive = app::TaxSystemActive;
    ctx.nextYearCreated = app::ActiveYearFlags.testFlag(app::Create_Next_Year);
    GuyCheck r;
    try {
        // The qualifier is needed: inside the class the member of the same name hides the function
        // in the persons namespace.
        r = persons::CheckGuyFields(Fields(), ctx);
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
        return false;
    }
    if (!r.ok)
        applyCheck(r);
    return r.ok;
}

// For a single person the dialog only closes with Accepted, and writing the record is left to the
// code that opened it, using Fields(). In continuous creation the person is saved here and the
// dialog stays open.
void TFGuys_NE::ConfirmClick()
{
    if (!CheckGuyFields())
        return;
    if (!CreateGuysContinuous) {
        accept();
        return;
    }
    SaveNewGuy();
}

// Expects fields that have passed CheckGuyFields. One snapshot of the settings serves both the
// creation and the visibility update. After a failure the typed values stay for correction, unless
// the result asks for the dialog to close.
bool TFGuys_NE::SaveNewGuy()
{
    const SaveSettings s = SaveSettings::current();
    const SaveResult r = CreateGuy(m_conn, Fields(), s);
    if (r.ok()) {
        // Uses the code from the result, not the one in the box, so the visibility lists get the
        // code the person was saved under.
        UpdateVisibilityAfterCreate(m_conn, r.code, s);
        ClearForNextGuy();
        return true;
    }
    if (r.closesEditor()) {
        done(QDialog::Rejected);
        return false;
    }
    switch (r.focus()) {
    case GuyFocus::Code:
        focusTo(EdGCode);
        break;
    case GuyFocus::Name:
        focusTo(EdGName);
        break;
    case GuyFocus::ClubCode:
        // While Panel2 is disabled its code box cannot take the focus, so the focus is left where
        // it is.
        if (Panel2->isEnabled())
            focusTo(CX_RFIDCode);
        break;
    case GuyFocus::None:
        break;
    }
    return false;
}

// Empties what belongs to one person. Choices such as nature, region, related personnel, customer
// group and tax kind stay, so a run of similar persons need not select them again.
void TFGuys_NE::ClearForNextGuy()
{
    for (QLineEdit* e : {EdGCode,          EdGName,     EdTaxCode,
                         EdMeliCode,       EdMobile,    EdPostalCode,
                         EdHomeTel,        EdAddress,   Ed_Office_Name,
                         Ed_Print_Title,   EdFax,       EdWWW,
                         EdMail,           CX_RFIDCode, cx_LoyaltySitePass,
                         Cx_RecommenderID, Cx_LName,    cx_LoyaltyScore,
                         Cx_SMSNumber,     GName,       GTel,
                         GMobile,          GAddr,       GDesc})
        e->clear();
    OfficeTel1.clear();
    OfficeTel2.clear();
    OfficeAdd.clear();
    EdEtebar->setText(QStringLiteral("0"));
    EdMandeh->setText(QStringLiteral("0"));
    // Fetched after the save, so the person just created is counted.
    const QString next = GetNextGuyCode();
    EdGCode->setText(next);
    // The membership code follows the person code only for a club member.
    if (Ch_Loyalty->isChecked())
        CX_RFIDCode->setText(next);
    setGroupTicks({});
    EdGName->setFocus();
}

// Returns to a person typed by hand: the link to a personnel or shareholder record is dropped, so
// Fields() sends no source, and the tint that marked the copied name goes with it. Does nothing on
// the change page.
void TFGuys_NE::NewTypedGuy()
{
    if (!creating())
        return;
    GuySourceKind.clear();
    GuySourceCode.clear();
    EdGName->setStyleSheet(QString());
    for (QLineEdit* e :
         {EdGName, EdMeliCode, EdMobile, EdHomeTel, EdAddress, Ed_Office_Name, Ed_Print_Title})
        e->clear();
    EdGCode->setFocus();
}

void TFGuys_NE::FillFromOtherRecord()
{
    if (!creating())
        return;
    TFPGS_Code picker(this, m_conn, TFPGS_Code::Guys, Visibility);
    if (picker.exec() == QDialog::Accepted) {
        EdGName->setStyleSheet(QStringLiteral("background: #ffffe1"));
        const QString kind = picker.PGSSelectedKind;
        // Only these two kinds are copied and remembered as the source. GuySourceKind and
        // GuySourceCode travel through Fields() into the save.
        if (kind == u"PERSONNEL" || kind == u"SAHAM") {
            GuySourceKind = kind;
            GuySourceCode = picker.PGSSelectedCode;
            const SourceData d = ReadSourceData(m_conn, kind, GuySourceCode);
            EdGName->setText(d.name);
            EdMobile->setText(d.mobile);
            EdHomeTel->setText(d.tel);
            EdAddress->setText(d.address);
            EdMeliCode->setText(d.nationalCode);
            // The credit is optional in the source; without one the box keeps its amount.
            if (d.credit)
                EdEtebar->setText(d.credit->toString());
        }
    }
    EdGName->setFocus();
}

void TFGuys_NE::ChooseRegion()
{
    TFFindRegion finder(this, m_conn);
    qCInfo(lcEditor) << "region finder opened";
    // An id of 0 counts as nothing selected and leaves the present region alone.
    if (finder.exec() == QDialog::Accepted && finder.SelectedId()) {
        L_Region->setText(QString::number(finder.SelectedId()));
        L_RegionName->setText(finder.SelectedName().trimmed());
        qCInfo(lcEditor) << "region chosen" << finder.SelectedId();
    }
    BtnRegion->setFocus();
}

// Unticking clears the membership code, and an empty code is what marks a person as no member.
// Ticking fills only blank boxes: person 120 gets the code 120, and the message number is taken
// from the mobile.
void TFGuys_NE::ClubTicked(bool ticked)
{
    Panel2->setEnabled(ticked);
    if (!ticked) {
        CX_RFIDCode->clear();
        cx_LoyaltySitePass->clear();
        Cx_SMSNumber->clear();
        return;
    }
    // The tick can also change before the dialog is on screen; then the focus is not moved.
    if (isVisible())
        CX_RFIDCode->setFocus();
    if (CX_RFIDCode->text().isEmpty())
        CX_RFIDCode->setText(creating() ? EdGCode->text() : T_CODE->text());
    // The site password comes from the system's random source, reader or not.
    if (cx_LoyaltySitePass->text().isEmpty() && (creating() || m_keptSitePass.isEmpty()))
        cx_LoyaltySitePass->setText(RandomPassword(9));
    if (Cx_SMSNumber->text().isEmpty())
        Cx_SMSNumber->setText(EdMobile->text());
}

void TFGuys_NE::EconomicCodeInquiry()
{
    const std::unique_ptr<EconomicCodeService> service = CreateEconomicCodeService();
    ShowInfoMessage(service->GetEconomicinformation(EdTaxCode->text().trimmed()));
}

// Qt sends both Esc and the window's close button here. An open picker takes the first Esc and the
// dialog stays. Only the name is tested, so a loaded person brings up the question even with
// nothing changed. An answer other than yes keeps the dialog open.
void TFGuys_NE::reject()
{
    if (PGuys && PGuys->isVisible()) {
        CloseRecommenderPicker();
        return;
    }
    // Esc: a typed name is not thrown away without a question.
    if (!EdGName->text().trimmed().isEmpty() &&
        ShowQuestionMessage(EditorTexts::LeaveUnsaved, mtConfirmation) != mrYes)
        return;
    done(QDialog::Rejected);
}

void TFGuys_NE::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (ctrl && e->key() == Qt::Key_S) {
        ConfirmClick();
        return;
    }
    // The key codes are consecutive, so Ctrl+5 gives 5 - 1 = 4, the tax page, whose kind list
    // drops down at once. This relies on the order in which build() adds the tabs. Ctrl+6 changes
    // the page without moving the focus, as does Ctrl+4 while Panel2 is disabled.
    if (ctrl && e->key() >= Qt::Key_1 && e->key() <= Qt::Key_6) {
        const int page = e->key() - Qt::Key_1;
        Tabs->setCurrentIndex(page);
        if (page == 0)
            Ed_Office_Name->setFocus();
        else if (page == 1)
            BtnRegion->setFocus();
        else if (page == 2)
            GName->setFocus();
        else if (page == 3 && Panel2->isEnabled())
            CX_RFIDCode->setFocus();
        else if (page == 4) {
            Cx_Kind->setFocus();
            Cx_Kind->showPopup();
        }
        return;
    }
    if (e->key() == Qt::Key_F5 && creating()) {
        NewTypedGuy();
        return;
    }
    if (e->key() == Qt::Key_F6 && creating()) {
        FillFromOtherRecord();
        return;
    }
    // QDialog turns Esc into reject(), so keys not handled above must reach it. F5 and F6 on the
    // change page come here too.
    QDialog::keyPressEvent(e);
}

// Sees keys before the widgets do; returning true consumes the key. The tests go from particular
// to general: the balance and title keys, the picker's boxes, its grid, and last the Enter path
// through the form, whose final step is the next widget in tab order.
bool TFGuys_NE::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Plus is a command here and is consumed, so the sign does not reach the box. The new amount
    // is worked out from the present one, with an unreadable amount taken as the default Currency.
    if (watched == EdMandeh && (k->key() == Qt::Key_Plus || k->text() == u"+")) {
        EdMandeh->setText(
            OpeningTimesThousand(EdMandeh->currency().value_or(Currency())).toString());
        return true;
    }
    // Swallowed so that no sign can be typed: the direction of the balance is held by RzListBox1,
    // not by the amount.
    if (watched == EdMandeh && (k->key() == Qt::Key_Minus || k->text() == u"-"))
        return true;
    // Each press moves NumOfKeyUp to the next form and rebuilds the title from the name as it
    // stands now, replacing what was typed. end(false) puts the cursor at the end without
    // selecting.
    if (watched == Ed_Print_Title && k->key() == Qt::Key_Up) {
        NumOfKeyUp = NextTitleForm(NumOfKeyUp);
        Ed_Print_Title->setText(PrintTitle(NumOfKeyUp, EdGName->text()));
        Ed_Print_Title->end(false);
        return true;
    }
    if (watched == EdPGName || watched == EdPGCode) {
        auto* b = static_cast<QLineEdit*>(watched);
        // Down steps from the name box to the code box and from there to the grid. Enter goes to
        // the grid from either box.
        if (enter || k->key() == Qt::Key_Down) {
            if (watched == EdPGName && k->key() == Qt::Key_Down)
                EdPGCode->setFocus();
            else
                PGrid->setFocus();
            return true;
        }
        if (watched == EdPGCode && k->key() == Qt::Key_Up) {
            EdPGName->setFocus();
            return true;
        }
        // Delete empties the whole box, not one character. clear() does not send textEdited, so
        // the signal is sent by hand to make the search or filter follow.
        if (k->key() == Qt::Key_Delete) {
            b->clear();
            Q_EMIT b->textEdited(QString());
            return true;
        }
        // Consumed here, so Esc closes the panel and does not go on to reject().
        if (k->key() == Qt::Key_Escape) {
            CloseRecommenderPicker();
            return true;
        }
        return QDialog::eventFilter(watched, e);
    }
    if (watched == PGrid) {
        if (enter) {
            SelectRecommender();
            return true;
        }
        if (k->key() == Qt::Key_F6) {
            EdPGName->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            CloseRecommenderPicker();
            return true;
        }
        return QDialog::eventFilter(watched, e);
    }
    // From here on the key is Enter, which works like Tab with a few jumps of its own.
    if (!enter)
        return QDialog::eventFilter(watched, e);
    // Enter in the number box opens the picker. Closing it lands on Cx_RecommenderID, and Enter
    // there goes on to the confirm button, which ends the club page.
    if (watched == Cx_SMSNumber) {
        OpenRecommenderPicker();
        return true;
    }
    if (watched == Cx_RecommenderID) {
        BitBtn2->setFocus();
        return true;
    }
    if (watched == GDesc) {
        ConfirmClick();
        return true;
    }
    if (watched == RzTabbedListBox1) {
        // The opening balance box is skipped when the fiscal year or the person does not allow it.
        QWidget* next = cxCheckBox2->isEnabled() ? static_cast<QWidget*>(cxCheckBox2) : EdEtebar;
        next->setFocus();
        return true;
    }
    // Enter on the name proposes buyer when no nature is chosen yet. With the nature locked this
    // test fails and Enter moves to the next widget in tab order.
    if (watched == EdGName && RzTabbedListBox1->isEnabled()) {
        if (RzTabbedListBox1->currentRow() < 0)
            RzTabbedListBox1->setCurrentRow(0);
        RzTabbedListBox1->setFocus();
        return true;
    }
    if (watched == EdEtebar) {
        Ed_Print_Title->setFocus();
        return true;
    }
    if (watched == Ed_Print_Title) {
        // The office name is on the first tab page, so focusTo is used to bring that page forward
        // as well.
        focusTo(Ed_Office_Name);
        return true;
    }
    if (watched == EdFax) {
        BitBtn2->setFocus();
        return true;
    }
    // While the list is open Enter must reach the combo box, since it picks the highlighted item.
    if (qobject_cast<QComboBox*>(watched) && static_cast<QComboBox*>(watched)->view()->isVisible())
        return QDialog::eventFilter(watched, e);
    // Consuming Enter also keeps it from QDialog, which would press the default button.
    focusNextChild();
    return true;
}

} // namespace tavrik::persons::ui
