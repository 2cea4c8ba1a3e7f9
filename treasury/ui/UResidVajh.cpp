/*
 * Runs the editing window for one receipt or payment document, the direction being fixed by
 * m_payment when the window is built. The constructor lays out header, line lists, footer and two
 * floating panels, then StartNewDocument creates a stored document whose key is kept in m_copyId;
 * zero there means no document. Changes to lines and discount are written to the database first,
 * after which Refresh_Detail reloads the lists and AssighHeadeTempToForm reloads the totals, so
 * the line totals shown come from storage. Keys typed in the child widgets pass through
 * eventFilter, and leaving passes through mayLeave, which decides whether the user is asked.
 */
#include "treasury/ui/UResidVajh.h"

#include "accounting/ui/USelectTarafHesab.h"
#include "app/AppGlobals.h"
#include "app/SharedChecks.h"
#include "app/UDM2.h"
#include "app/ui/UDefined_Value.h"
#include "app/ui/UNCAction.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "platform/ui/widgets/MaskedDateEdit.h"
#include "treasury/ui/UEditVajh.h"
#include "treasury/ui/UPurchasep.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

// The default threshold is warning, so info entries logged under this category stay silent until a
// logging rule switches them on.
Q_LOGGING_CATEGORY(lcMoney, "tavrik.treasury.money", QtWarningMsg)

namespace tavrik::treasury::ui {

using db::Query;
using documents::LineColumn;
using documents::LineTable;
using documents::RialsText;
using tavrik::ui::MakeButton;

namespace {

// Levels of the line lists: cash, cheques, returned, assigned (payments), card (receipts).
constexpr LineKind kLevelKinds[5] = {LineKind::Cash, LineKind::Cheque, LineKind::Returned,
                                     LineKind::Assigned, LineKind::Card};

// Makes a box that only displays a figure: it takes no focus, so Tab passes over it. The
// left-to-right direction matters for the alignment, since Qt mirrors AlignRight in a
// right-to-left widget and the figures would otherwise sit at the left edge.
QLineEdit* figureBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setLayoutDirection(Qt::LeftToRight);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(90);
    return e;
}

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(60);
    return l;
}

// Chooses the columns for one level, 0 to 4, where the default branch serves level 4. The
// direction changes only the caption of the side column and, for cheques, whether the jary column
// is present. The order here is the order on screen, and buildLines later finds the stretching
// column by its caption.
QList<LineColumn<MoneyLine>> columnsOf(int level, bool receipt)
{
    using C = LineColumn<MoneyLine>;
    const QString side = receipt ? QStringLiteral("دريافت به") : QStringLiteral("پرداخت از");
    switch (level) {
    case 0:
        return {C::of(QStringLiteral("تاريخ"), &MoneyLine::shDate),
                C::money(QStringLiteral("مبلغ"), &MoneyLine::price),
                C::of(QStringLiteral("شرح"), &MoneyLine::desc), C::of(side, &MoneyLine::sideName)};
    case 1: {
        QList<C> cs{C::of(QStringLiteral("تاريخ سررسيد"), &MoneyLine::shDate)};
        if (receipt)
            cs << C::of(QStringLiteral("جاري چک"), &MoneyLine::jary);
        cs << C::of(QStringLiteral("شناسه صیادی"), &MoneyLine::sayad)
           << C::of(QStringLiteral("شماره چک"), &MoneyLine::number)
           << C::money(QStringLiteral("مبلغ"), &MoneyLine::price)
           << C::of(QStringLiteral("شرح"), &MoneyLine::desc) << C::of(side, &MoneyLine::sideName);
        return cs;
    }
    case 2:
        return {C::of(QStringLiteral("تاريخ سررسيد"), &MoneyLine::shDate),
                C::money(QStringLiteral("مبلغ چک"), &MoneyLine::price),
                C::of(QStringLiteral("شماره چک"), &MoneyLine::number),
                C::of(QStringLiteral("شرح"), &MoneyLine::desc)};
    case 3:
        return {C::of(QStringLiteral("محل چک"), &MoneyLine::place),
                C::of(QStringLiteral("تاريخ"), &MoneyLine::shDate),
                C::of(QStringLiteral("شماره چک"), &MoneyLine::number),
                C::money(QStringLiteral("مبلغ چک"), &MoneyLine::price),
                C::of(QStringLiteral("شرح چک"), &MoneyLine::desc)};
    default:
        return {C::of(QStringLiteral("تاريخ"), &MoneyLine::shDate),
                C::money(QStringLiteral("مبلغ"), &MoneyLine::price),
                C::of(QStringLiteral("شرح"), &MoneyLine::desc),
                C::of(QStringLiteral("پرداخت کننده"), &MoneyLine::sideName)};
    }
}

// The register cheques a returned line may be made from, until their own picker: the user
// picks one row (Enter) or leaves (Esc).
std::optional<RegisterCheque> pickRegisterCheque(QWidget* owner, const QList<RegisterCheque>& rows,
                                                 const QString& title, const QString& party)
{
    // The dialog lives on the stack and owns its child widgets, so everything built below goes
    // away on return; only a copy of the chosen row leaves the function.
    QDialog d(owner);
    d.setObjectName(QStringLiteral("FvajhOdati"));
    d.setLayoutDirection(Qt::RightToLeft);
    d.setWindowTitle(title);
    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(new QLabel(title + u' ' + party, &d));
    auto* t = new QTableWidget(int(rows.size()), 4, &d);
    t->setObjectName(QStringLiteral("cxGrid1"));
    t->setHorizontalHeaderLabels({QStringLiteral("شماره چک"), QStringLiteral("تاريخ سررسيد"),
                                  QStringLiteral("مبلغ چک"), QStringLiteral("شرح")});
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->horizontalHeader()->setStretchLastSection(true);
    // Table row r shows rows.at(r). The table is never sorted, so the current row number can be
    // used directly as an index into rows when the dialog closes.
    for (int r = 0; r < rows.size(); ++r) {
        const RegisterCheque& c = rows.at(r);
        const QString cells[] = {c.number, c.shDate, RialsText(c.price), c.desc};
        for (int col = 0; col < 4; ++col)
            t->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    lay->addWidget(t);
    d.resize(640, 320);
    // Starting on the first row lets Enter pick at once. An empty list has no current cell, and
    // the check after exec covers that case.
    if (!rows.isEmpty())
        t->setCurrentCell(0, 0);
    QObject::connect(t, &QTableWidget::cellDoubleClicked, &d, &QDialog::accept);
    // The dialog has no default button, so Enter in the table would not close it by itself. This
    // filter turns both Enter keys into accept and leaves other events alone; the dialog is its
    // parent and deletes it.
    struct EnterPicks : QObject
    {
        QDialog* dialog;
        explicit EnterPicks(QDialog* dlg) : QObject(dlg), dialog(dlg) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() != QEvent::KeyPress)
                return false;
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k != Qt::Key_Return && k != Qt::Key_Enter)
                return false;
            dialog->accept();
            return true;
        }
    };
    t->installEventFilter(new EnterPicks(&d));
    t->setFocus();
    // Enter is accepted even over an empty table, so acceptance alone does not prove a choice. All
    // three conditions must be ruled out before the current row may index rows.
    if (d.exec() != QDialog::Accepted || t->currentRow() < 0 || rows.isEmpty())
        return std::nullopt;
    return rows.at(t->currentRow());
}

} // namespace

// The order of construction matters. The header comes first because the tab handler in buildLines
// uses C_V_Kind, the event filters go on after the panels so that findChildren reaches their
// widgets too, and StartNewDocument comes last because it fills widgets from every area.
TFResidVajh::TFResidVajh(QWidget* owner, db::Connection& c, bool payment)
    : DocumentEditor(owner, c, MoneyDocument(!payment), lcMoney(),
                     payment ? "FPardakhtVajh" : "FResidVajh", "Edit1"),
      m_payment(payment)
{
    // The number box comes from the base class, which was given the object name Edit1; this is a
    // second pointer to the same widget, placed in the header by buildHeader.
    Edit1 = m_number;
    for (QPushButton* b : {NavFirst, NavPrev, NavNext, NavLast})
        b->hide();
    auto* lay = new QVBoxLayout(this);
    m_header = new QWidget(this);
    m_linesArea = new QWidget(this);
    m_footer = new QWidget(this);
    buildHeader(m_header);
    buildLines(m_linesArea);
    buildFooter(m_footer);
    lay->addWidget(m_header);
    lay->addWidget(m_linesArea, 1);
    lay->addWidget(m_footer);
    buildPanels();
    mapKeys();
    // The window sees every key first: its boxes hand it theirs.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    StartNewDocument();
}

TFResidVajh::~TFResidVajh() = default;

void TFResidVajh::buildHeader(QWidget* area)
{
    auto* g = new QGridLayout(area);
    EdTarikh = new tavrik::ui::MaskedDateEdit(area);
    EdTarikh->setObjectName(QStringLiteral("EdTarikh"));
    Edit1->setMaximumWidth(120);
    C_V_Kind = new QComboBox(area);
    C_V_Kind->setObjectName(QStringLiteral("C_V_Kind"));
    C_V_Kind->setToolTip(QStringLiteral("Ctrl+F2"));
    C_V_Kind->setMinimumWidth(160);
    dxButton1 = MakeButton(area, "dxButton1", QStringLiteral("بازگشت   Esc"));
    // addCaptioned places each caption with its widget in the grid. Edit1 already exists at this
    // point, while the other two boxes were created just above.
    addCaptioned(g, 0, 0,
                 {{QStringLiteral(" تاريخ رسيد وجه:"), EdTarikh},
                  {QStringLiteral("شماره رسيد وجه:"), Edit1},
                  {QStringLiteral("انتخاب نوع وجه"), C_V_Kind}});
    g->addWidget(dxButton1, 0, 6);

    dxButton6 = MakeButton(area, "dxButton6", QString());
    Label12 = valueLabel(area, "Label12");
    Label12->setAutoFillBackground(true);
    Label12->setMinimumWidth(160);
    Label19 = valueLabel(area, "Label19");
    Label21 = valueLabel(area, "Label21");
    Label27 = valueLabel(area, "Label27");
    Label23 = valueLabel(area, "Label23");
    L_SH_MANDE = valueLabel(area, "L_SH_MANDE");
    Tashkhis = valueLabel(area, "Tashkhis");
    Tashkhis->setMinimumWidth(24);
    g->addWidget(dxButton6, 1, 0);
    g->addWidget(Label12, 1, 1, 1, 3);
    addCaptioned(g, 1, 4, {{QStringLiteral("تلفـن :"), Label19}});
    addCaptioned(g, 2, 0,
                 {{QStringLiteral("کد شرکت :"), Label21},
                  {QStringLiteral("کد حسابداري :"), Label27},
                  {QStringLiteral("مقدار اعتبار :"), Label23}});
    auto* balance = new QHBoxLayout;
    balance->addWidget(L_SH_MANDE);
    balance->addWidget(Tashkhis);
    g->addWidget(new QLabel(QStringLiteral("مانده حساب:"), area), 2, 6);
    g->addLayout(balance, 2, 7);
    Edit2 = tavrik::ui::MakeTextBox(area, "Edit2", 256);
    SpeedButton1 = MakeButton(area, "SpeedButton1", QStringLiteral("..."), {}, {},
                              tavrik::ui::ButtonKeys::NoFocus);
    dxButton5 = MakeButton(area, "dxButton5", QStringLiteral("سایر امکاناتShift+F4"));
    g->addWidget(new QLabel(QStringLiteral("شرح رسيد(F6):"), area), 3, 0);
    g->addWidget(Edit2, 3, 1, 1, 5);
    g->addWidget(SpeedButton1, 3, 6);
    g->addWidget(dxButton5, 3, 7);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* ref = PopupMenu1->addAction(QStringLiteral("مشخصات سند مرجع"));
    ref->setObjectName(QStringLiteral("SpRefrence"));
    QAction* recall =
        PopupMenu1->addAction(QStringLiteral("فراخواني اطلاعات از رسيدهاي وجوه ناتمام"));
    recall->setObjectName(QStringLiteral("N7"));
    connect(ref, &QAction::triggered, this, &TFResidVajh::ShowReferencePanel);
    connect(recall, &QAction::triggered, this, &TFResidVajh::RecallUnfinished);
    connect(dxButton5, &QPushButton::clicked, this,
            [this] { PopupMenu1->popup(dxButton5->mapToGlobal(QPoint(0, dxButton5->height()))); });
    connect(dxButton1, &QPushButton::clicked, this, &TFResidVajh::leaveWindow);
    connect(dxButton6, &QPushButton::clicked, this, &TFResidVajh::ChooseParty);
    connect(SpeedButton1, &QPushButton::clicked, this, &TFResidVajh::pickDescription);
    // textEdited fires for the user's typing only, not for setText, so the completion that
    // completeDescription writes into the box does not call it again.
    connect(Edit2, &QLineEdit::textEdited, this, &TFResidVajh::completeDescription);
    // The combo has four entries but there are five levels, so index 3 means level 3 for a payment
    // and level 4 for a receipt. The activated signal comes only from the user, so the
    // setCurrentIndex calls elsewhere neither change the tab nor move the focus through here.
    connect(C_V_Kind, &QComboBox::activated, this, [this](int i) {
        ShowLevel(i == 3 ? (m_payment ? 3 : 4) : i);
        Edit2->setFocus();
    });
}

void TFResidVajh::buildLines(QWidget* area)
{
    auto* lay = new QVBoxLayout(area);
    lay->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new QTabWidget(area);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    static const char* const viewNames[5] = {"Tv_Naghdi", "Tv_Modati", "Tv_Odati", "Tv_Vosoli",
                                             "Tv_Credit"};
    static const char* const sumNames[5] = {"Ed_SunNaghd", "Ed_SumModat", "Ed_SumOdat",
                                            "Ed_SumVosol", "Ed_SumCredit"};
    const QString tabs[5] = {QStringLiteral("Ctrl+1  نقدي"), QStringLiteral("Ctrl+2  مدتي"),
                             QStringLiteral("Ctrl+3  عودت"), QStringLiteral("Ctrl+4  واگذاري"),
                             QStringLiteral("Ctrl+4 کسر از کارت ")};
    const QString sumCaptions[5] = {QStringLiteral("نقدي :"), QStringLiteral("مدتي :"),
                                    QStringLiteral("عودت :"), QStringLiteral("واگذاري :"),
                                    QStringLiteral("اعتبار:")};
    auto* sums = new QHBoxLayout;
    // One level number indexes the model, the view, the tab and the sum box alike. All five are
    // built in both directions so that these indexes agree; the unused one is hidden afterwards,
    // not left out.
    for (int level = 0; level < 5; ++level) {
        m_models[level] = new LineTable<MoneyLine>(columnsOf(level, !m_payment), this);
        Views[level] = new documents::ui::LineTableView(cxGrid1, viewNames[level], m_models[level]);
        Views[level]->setWordWrap(false);
        // The description takes the room; the other columns their contents.
        QHeaderView* head = Views[level]->horizontalHeader();
        head->setSectionResizeMode(QHeaderView::ResizeToContents);
        for (int col = 0; col < m_models[level]->columnCount(); ++col)
            if (m_models[level]
                    ->headerData(col, Qt::Horizontal, Qt::DisplayRole)
                    .toString()
                    .startsWith(QStringLiteral("شرح")))
                head->setSectionResizeMode(col, QHeaderView::Stretch);
        cxGrid1->addTab(Views[level], tabs[level]);
        Sums[level] = figureBox(area, sumNames[level]);
        sums->addWidget(new QLabel(sumCaptions[level], area));
        sums->addWidget(Sums[level]);
    }
    // One kind of line a direction never has.
    cxGrid1->setTabVisible(m_payment ? 4 : 3, false);
    Sums[m_payment ? 4 : 3]->hide();
    // The sums layout holds a caption and a box for each level, so the caption of level n is item
    // 2n: item 8 for a payment (level 4) and item 6 for a receipt (level 3).
    sums->itemAt((m_payment ? 4 : 3) * 2)->widget()->hide();
    lay->addWidget(cxGrid1, 1);
    lay->addLayout(sums);
    // Keeps the combo in step with the tab, levels 3 and 4 both becoming index 3. It is connected
    // after the tabs are added, so building them does not trigger it, and buildPanels runs later
    // still, which is why P_Vajh is tested for null.
    connect(cxGrid1, &QTabWidget::currentChanged, this, [this](int level) {
        const int kind = level >= 3 ? 3 : level;
        if (C_V_Kind->currentIndex() != kind)
            C_V_Kind->setCurrentIndex(kind);
        if (P_Vajh && P_Vajh->isVisible())
            showChooser(false);
    });
}

void TFResidVajh::buildFooter(QWidget* area)
{
    auto* g = new QGridLayout(area);
    Label16 = valueLabel(area, "Label16");
    Label4 = valueLabel(area, "Label4");
    Ed_TotPrice = figureBox(area, "Ed_TotPrice");
    cxTakhfif = tavrik::ui::MakeMoneyBox(area, "cxTakhfif");
    cxTakhfif->setMaximumWidth(160);
    Ed_VajhKhales = figureBox(area, "Ed_VajhKhales");
    Ed_LastMande = figureBox(area, "Ed_LastMande");
    LastTash = valueLabel(area, "LastTash");
    LastTash->setMinimumWidth(24);
    addCaptioned(
        g, 0, 0,
        {{QStringLiteral("تعداد اقلام :"), Label16}, {QStringLiteral("سري رسيد وجه :"), Label4}});
    // These three labels get no text here because their wording depends on the direction.
    // setupByKind looks them up by object name, so the names must match on both sides.
    auto* label7 = new QLabel(area);
    label7->setObjectName(QStringLiteral("Label7"));
    auto* label25 = new QLabel(area);
    label25->setObjectName(QStringLiteral("Label25"));
    auto* label26 = new QLabel(area);
    label26->setObjectName(QStringLiteral("Label26"));
    g->addWidget(label25, 1, 0);
    g->addWidget(cxTakhfif, 1, 1);
    g->addWidget(label7, 1, 2);
    g->addWidget(Ed_TotPrice, 1, 3);
    g->addWidget(label26, 2, 0);
    g->addWidget(Ed_VajhKhales, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("مانده حساب نهايي شخص :"), area), 2, 2);
    auto* last = new QHBoxLayout;
    last->addWidget(Ed_LastMande);
    last->addWidget(LastTash);
    g->addLayout(last, 2, 3);

    cxHeader1 = new QWidget(area);
    cxHeader1->setObjectName(QStringLiteral("cxHeader1"));
    auto* bar = new QHBoxLayout(cxHeader1);
    bar->setContentsMargins(0, 0, 0, 0);
    // The first string of each pair becomes the button's object name, and the connect calls below
    // find the buttons by it. A name changed in one place only would leave findChild returning
    // null and the button without an action.
    const std::pair<const char*, QString> sections[] = {
        {"Sec_Ras", QStringLiteral("راس گيري =F5")},
        {"Sec_Edit", QStringLiteral(" اصلاح وجه = F4")},
        {"Sec_Delete", QStringLiteral("حذف وجه =  F3 ")},
        {"Sec_New", QStringLiteral("ثبت وجه جديد = F2")}};
    for (const auto& [name, caption] : sections) {
        QPushButton* b =
            MakeButton(cxHeader1, name, caption, {}, {}, tavrik::ui::ButtonKeys::NoFocus);
        b->setFlat(true);
        bar->addWidget(b);
    }
    connect(cxHeader1->findChild<QPushButton*>(QStringLiteral("Sec_Ras")), &QPushButton::clicked,
            this, &TFResidVajh::ShowAverageDueDate);
    connect(cxHeader1->findChild<QPushButton*>(QStringLiteral("Sec_Edit")), &QPushButton::clicked,
            this, &TFResidVajh::CorrectLine);
    connect(cxHeader1->findChild<QPushButton*>(QStringLiteral("Sec_Delete")), &QPushButton::clicked,
            this, &TFResidVajh::DeleteCurrentLine);
    connect(cxHeader1->findChild<QPushButton*>(QStringLiteral("Sec_New")), &QPushButton::clicked,
            this, &TFResidVajh::NewLine);
    g->addWidget(cxHeader1, 3, 0, 1, 4);
    // textChanged also fires when the program sets the text, so showTotals raises m_writing around
    // its own write to keep discountChanged quiet.
    connect(cxTakhfif, &QLineEdit::textChanged, this, &TFResidVajh::discountChanged);
}

void TFResidVajh::buildPanels()
{
    // This panel is a child of the window but is not added to its layout, so it floats above the
    // other areas. It is sized once by adjustSize and positioned by showChooser each time it
    // opens.
    P_Vajh = new QWidget(this);
    P_Vajh->setObjectName(QStringLiteral("P_Vajh"));
    P_Vajh->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(P_Vajh);
    // Listed in level order, which is not the order of the numbers in the object names: index 2 is
    // cxButton4 and index 4 is cxButton3.
    const std::pair<const char*, QString> buttons[5] = {
        {"cxButton1", QStringLiteral("وجــــــه نقد")},
        {"cxButton2", QStringLiteral("وجـــــه مدتي (چک)")},
        {"cxButton4",
         m_payment ? QStringLiteral("عودت اسناد دريافتي") : QStringLiteral("عودت اسناد پرداختي")},
        {"cxButton5", QStringLiteral("واگذاري اسناد دريافتي")},
        {"cxButton3", QStringLiteral("کسر از کارت اعتباري")}};
    for (int i = 0; i < 5; ++i) {
        ChooserButtons[i] = MakeButton(P_Vajh, buttons[i].first, buttons[i].second, {}, {},
                                       tavrik::ui::ButtonKeys::EnterPresses);
        v->addWidget(ChooserButtons[i]);
        const int kind = i >= 3 ? 3 : i;
        // The panel is closed before the line is started because closing it re-enables the areas
        // behind it, and StartNewLine ends by giving focus to a list there. A disabled list could
        // not take that focus.
        connect(ChooserButtons[i], &QPushButton::clicked, this, [this, kind] {
            C_V_Kind->setCurrentIndex(kind);
            showChooser(false);
            StartNewLine(kind);
        });
    }
    ChooserButtons[m_payment ? 4 : 3]->hide();
    P_Vajh->adjustSize();
    P_Vajh->hide();

    P_Refrence = new QWidget(this);
    P_Refrence->setObjectName(QStringLiteral("P_Refrence"));
    P_Refrence->setAutoFillBackground(true);
    auto* g = new QGridLayout(P_Refrence);
    g->addWidget(new QLabel(QStringLiteral("مشخصات سند مرجع"), P_Refrence), 0, 0, 1, 2);
    cx_RefNu = tavrik::ui::MakeTextBox(P_Refrence, "cx_RefNu", 30);
    cx_RefDate = new tavrik::ui::MaskedDateEdit(P_Refrence);
    cx_RefDate->setObjectName(QStringLiteral("cx_RefDate"));
    cx_RefNot = tavrik::ui::MakeTextBox(P_Refrence, "cx_RefNot", 200);
    dxButton8 = MakeButton(P_Refrence, "dxButton8", QStringLiteral("تائيد"), {}, {},
                           tavrik::ui::ButtonKeys::EnterPresses);
    addCaptioned(g, 1, 0, {{QStringLiteral("شماره :"), cx_RefNu}});
    addCaptioned(g, 2, 0, {{QStringLiteral("تاريخ  :"), cx_RefDate}});
    addCaptioned(g, 3, 0, {{QStringLiteral("شرح  :"), cx_RefNot}});
    g->addWidget(dxButton8, 4, 1);
    connect(dxButton8, &QPushButton::clicked, this, &TFResidVajh::hideReferencePanel);
    P_Refrence->adjustSize();
    P_Refrence->hide();
}

// Fills the key table that eventFilter consults through isMappedKey and runKey. Keys that mean
// something special in one particular box are handled in eventFilter before this table is reached.
void TFResidVajh::mapKeys()
{
    const auto none = Qt::NoModifier;
    mapKey(Qt::Key_F3, Qt::ControlModifier, [this] { ChooseParty(); });
    mapKey(Qt::Key_F3, none, [this] { DeleteCurrentLine(); });
    // The cleared selection is what steers NewLine: with a kind still selected it would start a
    // line straight away, while with none it goes on to the chooser panel, provided a party is
    // set.
    mapKey(Qt::Key_F2, Qt::ControlModifier, [this] {
        C_V_Kind->setCurrentIndex(-1);
        C_V_Kind->setFocus();
        C_V_Kind->showPopup();
        NewLine();
    });
    mapKey(Qt::Key_F2, none, [this] { NewLine(); });
    mapKey(Qt::Key_F4, none, [this] { CorrectLine(); });
    mapKey(Qt::Key_F4, Qt::ShiftModifier, dxButton5);
    mapKey(Qt::Key_F5, none, [this] { ShowAverageDueDate(); });
    mapKey(Qt::Key_F6, none, [this] { Edit2->setFocus(); });
    mapKey(Qt::Key_F7, none, [this] {
        if (cxTakhfif->isEnabled())
            cxTakhfif->setFocus();
    });
    mapKey(Qt::Key_M, Qt::ShiftModifier, [this] { ShowReferencePanel(); });
    mapKey(Qt::Key_Escape, none, [this] { escape(); });
    // Ctrl+1 to Ctrl+4 follow the visible tabs, so the fourth key leads to level 3 for a payment
    // and level 4 for a receipt. Each is mapped twice because Qt reports digits from the numeric
    // keypad with an extra KeypadModifier.
    for (int i = 0; i < 4; ++i) {
        const int level = i == 3 ? (m_payment ? 3 : 4) : i;
        mapKey(Qt::Key_1 + i, Qt::ControlModifier, [this, level] { ShowLevel(level); });
        mapKey(Qt::Key_1 + i, Qt::ControlModifier | Qt::KeypadModifier,
               [this, level] { ShowLevel(level); });
    }
}

// Sets everything whose wording or content depends on the direction. It runs again for each new
// document, so the combo is cleared before it is filled; otherwise its four entries would pile up
// and their indexes would no longer match the kinds 0 to 3.
void TFResidVajh::setupByKind()
{
    const bool r = !m_payment;
    setWindowTitle(r ? ResidTexts::ReceiptCaption : ResidTexts::PaymentCaption);
    dxButton6->setText(r ? QStringLiteral("پرداخت کننده  Ctrl+F3")
                         : QStringLiteral("دريافت کننده  Ctrl+F3"));
    findChild<QLabel*>(QStringLiteral("Label25"))
        ->setText(r ? QStringLiteral("تخفيف در هنگام دريافت وجه (F7):")
                    : QStringLiteral("تخفيف در هنگام پرداخت وجه (F7):"));
    findChild<QLabel*>(QStringLiteral("Label7"))
        ->setText(r ? QStringLiteral("مبلغ نهايي که از حساب شخص کسر مي شود :")
                    : QStringLiteral("مبلغ نهايي که به حساب شخص اضافه مي شود :"));
    findChild<QLabel*>(QStringLiteral("Label26"))
        ->setText(r ? QStringLiteral("مبلغ خالص وجه دريافتي :")
                    : QStringLiteral("مبلغ خالص وجه پرداختي :"));
    C_V_Kind->clear();
    C_V_Kind->addItems({QStringLiteral("وجــــه نـــــقد"), QStringLiteral("وجه مدتي (چک) ")});
    if (r)
        C_V_Kind->addItems({QStringLiteral("عودت اسناد پرداختي"), QStringLiteral("کسر از کارت")});
    else
        C_V_Kind->addItems(
            {QStringLiteral("عودت اسناد دريافتي"), QStringLiteral("واگذاري اسناد دريافتي")});
    // Qt selects the first entry when items are added to an empty combo. The selection is undone
    // here because NewLine reads any index from 0 up as a kind already chosen.
    C_V_Kind->setCurrentIndex(-1);
    // The account code read here is handed to the party picker as Demand_Code_On in ChooseParty;
    // receipts and payments read it from different columns.
    PCode_Tarafe_ResidVajh =
        Query::scalar(m_c, r ? QStringLiteral("SELECT MAX(Acc_Bestan) FROM AutoCode")
                             : QStringLiteral("SELECT MAX(Acc_Bedeh) FROM AutoCode"))
            .toString()
            .trimmed();
}

// Resets the window and opens a fresh stored document. It does not drop the one m_copyId named
// before, so a caller that wants that gone must do it first, as RecallUnfinished does. Totals,
// item count and discount are not reset by hand but follow from the header read at the end.
void TFResidVajh::StartNewDocument()
{
    showChooser(false);
    setAreasEnabled(true);
    for (auto* m : m_models)
        m->clear();
    for (QLabel* l :
         {Label12, Label19, Label21, Label27, Label23, Tashkhis, LastTash, Label16, Label4})
        l->clear();
    L_SH_MANDE->setText(QStringLiteral("0"));
    QPalette p = Label12->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 242));
    Label12->setPalette(p);
    m_balance = {};
    PartyName.clear();
    CodeTarafHesabResidVajh = PartyKind::None;
    AccCodeTarafResidVajh.clear();
    GuyCodeTarafResidVajh.clear();
    dxButton5->setEnabled(false);
    Edit2->clear();
    cx_RefNu->clear();
    cx_RefNot->clear();
    EdTarikh->setText(DateTimeToSolarText(Clock::today()));
    // The number is proposed before the document is created. If any of these steps throws,
    // m_copyId becomes 0, and then Refresh_Detail empties the lists without a query and
    // discountChanged writes nothing.
    try {
        setupByKind();
        Edit1->setText(QString::number(ProposedMoneyNumber(m_c)));
        m_copyId = NewMoneyDocument(m_c, !m_payment);
    } catch (const std::exception& e) {
        showDbError(e);
        m_copyId = 0;
    }
    Label4->setText(m_copyId > 0 ? QString::number(m_copyId) : QString());
    qCInfo(m_log).noquote() << (m_payment ? "payment" : "receipt") << "document" << m_copyId;
    Refresh_Detail();
    AssighHeadeTempToForm();
    // If the first tab is already current, no currentChanged signal follows and the combo stays
    // unselected as setupByKind left it. Coming from another tab, the handler sets the combo to
    // kind 0.
    ShowLevel(0);
}

// A window can be shown more than once, for example after being minimised or hidden, but the party
// is asked for on the first showing only. The zero timer lets the show event finish before the
// modal picker starts its own event loop.
void TFResidVajh::showEvent(QShowEvent* e)
{
    DocumentEditor::showEvent(e);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // The party first; the picker opens once the window stands.
    QTimer::singleShot(0, this, [this] {
        ChooseParty();
        C_V_Kind->setFocus();
    });
}

// Reloads the header from storage and shows it. It has to be called after each change to lines or
// discount, since nothing here adds up the lists. When no header can be read, a default
// MoneyHeader is shown in its place.
void TFResidVajh::AssighHeadeTempToForm()
{
    std::optional<MoneyHeader> h;
    try {
        h = ReadMoneyHeader(m_c, m_copyId);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    showTotals(h.value_or(MoneyHeader{}));
}

void TFResidVajh::showTotals(const MoneyHeader& h)
{
    Label16->setText(QString::number(h.items));
    // The order must match the level numbers, because sums[i] is written to the box of level i.
    // The sum of the hidden level is filled in as well.
    const Currency sums[5] = {h.cash, h.cheques, h.returned, h.assigned, h.cards};
    for (int i = 0; i < 5; ++i)
        Sums[i]->setText(RialsText(sums[i]));
    // While the user is typing in the discount box its text is left alone, so that the cursor does
    // not jump and a half-typed figure is not reformatted. Otherwise it is rewritten only when it
    // is empty or differs from the stored discount.
    if (!cxTakhfif->hasFocus() &&
        (cxTakhfif->text().isEmpty() || cxTakhfif->currency().value_or(Currency()) != h.discount)) {
        // Without this flag the setText below would reach discountChanged, which would store the
        // value and reload the header, and so come back into this method.
        m_writing = true;
        cxTakhfif->setText(h.discount.toFixed(0));
        m_writing = false;
    }
    Ed_TotPrice->setText(RialsText(h.total));
    // m_total must be set before updateBalance, which combines it with the party's balance.
    // ChooseParty also reads it to decide whether changing the party needs a question.
    m_total = h.total;
    Ed_VajhKhales->setText(RialsText(h.net()));
    updateBalance();
    qCInfo(m_log).noquote() << "document" << m_copyId << "items" << h.items << "total"
                            << h.total.whole();
}

void TFResidVajh::updateBalance()
{
    const Balance last = FinalBalance(!m_payment, m_balance, m_total);
    Ed_LastMande->setText(RialsText(last.amount));
    LastTash->setText(last.side);
}

// Rereads all five levels by the document key and makes the last line of each list current: with 3
// lines, row 2 is selected. Callers that care about a certain line must therefore remember its key
// and look it up again afterwards. A read that fails ends the loop, and the levels after it keep
// what they had.
void TFResidVajh::Refresh_Detail()
{
    for (int level = 0; level < 5; ++level) {
        try {
            m_models[level]->setLines(
                m_copyId > 0 ? ReadMoneyLines(m_c, m_copyId, kLevelKinds[level], !m_payment)
                             : QList<MoneyLine>());
        } catch (const std::exception& e) {
            showDbError(e);
            return;
        }
        if (const int n = Views[level]->rowCount())
            Views[level]->setCurrentCell(n - 1, 0);
    }
}

// Feeds date and amount of the lines into the calculator and tells whether there were any. Card
// lines (level 4) are outside the loop, and the hidden level 3 is skipped for receipts, so a
// receipt contributes levels 0 to 2 and a payment levels 0 to 3.
bool TFResidVajh::TEST_RAS(TFPurchasep& calculator) const
{
    bool any = false;
    for (int level = 0; level < 4; ++level) {
        if (!cxGrid1->isTabVisible(level))
            continue;
        for (const MoneyLine& line : m_models[level]->lines()) {
            calculator.appendRow({line.shDate, line.price, QString()});
            any = true;
        }
    }
    return any;
}

void TFResidVajh::ShowAverageDueDate()
{
    TFPurchasep calculator(this);
    calculator.setPage(TFPurchasep::Tb_Cheqe);
    // The calculation runs only if at least one line was passed on; the calculator window opens
    // either way, so it can also be used empty.
    if (TEST_RAS(calculator))
        calculator.Purchasep();
    calculator.exec();
}

// Stores the discount on each change of the text, not on leaving the box: typing 250 digit by
// digit stores 2, then 25, then 250. Text that gives no amount is stored as a default Currency.
// The reload that follows leaves the box alone as long as it has the focus.
void TFResidVajh::discountChanged()
{
    if (m_writing || m_copyId <= 0)
        return;
    try {
        SetDiscount(m_c, m_copyId, cxTakhfif->currency().value_or(Currency()));
    } catch (const std::exception& e) {
        showDbError(e);
    }
    AssighHeadeTempToForm();
}

void TFResidVajh::ChooseParty()
{
    // Once the document has a total, its lines were entered with the earlier party's account, so a
    // change is confirmed first. With a zero total the picker opens without a question.
    if (!m_total.isZero() && ShowQuestionMessage(ResidTexts::ChangeParty) != mrYes)
        return;
    app::ui::TFSelectTarafHesab picker(this, m_c);
    picker.TH_ViewKind = app::ui::THVK_Guys;
    picker.Demand_Code_On = PCode_Tarafe_ResidVajh;
    if (picker.exec() == QDialog::Accepted) {
        const app::ui::TTarafHesabValue& v = picker.Selected_TH;
        Party p;
        // Translates the picker's kind into PartyKind. A kind outside the three listed ones
        // becomes None, which brings up a message and then makes takeParty clear the party.
        p.kind = v.TH_SelectedKind == app::ui::SK_GuyCode     ? PartyKind::Person
                 : v.TH_SelectedKind == app::ui::SK_AccCode   ? PartyKind::Account
                 : v.TH_SelectedKind == app::ui::Sk_Personnel ? PartyKind::Personnel
                                                              : PartyKind::None;
        if (p.kind == PartyKind::None)
            ShowInfoMessage(ResidTexts::NoPersons);
        p.code = v.TH_Code;
        p.name = v.TH_Name;
        p.tel = v.TH_Tell;
        p.credit = Currency::parse(v.TH_Credit).value_or(Currency());
        // For an account the chosen code is itself the account; for a person or personnel the
        // account comes separately in TH_Dem_AccCode. That second field also fills in when an
        // account was returned with an empty code.
        p.account = p.kind == PartyKind::Account ? v.TH_Code : v.TH_Dem_AccCode;
        if (p.account.isEmpty())
            p.account = v.TH_Dem_AccCode;
        takeParty(p);
    } else if (Label27->text().isEmpty()) {
        // A cancelled picker keeps an earlier party. Only when no account is on display is the
        // kind set to None, which makes NewLine ask for a party again.
        CodeTarafHesabResidVajh = PartyKind::None;
        dxButton5->setEnabled(false);
    }
    updateBalance();
}

// Makes the given party the current one in the members, the stored document and the labels. With
// kind None it only clears the members and labels and returns before anything is stored. The
// extra-options button is enabled for persons and personnel, not for plain accounts.
void TFResidVajh::takeParty(const Party& p)
{
    CodeTarafHesabResidVajh = p.kind;
    dxButton5->setEnabled(p.kind == PartyKind::Person || p.kind == PartyKind::Personnel);
    if (p.kind == PartyKind::None) {
        AccCodeTarafResidVajh.clear();
        GuyCodeTarafResidVajh.clear();
        for (QLabel* l : {Label12, Label19, Label21, Label27, Label23})
            l->clear();
        PartyName.clear();
        return;
    }
    AccCodeTarafResidVajh = p.account;
    // An account has no person code, so this stays empty for it and Label21 shows nothing.
    // AccCodeTarafResidVajh is the one that the line-saving calls use in every case.
    GuyCodeTarafResidVajh = p.kind == PartyKind::Account ? QString() : p.code;
    PartyName = p.name;
    try {
        SetParty(m_c, m_copyId, p.account);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    qCInfo(m_log).noquote() << "party" << p.account;
    Label27->setText(p.account);
    Label12->setText(p.name);
    Label19->setText(p.kind == PartyKind::Account ? QString() : p.tel);
    Label21->setText(GuyCodeTarafResidVajh);
    Label23->setText(p.kind == PartyKind::Person ? RialsText(p.credit) : QString());
    if (p.kind == PartyKind::Person) {
        Currency debit, credit;
        try {
            db::StoredProc sp(m_c, QStringLiteral("usp_Guy_ReView;1"));
            sp.param(QStringLiteral("Guy_Code")) = p.code;
            sp.execProc();
            // The procedure's return value decides what is read: -1 shows the bad-person message,
            // and only 0 fetches the two sums. With any other value both sums keep their defaults,
            // and the balance is worked out from those.
            if (sp.returnValue() == -1)
                ShowInfoMessage(ResidTexts::BadPerson);
            else if (sp.returnValue() == 0) {
                debit = sp.param(QStringLiteral("_SumBedeh")).asCurrency();
                credit = sp.param(QStringLiteral("_SumBestan")).asCurrency();
            }
        } catch (const std::exception& e) {
            app::LogFormError(objectName(), e);
            ShowInfoMessage(ResidTexts::DbOperation);
            return;
        }
        m_balance = BalanceOf(debit, credit);
        L_SH_MANDE->setText(RialsText(m_balance.amount));
        Tashkhis->setText(m_balance.side);
    }
    Edit2->setFocus();
}

// Ignores levels out of range or hidden in this direction, so level 3 does nothing on a receipt. A
// real change of tab also moves the combo, through the currentChanged handler in buildLines.
void TFResidVajh::ShowLevel(int level)
{
    if (level < 0 || level > 4 || !cxGrid1->isTabVisible(level))
        return;
    cxGrid1->setCurrentIndex(level);
}

int TFResidVajh::shownKind() const
{
    const int level = cxGrid1->currentIndex();
    return level >= 3 ? 3 : level;
}

// Disables only the button bar of the footer, not the whole footer, so the discount box stays
// usable while the chooser is open.
void TFResidVajh::setAreasEnabled(bool on)
{
    m_header->setEnabled(on);
    m_linesArea->setEnabled(on);
    cxHeader1->setEnabled(on);
}

void TFResidVajh::showChooser(bool on)
{
    if (!on) {
        // The areas are re-enabled only if the panel was really open. Many methods call
        // showChooser(false) as a first step, and for them it then changes nothing.
        if (P_Vajh->isVisible()) {
            P_Vajh->hide();
            setAreasEnabled(true);
        }
        return;
    }
    setAreasEnabled(false);
    // Centres the panel over the window at its current size: in a window 900 wide, a panel 300
    // wide starts at x = 300. It is worked out at each opening because the window may have been
    // resized.
    P_Vajh->move((width() - P_Vajh->width()) / 2, (height() - P_Vajh->height()) / 2);
    P_Vajh->show();
    P_Vajh->raise();
    ChooserButtons[0]->setFocus();
}

void TFResidVajh::NewLine()
{
    showChooser(false);
    // Both the kind and the account are needed, since a line is stored against the account. After
    // the picker closes the method returns without starting a line, so the user asks for the new
    // line again.
    if (CodeTarafHesabResidVajh == PartyKind::None || AccCodeTarafResidVajh.isEmpty()) {
        ShowInfoMessage(
            QStringLiteral("لطفا\" طرف ") +
            (m_payment ? QStringLiteral("دريافت کننده") : QStringLiteral("پرداخت کننده")) +
            QStringLiteral(" وجه را انتخاب نماييد"));
        ChooseParty();
        return;
    }
    // The combo only tells that some kind was chosen; which one is taken from the visible tab. The
    // two agree because picking an entry switches the tab and switching the tab sets the combo.
    if (C_V_Kind->currentIndex() >= 0) {
        StartNewLine(shownKind());
        return;
    }
    showChooser(true);
}

void TFResidVajh::StartNewLine(int kind)
{
    // The accounts needed for this kind are checked before any dialog opens. If the check fails,
    // the combo is cleared so that the next NewLine offers the choice again, and focus goes to the
    // back button.
    if (!app::CheckVajhAccountsOfKind(m_c, kind)) {
        C_V_Kind->setCurrentIndex(-1);
        dxButton1->setFocus();
        return;
    }
    if (kind == 0) {
        TFVajhNaghd d(this, m_c, !m_payment, this);
        d.AccName_Taraf = PartyName;
        d.EdTarikh->setText(EdTarikh->text());
        d.exec();
        // The lists are reread whatever way the dialog was closed. The combo reset further down
        // has to stay after ShowLevel, because a tab change puts a kind back into the combo.
        Refresh_Detail();
        ShowLevel(0);
    } else if (kind == 2) {
        addReturnedCheque();
        ShowLevel(2);
    }
    // The term-cheque, assigned-cheque and card dialogs are their own windows'.
    C_V_Kind->setCurrentIndex(-1);
    Views[cxGrid1->currentIndex()]->setFocus();
}

// Stores one cash line and passes on the result of AddCashLine: on 1 the lists and totals are
// reloaded, on -1 a message is shown. An exception is logged, shown and turned into 0, so the
// caller sees a code and not a throw.
int TFResidVajh::saveCashLine(const CashLine& line)
{
    int rv = 0;
    try {
        rv = AddCashLine(m_c, m_copyId, !m_payment, AccCodeTarafResidVajh, line);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        // A database error carries its own code and message. For other exceptions the code line of
        // the text stays blank and what() supplies the message.
        const auto* d = dynamic_cast<const db::DbError*>(&e);
        ShowInfoMessage(MoneyTexts::DatabaseInsert + u'\r' + (d ? d->nativeCode() : QString()) +
                        u'\r' + (d ? d->message() : QString::fromUtf8(e.what())));
        return 0;
    }
    if (rv == -1)
        ShowInfoMessage(MoneyTexts::CashLineFailed);
    else if (rv == 1) {
        Refresh_Detail();
        AssighHeadeTempToForm();
    }
    return rv;
}

// Works in three steps: find the party's detail account, list the cheques of the opposite
// direction that can be returned, and store the one picked. A failed query or a cancelled picker
// ends the method before anything is written; after an attempt to store, the screen is reloaded
// whether or not it succeeded.
void TFResidVajh::addReturnedCheque()
{
    QList<RegisterCheque> rows;
    try {
        const QString second = PartyDetailAccount(
            m_c, CodeTarafHesabResidVajh, GuyCodeTarafResidVajh, AccCodeTarafResidVajh, !m_payment);
        rows = ReturnableCheques(m_c, m_copyId, !m_payment, second);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    const std::optional<RegisterCheque> row =
        pickRegisterCheque(this, rows,
                           m_payment ? QStringLiteral("ليست چکهاي دريافتي از :")
                                     : QStringLiteral("ليست چکهاي پرداختني به :"),
                           PartyName);
    if (!row)
        return;
    try {
        if (AddReturnedLine(m_c, m_copyId, !m_payment, AccCodeTarafResidVajh, *row) == -1)
            ShowInfoMessage(MoneyTexts::ReturnedLineFailed);
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        ShowInfoMessage(MoneyTexts::DatabaseInsert + u'\r' + QString::fromUtf8(e.what()));
    }
    Refresh_Detail();
    AssighHeadeTempToForm();
}

void TFResidVajh::CorrectLine()
{
    showChooser(false);
    // The level decides what can be corrected: cash (0) and cheque (1) lines go on to the dialog,
    // returned and assigned ones get a message, and card lines are passed over silently.
    const int level = cxGrid1->currentIndex();
    if (level == 2 || level == 3) {
        ShowInfoMessage(ResidTexts::NotEditable);
        return;
    }
    if (level == 4)
        return;
    const MoneyLine* l = m_models[level]->lineAt(Views[level]->currentRow());
    if (!l)
        return;
    // A copy is needed because the pointer leads into the model's lines, and Refresh_Detail
    // replaces those before line.rowId is used again below.
    const MoneyLine line = *l;
    TFEditVajh d(this, m_c, !m_payment);
    d.ResidVajhID = m_copyId;
    d.AccName_Taraf = PartyName;
    d.fillFrom(line);
    d.setWindowTitle(d.windowTitle() + QStringLiteral(" نام طرف حساب : ") + PartyName);
    if (d.exec() == QDialog::Accepted) {
        try {
            if (line.kind == LineKind::Cash)
                UpdateCashLine(m_c, line.rowId, d.cashLine());
            else
                UpdateChequeLine(m_c, line.rowId, !m_payment, d.chequeEdit());
        } catch (const std::exception& e) {
            showDbError(e);
        }
        Refresh_Detail();
        AssighHeadeTempToForm();
        // The reload made the last row current, so the corrected line is found again by its key.
        // After correcting the first of four lines, this moves the selection from row 3 back to
        // that line.
        const int row = m_models[level]->rowOf(line.rowId);
        if (row >= 0)
            Views[level]->setCurrentCell(row, 0);
    }
}

void TFResidVajh::DeleteCurrentLine()
{
    showChooser(false);
    const int level = cxGrid1->currentIndex();
    const int row = Views[level]->currentRow();
    // The key is taken before the reload because Refresh_Detail moves the selection to the last
    // row. Reading it afterwards would aim the deletion at the last line instead of the one the
    // user stood on.
    const qint64 rowId = m_models[level]->rowIdAt(row);
    Refresh_Detail();
    if (Views[level]->rowCount() == 0)
        return;
    // The question comes after the reload, so the user answers it with the current lines in view,
    // and an empty list ends the method without asking.
    if (ShowQuestionMessage(ResidTexts::DeleteSure) != mrYes)
        return;
    // Every list reads its lines with their key, the returned and assigned ones too.
    const int again = m_models[level]->rowOf(rowId);
    const qint64 target = again >= 0 ? rowId : m_models[level]->rowIdAt(Views[level]->currentRow());
    try {
        DeleteLine(m_c, target);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    Refresh_Detail();
    AssighHeadeTempToForm();
}

void TFResidVajh::RecallUnfinished()
{
    bool anyLine = false;
    for (int level = 0; level < 4; ++level)
        anyLine = anyLine || m_models[level]->rowCount() > 0;
    if (anyLine && ShowQuestionMessage(ResidTexts::RecallEmptyFirst) != mrYes)
        return;
    // The current document is dropped before the picker opens. If that fails the method stops with
    // the document still in use; if it succeeds, m_copyId is zeroed at once so that nothing goes
    // on working with a key that no longer exists.
    try {
        DropMoneyDocument(m_c, m_copyId);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    m_copyId = 0;
    app::TFNCAction picker(this, &m_c);
    picker.TypeNCA = app::TFNCAction::NCA_Resid;
    picker.Taraf_AccCode = AccCodeTarafResidVajh;
    picker.TVajh = m_payment ? 1 : 0;
    // Takes over the picked document by making its key the current one; the lists are then read
    // under that key. Both an accepted dialog and a positive key are required.
    if (picker.exec() == QDialog::Accepted && picker.Action_Id > 0) {
        m_copyId = picker.Action_Id;
        Label4->setText(QString::number(m_copyId));
        qCInfo(m_log).noquote() << "recalled" << m_copyId;
        Refresh_Detail();
        ShowInfoMessage(ResidTexts::Recalled);
        // This read serves only to bring back the description text. The figures are shown by the
        // AssighHeadeTempToForm call that ends the method.
        std::optional<MoneyHeader> h;
        try {
            h = ReadMoneyHeader(m_c, m_copyId);
        } catch (const std::exception& e) {
            showDbError(e);
        }
        Edit2->setText(h ? h->note : QString());
        Views[cxGrid1->currentIndex()]->setFocus();
    } else {
        // A fresh document keeps the chosen party.
        const Party kept{CodeTarafHesabResidVajh, GuyCodeTarafResidVajh, PartyName,
                         Label19->text(),         AccCodeTarafResidVajh, Currency()};
        // The credit text and the balance are saved because StartNewDocument clears both. The kept
        // Party holds only a default credit, so the label's text is what gets restored.
        const QString credit = Label23->text();
        const Balance balance = m_balance;
        StartNewDocument();
        if (kept.kind != PartyKind::None) {
            CodeTarafHesabResidVajh = kept.kind;
            AccCodeTarafResidVajh = kept.account;
            GuyCodeTarafResidVajh = kept.code;
            PartyName = kept.name;
            // StartNewDocument has created a new document that knows nothing of the party, so the
            // account is stored again under the new key. The labels and balance are put back
            // directly, without asking the database for the person's balance a second time.
            SetParty(m_c, m_copyId, kept.account);
            Label12->setText(kept.name);
            Label19->setText(kept.tel);
            Label21->setText(kept.code);
            Label27->setText(kept.account);
            Label23->setText(credit);
            m_balance = balance;
            L_SH_MANDE->setText(RialsText(balance.amount));
            Tashkhis->setText(balance.side);
            dxButton5->setEnabled(kept.kind != PartyKind::Account);
        }
    }
    // Needed for both outcomes: it shows the recalled document's totals, or works out the final
    // balance again now that the kept party's m_balance is back.
    AssighHeadeTempToForm();
}

// Closes the chooser first, since that may re-enable the header, and only then disables header and
// footer. The reverse order could leave the header active behind this panel. hideReferencePanel
// undoes the disabling and must be the way out.
void TFResidVajh::ShowReferencePanel()
{
    showChooser(false);
    m_header->setEnabled(false);
    m_footer->setEnabled(false);
    P_Refrence->move((width() - P_Refrence->width()) / 2, (height() - P_Refrence->height()) / 2);
    P_Refrence->show();
    P_Refrence->raise();
    cx_RefNu->setFocus();
}

void TFResidVajh::hideReferencePanel()
{
    P_Refrence->hide();
    m_header->setEnabled(true);
    m_footer->setEnabled(true);
    Views[cxGrid1->currentIndex()]->setFocus();
}

// Closes one thing at a time: the reference panel first, then the chooser, and only when neither
// is open does Escape leave the window.
void TFResidVajh::escape()
{
    if (P_Refrence->isVisible()) {
        hideReferencePanel();
        return;
    }
    if (P_Vajh->isVisible()) {
        showChooser(false);
        Views[cxGrid1->currentIndex()]->setFocus();
        return;
    }
    leaveWindow();
}

// Completes the description while it is typed. The added tail is selected so that the next
// character replaces it: if "ab" finds "abcd", the text becomes "abcd" with 2 characters selected
// from position 2.
void TFResidVajh::completeDescription(const QString& typed)
{
    // eventFilter sets this flag on Backspace or a full stop. One completion is then skipped,
    // because otherwise the tail just deleted would be filled in again at once.
    if (edFromCode) {
        edFromCode = false;
        return;
    }
    if (typed.isEmpty() || !app::FDM2)
        return;
    const QString found = app::FDM2->Search(typed, 8, m_payment ? 2 : 1, QStringLiteral("Name"));
    // Only a text that is longer than the typed one and begins with it is used, so what the user
    // typed is never altered.
    if (found.size() > typed.size() && found.startsWith(typed)) {
        Edit2->setText(found);
        Edit2->setSelection(int(typed.size()), int(found.size() - typed.size()));
    }
}

void TFResidVajh::pickDescription()
{
    app::TFDefined_Value d(this, &m_c);
    d.Defined_Value_Type = m_payment ? app::DFT_PVajhResid : app::DFT_GVajhResid;
    if (d.exec() != QDialog::Accepted)
        return;
    Edit2->setText(d.GetSelectedNote());
    Edit2->setCursorPosition(int(Edit2->text().size()));
}

void TFResidVajh::numberEntered()
{
    C_V_Kind->setFocus();
}

// The order of the tests decides which meaning a key gets: the reference panel's keys first, then
// the special keys of single boxes, then the mapped shortcuts, and the base class last. Returning
// true consumes the event, while false lets the widget handle it too.
bool TFResidVajh::eventFilter(QObject* o, QEvent* e)
{
    // A date that is not valid brings the focus back to the date box after a message. The event is
    // still passed on, so the box can finish its own focus handling.
    if (e->type() == QEvent::FocusOut && o == EdTarikh &&
        !IsValidSolarDateText(tavrik::ui::MaskedDateEdit::westernDate(EdTarikh->text()))) {
        ShowInfoMessage(ResidTexts::BadDate);
        EdTarikh->setFocus();
        return false;
    }
    // The line edit handles this event after the filter and selects its whole text when reached by
    // Tab. The zero timer places the cursor at the end afterwards, so that typing adds to the
    // description and does not replace it.
    if (e->type() == QEvent::FocusIn && o == Edit2) {
        QTimer::singleShot(0, Edit2,
                           [this] { Edit2->setCursorPosition(int(Edit2->text().size())); });
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return DocumentEditor::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // A drop-down list's own popup keeps its keys.
    if (auto* w = qobject_cast<QWidget*>(o); !w || w->window() != window())
        return false;
    // The panels' own keys go first; the kind chooser takes its buttons' Enter.
    if (P_Refrence->isVisible() && P_Refrence->isAncestorOf(qobject_cast<QWidget*>(o))) {
        if (k->key() == Qt::Key_Escape) {
            hideReferencePanel();
            return true;
        }
        // Enter walks through the panel from number to date to note to the confirm button, and
        // from the button it closes the panel.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == cx_RefNu) {
                cx_RefDate->setFocus();
                cx_RefDate->setCursorPosition(2);
            } else if (o == cx_RefDate) {
                cx_RefNot->setFocus();
            } else if (o == cx_RefNot) {
                dxButton8->setFocus();
            } else {
                hideReferencePanel();
            }
            return true;
        }
        return false;
    }
    // Insert treats a whole number in the box as a code and replaces it with the text found under
    // "Num"; with "12" typed, entry 12 is looked up. Empty or other text opens the list of
    // descriptions instead.
    if (o == Edit2 && k->key() == Qt::Key_Insert) {
        const QString t = Edit2->text().trimmed();
        if (!t.isEmpty() && ParseIntegerText(t) && app::FDM2) {
            Edit2->setText(app::FDM2->Search(t, 8, m_payment ? 2 : 1, QStringLiteral("Num")));
            Edit2->setCursorPosition(int(Edit2->text().size()));
        } else {
            pickDescription();
        }
        return true;
    }
    // Only marks the key and does not consume it. The line edit then changes its text, and the
    // textEdited signal from that change finds the flag already set.
    if (o == Edit2 && (k->key() == Qt::Key_Backspace || k->text() == QLatin1String(".")) &&
        !Edit2->text().isEmpty())
        edFromCode = true;
    // Enter leads through the window: date, number, then from the kind to the description and on
    // to the visible list. On the kind box with nothing selected it opens the drop-down instead,
    // so the choice is not passed over.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        if (o == EdTarikh) {
            Edit1->setFocus();
            return true;
        }
        if (o == C_V_Kind) {
            if (C_V_Kind->currentIndex() < 0)
                C_V_Kind->showPopup();
            else
                Edit2->setFocus();
            return true;
        }
        if (o == cxTakhfif || o == Edit2) {
            Views[cxGrid1->currentIndex()]->setFocus();
            return true;
        }
    }
    if (isMappedKey(k) && runKey(k))
        return true;
    return DocumentEditor::eventFilter(o, e);
}

// Tells whether the window may close, asking only when the stored document has lines. Without
// lines, or when the header cannot be read, it agrees and leaves m_copyId as it is; a document
// with lines is kept by setting m_copyId to 0, so the window no longer refers to it.
bool TFResidVajh::mayLeave()
{
    std::optional<MoneyHeader> h;
    try {
        h = ReadMoneyHeader(m_c, m_copyId);
    } catch (const std::exception& ex) {
        app::LogFormError(objectName(), ex);
    }
    // Every kind of line counts, card deductions too: none is left without the question.
    if (!h || !h->hasLines())
        return true;
    if (ShowQuestionMessage(ResidTexts::LeaveUnsaved) != mrYes)
        return false;
    // A document with lines is never thrown away by leaving its window: it stays among the
    // unfinished documents of its party, to be recalled or deleted there.
    qCInfo(m_log).noquote() << "kept" << m_copyId << "items" << h->items;
    m_copyId = 0;
    return true;
}

void TFResidVajh::leaveWindow()
{
    // Asked before the window closes itself, so that its frame follows at once.
    if (!mayLeave())
        return;
    // Tells closeEvent that the question has been answered, so that close() does not ask a second
    // time.
    m_leaveAsked = true;
    close();
}

// Closing by the window frame arrives here without leaveWindow, so the question is asked now, and
// a refusal ignores the event and keeps the window open. The flag is reset afterwards so that a
// later close asks again.
void TFResidVajh::closeEvent(QCloseEvent* e)
{
    if (!m_leaveAsked && !mayLeave()) {
        e->ignore();
        return;
    }
    m_leaveAsked = false;
    DocumentEditor::closeEvent(e);
}

} // namespace tavrik::treasury::ui
