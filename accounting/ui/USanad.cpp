/*
 * Runs the voucher window: loads a voucher by number, shows its articles and totals, and carries
 * out the changes to it. numberEntered() hands the number to the base class, and loadStored() sets
 * H_A_Num, the key of the article queries, and H_M_Num, the number users see; H_A_Num stays zero
 * until a voucher is loaded. Article changes test the rights and reread the header, call a stored
 * procedure, then reload lines and header, so Fixed, CheckBox1 and CheckBox2 follow the database.
 * Keys pass through eventFilter() before the focused control, and buildKeys() holds the ones
 * shared by the whole window.
 */
#include "accounting/ui/USanad.h"

#include "accounting/ui/UFindCode.h"
#include "accounting/ui/UFindSanad.h"
#include "accounting/ui/UNVoucher.h"
#include "accounting/ui/VoucherTexts.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "app/UDM1.h"
#include "app/ui/ListExport.h"
#include "app/ui/ShareFormPages.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "common/ui/NumberEdit.h"
#include "common/ui/WidgetFactory.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/report/ReportModel.h"
#include "platform/station/ErrorLog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <memory>

Q_LOGGING_CATEGORY(lcVoucher, "tavrik.accounting.voucher", QtWarningMsg)

namespace tavrik::accounting::ui {

using db::Query;
using db::StoredProc;
using documents::LineColumn;
using documents::RialsText;
namespace VT = VoucherTexts;

namespace {

// Zero stands for "no number", so the operation columns stay blank on articles without such a
// link.
QString numberOrEmpty(qint64 n)
{
    return n ? QString::number(n) : QString();
}

// The tick column keeps the pointer and reads the set whenever a cell is drawn, so the set must
// outlive the table's use of these columns. The order of this list fixes the kCol positions below
// it.
QList<LineColumn<VoucherLine>> voucherColumns(const QSet<qint64>* ticked)
{
    using C = LineColumn<VoucherLine>;
    // Takes a pointer to an int member and builds a column that reads that member from whichever
    // line is drawn, blank when it is zero.
    const auto num = [](const char* caption, int VoucherLine::*f) {
        return C{QString::fromUtf8(caption),
                 [f](const VoucherLine& l) { return numberOrEmpty(l.*f); }};
    };
    return {
        C{QStringLiteral("انتخاب رکورد"),
          [ticked](const VoucherLine& l) {
              return ticked->contains(l.rowId) ? QStringLiteral("✓") : QString();
          }},
        C::money(QStringLiteral("بستانکار"), &VoucherLine::credit),
        C::money(QStringLiteral("بدهکار"), &VoucherLine::debit),
        C::of(QStringLiteral("شرح"), &VoucherLine::note),
        C::of(QStringLiteral("نام حساب"), &VoucherLine::accName),
        C::of(QStringLiteral("کد حساب"), &VoucherLine::accCode),
        C::of(QStringLiteral("توضيح حسابدار"), &VoucherLine::comment),
        num("رسيد وجه", &VoucherLine::nuMoney),
        num("تغيير حالت چک", &VoucherLine::nuCsc),
        C{QStringLiteral("ش.عمليات خودکار"),
          [](const VoucherLine& l) { return numberOrEmpty(l.dsId); }},
        num("ب.فروش", &VoucherLine::nuBFO),
        num("ب.خريد", &VoucherLine::nuBKH),
        num("فروش", &VoucherLine::nuFO),
        num("خريد", &VoucherLine::nuKH),
        num("ف.خرده", &VoucherLine::nuRetail),
        num("ف.خدمات", &VoucherLine::nuFOS),
        num("خ.خدمات", &VoucherLine::nuKHS),
        C{QStringLiteral("نوع صدور"),
          [](const VoucherLine& l) {
              return l.autoCreate ? QStringLiteral("اتوماتيک") : QStringLiteral("دستي");
          }},
        C{QStringLiteral("تاريخ درج آرتيکل حسابداري"),
          [](const VoucherLine& l) {
              return l.entered.isValid() ? DateTimeToSolarText(l.entered.date()) + u' ' +
                                               l.entered.time().toString(QStringLiteral("HH:mm"))
                                         : QString();
          }},
    };
}
// Positions in the list of voucherColumns(). Colours, search, export totals and the hidden tick
// column rely on them, so a column inserted among the first six means changing these too.
constexpr int kColCheck = 0, kColCredit = 1, kColDebit = 2, kColNote = 3, kColName = 4,
              kColCode = 5;

// Debit amounts above zero in maroon, credit amounts in navy.
class AmountColours : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base call comes first because it fills in the text tested here. The test looks at the
    // displayed text, so a blank cell and a plain "0" keep the normal colour.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        QStyledItemDelegate::initStyleOption(o, i);
        if ((i.column() == kColDebit || i.column() == kColCredit) && !o->text.isEmpty() &&
            o->text != u"0")
            o->palette.setColor(QPalette::Text,
                                i.column() == kColDebit ? QColor(128, 0, 0) : QColor(0, 0, 128));
    }
};

QLabel* stripLabel(QWidget* p, const char* name, const QString& text)
{
    auto* l = new QLabel(text, p);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The form the search compares with. A whole amount displayed as 1,250,000 becomes 1250000, so
// digits typed without separators find it; an amount with a fraction goes through toString().
QString plainAmount(Currency c)
{
    return c.isWhole() ? RialsText(c).remove(u',') : c.toString();
}

} // namespace

// Builds the controls first, then the layout, the key map and the event filters, and looks for a
// voucher last. No voucher is loaded here: setArgs() or Show_Form() does that with the number left
// in the box.
TFSanad::TFSanad(QWidget* owner, db::Connection& c)
    : DocumentEditor(owner, c, VoucherKind(), lcVoucher(), "FSanad", "SEdit1")
{
    setWindowTitle(VT::Caption);
    setMinimumSize(800, 560);
    // The base class's navigation buttons give way to BtnBack and BtnForward, which go through
    // StepVoucher() as the page keys do.
    NavFirst->hide();
    NavPrev->hide();
    NavNext->hide();
    NavLast->hide();
    // Accepts Latin, Persian and Arabic-Indic digits, the last two being the escaped ranges, and
    // also an empty box.
    m_number->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9\u06F0-\u06F9\u0660-\u0669]*")), m_number));
    m_number->setMaximumWidth(110);
    BtnBack = tavrik::ui::MakeButton(this, "BtnBack", QStringLiteral("<"), {}, {},
                                     tavrik::ui::ButtonKeys::NoFocus);
    BtnForward = tavrik::ui::MakeButton(this, "BtnForward", QStringLiteral(">"), {}, {},
                                        tavrik::ui::ButtonKeys::NoFocus);
    connect(BtnBack, &QPushButton::clicked, this, [this] { StepVoucher(false); });
    connect(BtnForward, &QPushButton::clicked, this, [this] { StepVoucher(true); });
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setInputMask(QStringLiteral("9999/99/99;_"));
    Edit1->setReadOnly(true);
    Edit1->setLayoutDirection(Qt::LeftToRight);
    Edit1->setMinimumWidth(100);
    Edit1->setMaximumWidth(110);
    Edit1->installEventFilter(this);
    BtnChangeDate = tavrik::ui::MakeButton(this, "BtnChangeDate", QStringLiteral("تغيير تاريخ سند"),
                                           {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    connect(BtnChangeDate, &QPushButton::clicked, this, &TFSanad::ChangeDate);
    LblFixed = stripLabel(this, "LblFixed", {});
    LblBalanced = stripLabel(this, "LblBalanced", {});
    BtnSearchSanad =
        tavrik::ui::MakeButton(this, "BtnSearchSanad", QStringLiteral("جستجوي سند = Ctrl+Space"),
                               {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    connect(BtnSearchSanad, &QPushButton::clicked, this, &TFSanad::SearchVoucher);
    BtnMenu = tavrik::ui::MakeButton(this, "BtnMenu", QStringLiteral("امکانات سند"), {}, {},
                                     tavrik::ui::ButtonKeys::NoFocus);

    // The voucher menu.
    VoucherMenu = new QMenu(this);
    VoucherMenu->setLayoutDirection(Qt::RightToLeft);
    QMenu* show = VoucherMenu->addMenu(QStringLiteral("نوع نمايش رکوردها"));
    ActAll = show->addAction(QStringLiteral("تمامي رکوردهاي سند"),
                             [this] { setFilter(ArticleFilter::All); });
    ActAuto = show->addAction(QStringLiteral("فقط رکوردهايي با ثبت خودکار"),
                              [this] { setFilter(ArticleFilter::Automatic); });
    ActManual = show->addAction(QStringLiteral("فقط رکوردهايي با ثبت دستي"),
                                [this] { setFilter(ArticleFilter::Manual); });
    QMenu* order = VoucherMenu->addMenu(QStringLiteral("نوع چيدن رکوردها"));
    ActByNature = order->addAction(QStringLiteral("بر حسب ماهيت حسابها"),
                                   [this] { setOrder(ArticleOrder::ByNature); });
    ActByEntry = order->addAction(QStringLiteral("بر حسب زمان وقوع و ثبت رکورد"),
                                  [this] { setOrder(ArticleOrder::ByEntry); });
    for (QAction* a : {ActAll, ActAuto, ActManual, ActByNature, ActByEntry})
        a->setCheckable(true);
    ActAll->setChecked(true);
    ActByNature->setChecked(true);
    VoucherMenu->addAction(QStringLiteral("(Ctrl+P)چاپ سند"), this, &TFSanad::PrintVoucher);
    QMenu* exp = VoucherMenu->addMenu(QStringLiteral("استخراج داده هاي سند"));
    // The loop index becomes the tag given to ExportVoucher(). It is captured by value because the
    // menu action runs long after the loop has ended.
    for (int tag = 0; tag < 4; ++tag)
        exp->addAction(app::ui::ListExportTexts::Items[tag], [this, tag] { ExportVoucher(tag); });
    VoucherMenu->addAction(QStringLiteral("تنظيم توضيحات سند"), this, &TFSanad::SetDescription);
    VoucherMenu->addAction(QStringLiteral(" ادغام داده هاي سند با سند ديگر"), this,
                           &TFSanad::MergeVoucher);
    ActCopySelection =
        VoucherMenu->addAction(QStringLiteral("امکان انتخاب آرتيکل جهت کپي داده هاي سند"), this,
                               &TFSanad::ToggleCopySelection);
    ActCopySelection->setCheckable(true);
    VoucherMenu->addAction(QStringLiteral("(Ctrl+N) ايجاد سند حسابداري جديد"), this,
                           &TFSanad::NewVoucherWithNumber);
    ActImport = VoucherMenu->addAction(QStringLiteral("ورود اطلاعات از اکسل"), this,
                                       &TFSanad::ImportArticles);
    BtnMenu->setMenu(VoucherMenu);

    SanadNote = tavrik::ui::MakeShownBox(this, "SanadNote", false);
    for (int k = 0; k < 4; ++k) {
        TreeLabels[k] =
            stripLabel(this, QByteArray("LblTree" + QByteArray::number(k + 1)).constData(), {});
        TreeLabels[k]->setMinimumWidth(120);
    }

    // The new-article panel.
    PNewRecord = new QFrame(this);
    PNewRecord->setObjectName(QStringLiteral("PNewRecord"));
    PNewRecord->setFrameShape(QFrame::StyledPanel);
    edtCodeHesab = tavrik::ui::MakeTextBox(PNewRecord, "edtCodeHesab", 20);
    edtCodeHesab->setLayoutDirection(Qt::LeftToRight);
    edtCodeHesab->setMaximumWidth(130);
    lblAccName = stripLabel(PNewRecord, "lblAccName", {});
    lblAccName->setMinimumWidth(160);
    btnChangeCode =
        tavrik::ui::MakeButton(PNewRecord, "btnChangeCode", QStringLiteral("تغيير کد حساب"), {}, {},
                               tavrik::ui::ButtonKeys::NoFocus);
    // The code typed so far becomes the picker's filter. Closing the picker without a choice
    // empties the code box, see pickArticleAccount().
    connect(btnChangeCode, &QPushButton::clicked, this,
            [this] { pickArticleAccount(edtCodeHesab->text().trimmed()); });
    edtNoteHesab = tavrik::ui::MakeTextBox(PNewRecord, "edtNoteHesab", kArticleNoteLength);
    edtBedeh = tavrik::ui::MakeMoneyBox(PNewRecord, "edtBedeh", true);
    edtBestan = tavrik::ui::MakeMoneyBox(PNewRecord, "edtBestan", true);
    tavrik::ui::ShowAmountAsMoney(edtBedeh);
    tavrik::ui::ShowAmountAsMoney(edtBestan);
    edtDescHesab = new QPlainTextEdit(PNewRecord);
    edtDescHesab->setObjectName(QStringLiteral("edtDescHesab"));
    edtDescHesab->setTabChangesFocus(true);
    edtDescHesab->setMaximumHeight(40);
    btnSaveNewArtice =
        tavrik::ui::MakeButton(PNewRecord, "btnSaveNewArtice", QStringLiteral("ثبت آرتيکل"), {}, {},
                               tavrik::ui::ButtonKeys::NoFocus);
    btnCancelSave = tavrik::ui::MakeButton(PNewRecord, "btnCancelSave", QStringLiteral("پاک کردن"),
                                           {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    connect(btnSaveNewArtice, &QPushButton::clicked, this, &TFSanad::SaveFromPanel);
    connect(btnCancelSave, &QPushButton::clicked, this, &TFSanad::ClearPanel);
    {
        auto* g = new QGridLayout(PNewRecord);
        g->setContentsMargins(4, 2, 4, 2);
        g->addWidget(new QLabel(QStringLiteral("کد حساب :"), PNewRecord), 0, 0);
        g->addWidget(edtCodeHesab, 0, 1);
        g->addWidget(lblAccName, 0, 2);
        g->addWidget(btnChangeCode, 0, 3);
        g->addWidget(new QLabel(QStringLiteral("شرح آرتیکل :"), PNewRecord), 0, 4);
        g->addWidget(edtNoteHesab, 0, 5, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("بدهکار :"), PNewRecord), 1, 0);
        g->addWidget(edtBedeh, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("بستانکار :"), PNewRecord), 1, 2);
        g->addWidget(edtBestan, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("توضیح :"), PNewRecord), 1, 4);
        g->addWidget(edtDescHesab, 1, 5);
        g->addWidget(btnSaveNewArtice, 1, 6);
        g->addWidget(btnCancelSave, 1, 7);
        g->setColumnStretch(5, 1);
    }

    // The search inside the voucher.
    EdSearch = tavrik::ui::MakeTextBox(this, "EdSearch", 100);
    CbSearchFrom = new QComboBox(this);
    CbSearchFrom->setObjectName(QStringLiteral("CbSearchFrom"));
    CbSearchFrom->addItems({QStringLiteral("از اول سند"), QStringLiteral("از محل فعلي")});
    CbSearchFrom->setFocusPolicy(Qt::NoFocus);
    auto* relative = tavrik::ui::MakeButton(this, "BtnRelSearch", QStringLiteral("جستجوي نسبي  F8"),
                                            {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    auto* absolute = tavrik::ui::MakeButton(this, "BtnAbsSearch", QStringLiteral("جستجوي مطلق F7"),
                                            {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    connect(relative, &QPushButton::clicked, this, [this] { SearchInside(false); });
    connect(absolute, &QPushButton::clicked, this, [this] { SearchInside(true); });
    // A changed search text forgets the last hit, so the next search starts at the first row even
    // when the box says to go on from the current place.
    connect(EdSearch, &QLineEdit::textChanged, this, [this] { FindVlaueInRecord = false; });

    // The articles.
    m_lines = new VoucherLineTable(voucherColumns(&m_ticked), this);
    View1 = new documents::ui::LineTableView(this, "View1", m_lines);
    View1->setItemDelegate(new AmountColours(View1));
    // Shown by ToggleCopySelection() while articles are being ticked for a copy.
    View1->setColumnHidden(kColCheck, true);
    View1->horizontalHeader()->setStretchLastSection(false);
    View1->verticalHeader()->hide();
    View1->setColumnWidth(kColNote, 220);
    View1->setColumnWidth(kColName, 160);
    connect(View1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showAccountTree(); });
    // In copy mode a double click on the tick column turns the tick over. Elsewhere it follows the
    // article's link, except in a branch installation, where a double click opens nothing.
    connect(View1, &documents::ui::LineTableView::cellDoubleClicked, this, [this](int, int column) {
        if (m_copyMode && column == kColCheck) {
            if (const VoucherLine* l = currentLine())
                setTicked(l->rowId, !m_ticked.contains(l->rowId));
            return;
        }
        if (!app::Installation.IsBranch)
            View_Cell();
    });
    EdBedeh = tavrik::ui::MakeShownBox(this, "EdBedeh");
    EdBestan = tavrik::ui::MakeShownBox(this, "EdBestan");
    // These five labels share one place in the footer, and showBalance() decides which of them are
    // visible.
    LblMandehCaption = stripLabel(this, "LblMandehCaption", QStringLiteral("مانده تا تراز سند :"));
    LblMandeh = stripLabel(this, "LblMandeh", {});
    LblBedehPlus = stripLabel(this, "LblBedehPlus", QStringLiteral("بدهکار +"));
    LblBestanPlus = stripLabel(this, "LblBestanPlus", QStringLiteral("بستانکار +"));
    LblTaraz = stripLabel(this, "LblTaraz", QStringLiteral("تــــــــراز اسـت"));

    // The button pages: the main one and the copy selection's.
    ButtonPages = new QStackedWidget(this);
    auto* mainPage = new QWidget(ButtonPages);
    BtnRefresh = tavrik::ui::MakeButton(mainPage, "BtnRefresh", QStringLiteral("بروز رساني  F5"),
                                        {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    BtnIssue = tavrik::ui::MakeButton(mainPage, "BtnIssue", QStringLiteral("قطعي کردن   Ctrl+S"),
                                      {}, {}, tavrik::ui::ButtonKeys::NoFocus);
    BtnReturn = tavrik::ui::MakeButton(mainPage, "BtnReturn", QStringLiteral("بازگشت  Esc"), {}, {},
                                       tavrik::ui::ButtonKeys::NoFocus);
    connect(BtnRefresh, &QPushButton::clicked, this, &TFSanad::Refresh);
    connect(BtnIssue, &QPushButton::clicked, this, &TFSanad::IssueVoucher);
    connect(BtnReturn, &QPushButton::clicked, this, &QWidget::close);
    {
        auto* h = new QHBoxLayout(mainPage);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(BtnRefresh);
        h->addWidget(BtnIssue);
        h->addWidget(BtnReturn);
    }
    auto* copyPage = new QWidget(ButtonPages);
    BtnCopy = tavrik::ui::MakeButton(copyPage, "BtnCopy", QStringLiteral("کپي داده هاي سند"), {},
                                     {}, tavrik::ui::ButtonKeys::NoFocus);
    BtnCopyBack = tavrik::ui::MakeButton(copyPage, "BtnCopyBack", QStringLiteral("بازگشت  Esc"), {},
                                         {}, tavrik::ui::ButtonKeys::NoFocus);
    connect(BtnCopy, &QPushButton::clicked, this, &TFSanad::CopyTicked);
    connect(BtnCopyBack, &QPushButton::clicked, this, &TFSanad::ToggleCopySelection);
    {
        auto* h = new QHBoxLayout(copyPage);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(BtnCopy);
        h->addWidget(BtnCopyBack);
    }
    // The page order matters: mainPageShown() tests for index 0, and ToggleCopySelection()
    // switches between 0 and 1.
    ButtonPages->addWidget(mainPage);
    ButtonPages->addWidget(copyPage);

    // The key bar.
    const char* const keyTexts[] = {"Ctrl+P = چاپ سند ", "F4 = ويرايش", "F3 = حذف کردن",
                                    "Ctrl+F2 = ثبت آرتيكل مجدد ", "F2 = اضافه کردن"};
    // The buttons are told apart by index: 0 prints, 1 changes, 2 deletes, 3 adds on the current
    // account and 4 adds a new article. Index 0 is the one that setArgs() and
    // ToggleCopySelection() keep enabled in a window opened for viewing.
    auto* keyBar = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        KeyBar[i] = tavrik::ui::MakeButton(
            this, QByteArray("KeyBar" + QByteArray::number(i)).constData(),
            QString::fromUtf8(keyTexts[i]), {}, {}, tavrik::ui::ButtonKeys::NoFocus);
        KeyBar[i]->setFlat(true);
        keyBar->addWidget(KeyBar[i]);
    }
    // The key bar handlers give the table the focus before they act, so the focus is back on the
    // articles once a dialog or message has closed.
    connect(KeyBar[0], &QPushButton::clicked, this, [this] {
        View1->setFocus();
        PrintVoucher();
    });
    connect(KeyBar[1], &QPushButton::clicked, this, [this] {
        View1->setFocus();
        ChangeArticle();
    });
    connect(KeyBar[2], &QPushButton::clicked, this, [this] {
        View1->setFocus();
        DeleteArticle();
    });
    connect(KeyBar[3], &QPushButton::clicked, this, [this] {
        View1->setFocus();
        NewArticleDialog(true);
    });
    connect(KeyBar[4], &QPushButton::clicked, this, [this] {
        View1->setFocus();
        NewArticleDialog(false);
    });

    // Layout.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("شماره سند :"), this));
    top->addWidget(BtnBack);
    top->addWidget(m_number);
    top->addWidget(BtnForward);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("تاريخ سند :"), this));
    top->addWidget(Edit1);
    top->addWidget(BtnChangeDate);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("وضعيت قطعي بودن :"), this));
    top->addWidget(LblFixed);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("وضعيت تراز :"), this));
    top->addWidget(LblBalanced);
    top->addStretch();
    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(QStringLiteral("شرح سند :"), this));
    second->addWidget(SanadNote, 1);
    second->addWidget(BtnSearchSanad);
    second->addWidget(BtnMenu);
    auto* tree = new QHBoxLayout;
    tree->addWidget(new QLabel(QStringLiteral("    درختواره حساب   "), this));
    const char* marks[] = {"گ", "ک", "م", "ت"};
    for (int k = 0; k < 4; ++k) {
        tree->addWidget(new QLabel(QString::fromUtf8(marks[k]) + u':', this));
        tree->addWidget(TreeLabels[k]);
    }
    tree->addStretch();
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("جستجو در سند  (F6)"), this));
    search->addWidget(EdSearch, 1);
    search->addWidget(new QLabel(QStringLiteral("شرايط جستجو"), this));
    search->addWidget(CbSearchFrom);
    search->addWidget(relative);
    search->addWidget(absolute);
    auto* footer = new QHBoxLayout;
    footer->addWidget(LblMandehCaption);
    footer->addWidget(LblMandeh);
    footer->addWidget(LblBedehPlus);
    footer->addWidget(LblBestanPlus);
    footer->addWidget(LblTaraz);
    footer->addStretch();
    footer->addWidget(new QLabel(QStringLiteral("مبلغ بدهکار "), this));
    footer->addWidget(EdBedeh);
    footer->addWidget(new QLabel(QStringLiteral("مبلغ بستانکار "), this));
    footer->addWidget(EdBestan);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(keyBar, 1);
    bottom->addWidget(ButtonPages);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->addLayout(top);
    outer->addLayout(second);
    outer->addLayout(tree);
    outer->addWidget(PNewRecord);
    outer->addLayout(search);
    outer->addWidget(View1, 1);
    outer->addLayout(footer);
    outer->addLayout(bottom);

    // Has to stay behind the creation of all controls: findChildren() returns the children that
    // exist at that moment, and a box added later would not have its keys filtered.
    buildKeys();
    // Every key reaches the window before the control that has the focus.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);

    // Creation: the strip cleared, no voucher loaded; with no header at all a first one.
    showBalance();
    // On a database without any voucher a first one is created and its number put in the box,
    // where setArgs() finds it. An error is shown and the window still opens, with nothing loaded.
    try {
        if (!LastVoucher(m_c)) {
            New_heads();
            if (const auto last = LastVoucher(m_c))
                m_number->setText(QString::number(last->mNum));
        } else {
            BtnSearchSanad->show();
        }
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

TFSanad::~TFSanad() = default;

// Settles the rights first and then chooses the voucher: the number asked for, else the number
// already in the box, else the newest voucher. m_view is set by the caller's wish or by a
// read-only right, and the change methods test it again.
void TFSanad::setArgs(const app::VoucherArgs& a)
{
    m_view = a.view || app::UserAccess.FSanad == app::ReadOnly;
    if (m_view) {
        PNewRecord->hide();
        for (QPushButton* b : KeyBar)
            b->setEnabled(b == KeyBar[0]);
        BtnIssue->setEnabled(false);
    }
    // Show_Form() looks the number up by itself only while no voucher is loaded. In a window that
    // already holds one, the numberEntered() after it is what brings in the requested number.
    if (a.number != 0) {
        m_number->setText(QString::number(a.number));
        Show_Form();
        numberEntered();
    } else if (!m_number->text().isEmpty()) {
        Show_Form();
        numberEntered();
    } else {
        // Opened from the main window: the newest voucher, ready for its next article.
        std::optional<VoucherHeader> last;
        try {
            last = LastVoucher(m_c);
        } catch (const std::exception& e) {
            showDbError(e);
        }
        if (last) {
            m_number->setText(QString::number(last->mNum));
            Show_Form();
            numberEntered();
        }
    }
}

// Applies the configured order: "D" sorts by entry, "K" by nature, and another value leaves the
// order as it is. The focus goes to the panel's code box if it can take it, then to the number
// box, then to the table.
void TFSanad::Show_Form()
{
    if (H_A_Num == 0 && !m_number->text().trimmed().isEmpty())
        numberEntered();
    if (app::Opt.Sanad_DefSort == u"D")
        setOrder(ArticleOrder::ByEntry);
    else if (app::Opt.Sanad_DefSort == u"K")
        setOrder(ArticleOrder::ByNature);
    if (PNewRecord->isVisible() && edtCodeHesab->isEnabled())
        edtCodeHesab->setFocus();
    else if (m_number->isEnabled())
        m_number->setFocus();
    else
        View1->setFocus();
}

// Passes 0 where NewVoucherWithNumber() passes a typed number. The new number is not returned, so
// callers ask LastVoucher() for it afterwards. Errors go up to the caller, which has to catch
// them.
void TFSanad::New_heads()
{
    StoredProc sp(m_c, QStringLiteral("New_Heads;1"));
    sp.param(QStringLiteral("Sg_NuSanad")) = 0;
    sp.execProc();
    BtnSearchSanad->hide();
}

// ---- loading -------------------------------------------------------------------------------

void TFSanad::numberEntered()
{
    lookUpTypedNumber();
}

// Returns false for an unknown number before anything is changed, so the voucher on screen stays
// loaded.
bool TFSanad::loadStored(int number)
{
    const auto h = ReadVoucherHeader(m_c, number);
    if (!h)
        return false;
    // Ticks are article ids of the voucher being left, so copy mode ends before the keys change.
    if (m_copyMode)
        ToggleCopySelection();
    // Both keys are set before the two loads below: showBalance() hides the balance while H_A_Num
    // is zero, and reloadLines() queries by it.
    H_A_Num = h->aNum;
    H_M_Num = h->mNum;
    m_number->setText(QString::number(h->mNum));
    LoadVoucherHeader(h->mNum);
    reloadLines();
    qCInfo(lcVoucher).noquote() << "loaded" << h->mNum << "articles" << m_lines->rowCount()
                                << (m_view ? "read-only" : "open") << (h->fixed ? "issued" : "");
    return true;
}

void TFSanad::notFound(int)
{
    ShowInfoMessage(VT::NotFound);
    if (isVisible())
        m_number->setFocus();
}

// Rereads the header and everything derived from it: the flags, date, totals, description and
// which buttons are usable. When the header is gone, the fields keep their values and the two
// status labels are written from the flags already held.
void TFSanad::LoadVoucherHeader(int mNum)
{
    // With its signals blocked, clearing the box does not run the textChanged handler, so
    // FindVlaueInRecord keeps its value across a header load.
    const QSignalBlocker quiet(EdSearch);
    EdSearch->clear();
    const auto h = ReadVoucherHeader(m_c, mNum);
    if (h) {
        // Fixed and CheckBox2 both carry the issued state and CheckBox1 the balanced state. They
        // are copies of the last header read, which is why the checks before a change read it
        // again.
        Fixed = CheckBox2 = h->fixed;
        CheckBox1 = h->balanced;
        Edit1->setText(h->date.isValid() ? DateTimeToSolarText(h->date.date()) : QString());
        // With a filter on, the boxes show the sums of the articles shown, while the balance below
        // uses the header's totals. For a voucher of 500 debit and 500 credit whose manual
        // articles hold 200 debit, the manual view shows 200 and 0 and still counts as balanced.
        const auto [debit, credit] = m_filter == ArticleFilter::All
                                         ? std::pair{h->debit, h->credit}
                                         : ShownTotals(m_c, h->aNum, m_filter);
        EdBedeh->setText(RialsText(debit));
        EdBestan->setText(RialsText(credit));
        SanadNote->setText(h->note);
        m_remainingDebit = h->debit;
        m_remainingCredit = h->credit;
        showBalance();
        const bool open = !h->fixed && !m_view;
        BtnIssue->setEnabled(open);
        // Refreshing changes nothing, so it stays available in a window opened for viewing.
        BtnRefresh->setEnabled(!h->fixed);
        BtnChangeDate->setEnabled(open && !app::Installation.IsBranch);
    }
    LblFixed->setText(CheckBox2 ? QStringLiteral("قطعي") : QStringLiteral("غير قطعي"));
    LblBalanced->setText(CheckBox1 ? QStringLiteral("تراز") : QStringLiteral("غير تراز"));
}

// Shows the amount still missing and the side it is missing on. With 1000 debit and 700 credit the
// footer reads 300 with the credit label; with equal totals just the balanced label appears.
void TFSanad::showBalance()
{
    for (QLabel* l : {LblMandehCaption, LblMandeh, LblBedehPlus, LblBestanPlus, LblTaraz})
        l->hide();
    if (H_A_Num == 0)
        return;
    if (m_remainingDebit == m_remainingCredit) {
        LblMandeh->setText(QStringLiteral("0"));
        LblTaraz->show();
        return;
    }
    const bool debitLarger = m_remainingDebit > m_remainingCredit;
    LblMandeh->setText(RialsText(debitLarger ? m_remainingDebit - m_remainingCredit
                                             : m_remainingCredit - m_remainingDebit));
    LblMandehCaption->show();
    LblMandeh->show();
    (debitLarger ? LblBestanPlus : LblBedehPlus)->show();
}

// Given an article id, makes that article current; given 0, keeps the row position as far as the
// new list allows. The old position is read before setLines(), which replaces the rows.
void TFSanad::reloadLines(qint64 current)
{
    const int row = View1->currentRow();
    const int column = std::max(0, View1->currentIndex().column());
    m_lines->setLines(ReadVoucherLines(m_c, H_A_Num, m_filter, m_order));
    // With row 7 current and five articles left, min() gives row 4. An id that the filter hides is
    // not found, and the lower bound below then picks the first row.
    const int at = current ? m_lines->rowOf(current) : std::min(row, m_lines->rowCount() - 1);
    // The tick column is normally hidden, so a cursor that would land there goes to the credit
    // column instead.
    if (m_lines->rowCount() > 0)
        View1->setCurrentCell(std::max(0, at), column == kColCheck ? kColCredit : column);
    showAccountTree();
}

// Does nothing without a voucher, which lets setFilter() call it at any time.
void TFSanad::Refresh()
{
    if (H_A_Num == 0)
        return;
    try {
        reloadLines();
        LoadVoucherHeader(H_M_Num);
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// Null when the table has no current article, so callers test it. Treat the pointer as good until
// the next setLines() only, and copy what is needed beyond a reload.
const VoucherLine* TFSanad::currentLine() const
{
    return m_lines->lineAt(View1->currentRow());
}

// Cuts the account code at the four configured lengths and shows the name of each part. With
// lengths 1, 3, 5 and 8, the code 10203001 yields the names of 1, 102, 10203 and 10203001. A code
// shorter than a level leaves that label empty.
void TFSanad::showAccountTree()
{
    const VoucherLine* l = currentLine();
    for (int k = 0; k < 4; ++k) {
        QString text;
        if (l) {
            const int lengths[] = {app::Opt.Lvl_Len1, app::Opt.Lvl_Len2, app::Opt.Lvl_Len3,
                                   app::Opt.Lvl_Len4};
            const int len = lengths[k];
            const QString prefix = l->accCode.left(len);
            if (len > 0 && prefix.size() == len) {
                try {
                    text = AccountName(m_c, prefix);
                } catch (const std::exception& e) {
                    // Logged without a message box, because this method runs on each change of row
                    // and the label simply stays empty.
                    app::LogFormError(objectName(), e);
                }
            }
        }
        TreeLabels[k]->setText(text);
        TreeLabels[k]->setToolTip(text);
    }
}

// An unreadable or empty number is passed on as nullopt. The qualified name is needed because the
// member has the same name as the function that finds the neighbour. Without a neighbour the
// present voucher stays.
void TFSanad::StepVoucher(bool forward)
{
    try {
        const auto n = ParseIntegerText(m_number->text().trimmed());
        const auto to =
            accounting::StepVoucher(m_c, n ? std::optional<int>(int(*n)) : std::nullopt, forward);
        if (!to)
            return;
        m_number->setText(QString::number(*to));
        numberEntered();
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// Goes through Refresh() because the totals depend on the filter as well as the lines. The three
// ticks are set together, so one of them is on at a time.
void TFSanad::setFilter(ArticleFilter f)
{
    m_filter = f;
    ActAll->setChecked(f == ArticleFilter::All);
    ActAuto->setChecked(f == ArticleFilter::Automatic);
    ActManual->setChecked(f == ArticleFilter::Manual);
    Refresh();
}

// The order changes no sum, so the lines are read again and the header is left alone.
void TFSanad::setOrder(ArticleOrder o)
{
    m_order = o;
    ActByNature->setChecked(o == ArticleOrder::ByNature);
    ActByEntry->setChecked(o == ArticleOrder::ByEntry);
    if (H_A_Num != 0) {
        try {
            reloadLines();
        } catch (const std::exception& e) {
            showDbError(e);
        }
    }
}

// ---- search inside --------------------------------------------------------------------------

bool TFSanad::SearchInside(bool absolute)
{
    // The relative search uses the text as typed, so spaces at its ends count. The absolute search
    // and the choice of column use the trimmed text.
    const QString raw = EdSearch->text();
    const QString text = raw.trimmed();
    if (text.isEmpty())
        return false;
    const int remembered = View1->currentRow();
    // Going on from the current place takes effect after a hit with the same text. After a hit on
    // row 3 the next search begins at row 4; a first search begins at row 0 whatever the box says.
    const bool fromHere = CbSearchFrom->currentIndex() == 1 && FindVlaueInRecord;
    const int start = fromHere ? remembered + 1 : 0;
    for (int r = std::max(0, start); r < m_lines->rowCount(); ++r) {
        const VoucherLine& l = m_lines->lines().at(r);
        const QString values[] = {l.accCode, l.accName, l.note, plainAmount(l.debit),
                                  plainAmount(l.credit)};
        bool match = false;
        // The absolute search wants one field to equal the text, ignoring case.
        if (absolute) {
            for (const QString& v : values)
                match = match || v.trimmed().compare(text, Qt::CaseInsensitive) == 0;
        } else {
            // The fields are joined with spaces, so a text may run across them: "102 Bank" finds
            // code 102 with the name Bank. This comparison respects case.
            const QString joined = values[0] + u' ' + values[1] + u' ' + values[2] + u' ' +
                                   values[3] + u' ' + values[4] + u' ';
            match = joined.contains(raw);
        }
        if (!match)
            continue;
        FindVlaueInRecord = true;
        const int columns[] = {kColCode, kColName, kColNote, kColDebit, kColCredit};
        // A text that spans two fields is contained in neither of them, and the cursor then goes
        // to the code column.
        int column = kColCode;
        for (int i = 0; i < 5; ++i)
            if (values[i].contains(text, Qt::CaseInsensitive)) {
                column = columns[i];
                break;
            }
        View1->setFocus();
        View1->setCurrentCell(r, column);
        // Switches the box to the current place, so pressing the same search key again goes on to
        // the next hit.
        CbSearchFrom->setCurrentIndex(1);
        return true;
    }
    ShowInfoMessage(VT::NoMatch);
    EdSearch->setFocus();
    EdSearch->selectAll();
    // A failed search leaves the cursor where it was. The start position is not moved back, so
    // repeating the search from here fails again until the text or the starting place changes.
    if (remembered >= 0)
        View1->setCurrentCell(remembered, std::max(0, View1->currentIndex().column()));
    return false;
}

// ---- checks --------------------------------------------------------------------------------

bool TFSanad::CheckVoucherOpen()
{
    try {
        LoadVoucherHeader(H_M_Num);
    } catch (const std::exception& e) {
        showDbError(e);
        return false;
    }
    if (Fixed) {
        ShowInfoMessage(VT::Issued);
        return false;
    }
    return true;
}

// Changing needs the full right; a window opened for viewing refuses even a user who has it. It
// shows its own message, so callers can simply return.
bool TFSanad::CanChangeVoucher()
{
    if (m_view || app::UserAccess.FSanad != app::FullAccess) {
        ShowInfoMessage(VT::NoChangeRight);
        return false;
    }
    return true;
}

// The change methods test this themselves because their keys and buttons lead to the same methods,
// and a key is not stopped by a disabled button.
bool TFSanad::keyBarEnabled() const
{
    return !m_copyMode;
}

bool TFSanad::mainPageShown() const
{
    return ButtonPages->currentIndex() == 0;
}

// The kinds used in this window are 1 for something created, merged or copied, 2 for a change, and
// 3 for a deletion.
void TFSanad::voucherActivity(int kind, const QString& what, const QString& reference)
{
    recordActivity(kind, what, reference);
}

// ---- the new-article panel -------------------------------------------------------------------

void TFSanad::TogglePanel()
{
    if (H_A_Num == 0 || !keyBarEnabled() || !CheckVoucherOpen() || !CanChangeVoucher())
        return;
    PNewRecord->setVisible(!PNewRecord->isVisible());
    (PNewRecord->isVisible() ? static_cast<QWidget*>(edtCodeHesab) : View1)->setFocus();
}

// The name label is cleared along with the code because a filled name marks the code as accepted,
// see panelCodeEntered(). The amounts go back to "0" rather than to blank.
void TFSanad::ClearPanel()
{
    edtCodeHesab->clear();
    lblAccName->clear();
    edtBedeh->setText(QStringLiteral("0"));
    edtBestan->setText(QStringLiteral("0"));
    edtNoteHesab->clear();
    edtDescHesab->clear();
    edtCodeHesab->setFocus();
}

// A choice fills the code and name together and sets both amounts to zero. Leaving without one
// clears both, so a code does not remain beside a name that belongs to another account.
void TFSanad::pickArticleAccount(const QString& search)
{
    // The account-code picker on its list of final accounts, the typed text as its filter.
    TFFindCode f(this, m_c);
    f.FindType = QStringLiteral("FindCode");
    f.setView(TFFindCode::View::List);
    f.setViewSwitchVisible(false);
    if (!search.trimmed().isEmpty())
        f.setStartText(search);
    if (f.exec() == QDialog::Accepted && !f.AccCode.isEmpty()) {
        edtCodeHesab->setText(f.AccCode.trimmed());
        lblAccName->setText(f.AccName.trimmed());
        edtDescHesab->setPlainText(f.AccDesc);
        edtBedeh->setText(QStringLiteral("0"));
        edtBestan->setText(QStringLiteral("0"));
        edtNoteHesab->setFocus();
    } else {
        lblAccName->clear();
        edtCodeHesab->clear();
        edtCodeHesab->setFocus();
    }
}

// Decides what a typed code leads to. An accepted code, known by its filled name label, moves on
// to the text; a code of full length is looked up directly; a shorter or unknown one opens the
// picker with the typed text as its filter.
void TFSanad::panelCodeEntered()
{
    const QString code = edtCodeHesab->text().trimmed();
    if (!lblAccName->text().isEmpty()) {
        edtNoteHesab->setFocus();
        if (!edtNoteHesab->text().trimmed().isEmpty())
            edtNoteHesab->selectAll();
        return;
    }
    // Lvl_Len4 is the length of a complete code. With a length of 8, typing 10203001 is looked up,
    // while 10203 goes to the picker.
    if (code.size() == app::Opt.Lvl_Len4) {
        QString name;
        try {
            name = AccountName(m_c, code);
        } catch (const std::exception& e) {
            showDbError(e);
            return;
        }
        if (!name.isEmpty()) {
            lblAccName->setText(name);
            edtNoteHesab->setText(Last_Note);
            edtNoteHesab->setFocus();
            return;
        }
    }
    lblAccName->clear();
    if (!code.isEmpty())
        pickArticleAccount(code);
}

// Brings back this voucher's last manual article. In an empty code box it restores the account,
// text and comment but no amounts; in the text box it replaces the text alone, and only once an
// account has been accepted.
void TFSanad::recallLastArticle(QWidget* from)
{
    std::optional<VoucherLine> last;
    try {
        last = LastManualLine(m_c, H_A_Num);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (!last)
        return;
    if (from == edtCodeHesab && edtCodeHesab->text().isEmpty()) {
        edtCodeHesab->setText(last->accCode);
        lblAccName->setText(last->accName);
        edtNoteHesab->setText(last->note);
        edtDescHesab->setPlainText(last->comment);
        edtNoteHesab->setFocus();
    } else if (from == edtNoteHesab && !lblAccName->text().isEmpty()) {
        edtNoteHesab->setText(last->note);
    }
}

// Asks for confirmation, checks the whole panel and stores the article. A refusal or a failed
// store leaves the typed article in the panel for another try, apart from amounts that were reset.
void TFSanad::SaveFromPanel()
{
    const Currency zero;
    // A box without a readable amount counts as zero.
    Currency debit = edtBedeh->currency().value_or(zero);
    Currency credit = edtBestan->currency().value_or(zero);
    if (ShowQuestionMessage(VT::SaveArticleQuestion, mtConfirmation, mbYes | mbNo | mbCancel) !=
        mrYes)
        return;
    const QString typed = edtCodeHesab->text();
    const QString code = typed.trimmed();
    std::optional<PostableAccount> account;
    try {
        account = ReadPostableAccount(m_c, typed);
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    const auto reset = [](tavrik::ui::NumberEdit* box) { box->setText(QStringLiteral("0")); };
    // Gives the position of the first condition that holds, or a negative number when none does.
    // The order decides which message wins, and the tests below refer to positions 3, 4 and 5, so
    // a row inserted before them shifts those numbers. All conditions are computed beforehand,
    // hence the guards on account in the last two rows.
    const int refused = firstRefused({
        {!account && !typed.isEmpty(), VT::BadCode, edtCodeHesab},
        {code.isEmpty(), VT::CodeRequired, edtCodeHesab},
        {lblAccName->text().isEmpty(), VT::CodeNotAccepted, edtCodeHesab},
        {debit < zero, VT::Negative, edtBedeh},
        {credit < zero, VT::Negative, edtBestan},
        {!debit.isZero() && !credit.isZero(), VT::BothSides, edtBedeh},
        {edtNoteHesab->text().trimmed().isEmpty(), VT::NoteRequired, edtNoteHesab},
        {account && LimitPassed(*account, debit, credit) == 1, VT::DebitLimit, edtBedeh},
        {account && LimitPassed(*account, debit, credit) == 2, VT::CreditLimit, edtBestan},
    });
    if (refused == 3)
        reset(edtBedeh);
    if (refused == 4)
        reset(edtBestan);
    // With both sides filled the intended one cannot be told, so both are cleared. A negative
    // amount above clears just its own box.
    if (refused == 5) {
        reset(edtBedeh);
        reset(edtBestan);
    }
    if (refused >= 0)
        return;
    // Debit 0 and credit 500 give a credit article of 500. With both at zero the article goes to
    // the debit side with amount zero.
    const bool creditSide = !(debit > zero) && credit > zero;
    const Currency amount = creditSide ? credit : debit;
    // Remembered as suggestions for the article dialog and, in the case of the text, for the next
    // code entered in the panel. They are set before the store, so they survive a failed one.
    Last_price = amount;
    Last_Note = edtNoteHesab->text().trimmed();
    const std::optional<qint64> id =
        storeArticle(code, creditSide, amount, edtDescHesab->toPlainText(), {}, Last_Note);
    if (!id)
        return;
    qCInfo(lcVoucher).noquote() << "article" << *id << "saved on" << H_M_Num;
    ShowInfoMessage(VT::ArticleSaved);
    ClearPanel();
}

// ---- the article dialog ---------------------------------------------------------------------

std::optional<qint64> TFSanad::storeArticle(const QString& code, bool creditSide, Currency amount,
                                            const QString& comment, const QString& centre,
                                            const QString& note)
{
    // Shared by the panel and the article dialog. It returns the new article's id, or nullopt when
    // the insert failed and the error has been shown.
    qint64 id = 0;
    try {
        StoredProc sp(m_c, QStringLiteral("N_Sanad_Record;1"));
        sp.param(QStringLiteral("Num")) = H_A_Num;
        sp.param(QStringLiteral("Acc_Code")) = code;
        sp.param(QStringLiteral("Type")) = creditSide ? 1 : 0;
        sp.param(QStringLiteral("price")) = amount;
        // The comment and the expense centre are handed over only when they are filled.
        if (!comment.trimmed().isEmpty())
            sp.param(QStringLiteral("Comment")) = comment;
        if (!centre.isEmpty())
            sp.param(QStringLiteral("ExpenseCenter")) = centre;
        sp.param(QStringLiteral("NOTE")) = note;
        sp.param(QStringLiteral("message")) = 0;
        sp.execProc();
        id = sp.param(QStringLiteral("New_ID")).asInt64();
    } catch (const std::exception& e) {
        showProcError(VT::InsertError, e);
        return std::nullopt;
    }
    // Reached after the insert went through, so a failed one leaves no activity entry.
    voucherActivity(1, VT::ActCreated, QString::number(H_A_Num));
    // Has its own try because the article is stored by now. A failed reload is reported, but the
    // id still goes back to the caller as a success.
    try {
        reloadLines(id);
        LoadVoucherHeader(H_M_Num);
    } catch (const std::exception& e) {
        showDbError(e);
    }
    return id;
}

// Shows the heading, the server's own code and its message on separate lines. An exception that is
// not a DbError has no such code, so the middle line is empty and what() supplies the text.
void TFSanad::showProcError(const QString& head, const std::exception& e)
{
    app::LogFormError(objectName(), e);
    const auto* d = dynamic_cast<const db::DbError*>(&e);
    ShowInfoMessage(head + u'\r' + (d ? d->nativeCode() : QString()) + u'\r' +
                    (d ? d->message() : QString::fromUtf8(e.what())));
}

// The text and amount are remembered first, so that the next new article can suggest them.
void TFSanad::storeFromDialog(TFNVoucher& d)
{
    Last_Note = d.Edit1->text().trimmed();
    Last_price = d.amount();
    storeArticle(d.SEdit1->text().trimmed(), d.creditSide(), d.amount(), d.Edit2->toPlainText(),
                 d.ExtLookup1->text().trimmed(), Last_Note);
}

// Adds an article through the dialog, either blank or on the current article's account. The boxes
// are filled before prepare(), which works from their contents.
void TFSanad::NewArticleDialog(bool onCurrentAccount)
{
    if (H_A_Num == 0 || !keyBarEnabled() || !CheckVoucherOpen() || !CanChangeVoucher())
        return;
    const VoucherLine* cur = currentLine();
    if (onCurrentAccount && !cur)
        return;
    TFNVoucher d(this, m_c);
    d.Ftype = QStringLiteral("New");
    // A balanced voucher is taken as complete, so its next article starts without the remembered
    // text.
    d.Last_Note = CheckBox1 ? QString() : Last_Note;
    if (onCurrentAccount) {
        d.SEdit1->setText(cur->accCode);
        // Disabling the box is the sign prepare() uses to lock the account and start at the
        // amount.
        d.SEdit1->setEnabled(false);
        d.Label3->setText(cur->accName);
        d.Edit1->setText(Last_Note.isEmpty() ? cur->note : Last_Note);
        // For an automatic article just the last amount is suggested, and the side stays at the
        // dialog's default.
        if (cur->autoCreate) {
            d.OEdit1->setText(Last_price.toString());
        } else if (cur->credit > Currency()) {
            d.ListBox1->setCurrentIndex(1);
            // The last typed amount comes before the current article's. With a current credit of
            // 500, a remembered 300 suggests 300, and no remembered amount suggests 500.
            d.OEdit1->setText((Last_price.isZero() ? cur->credit : Last_price).toString());
        } else {
            d.ListBox1->setCurrentIndex(0);
            d.OEdit1->setText((Last_price.isZero() ? cur->debit : Last_price).toString());
        }
    }
    d.prepare();
    const int result = d.exec();
    // The header is read once more, because the voucher may have been issued elsewhere while the
    // dialog stood open.
    if (result == QDialog::Accepted && d.Ftype == u"New" && CheckVoucherOpen())
        storeFromDialog(d);
}

// Changes the current article through the dialog, then reloads in any case, so that after a
// refusal the table shows what is really stored.
void TFSanad::ChangeArticle()
{
    if (!keyBarEnabled() || H_A_Num == 0)
        return;
    if (!CheckVoucherOpen()) {
        ShowInfoMessage(VT::IssuedNoEdit);
        return;
    }
    if (!CanChangeVoucher()) {
        ShowInfoMessage(VT::NoEditForYou);
        return;
    }
    const VoucherLine* cur = currentLine();
    if (!cur)
        return;
    // A copy, because the dialog runs its own event loop and the procedure call further down still
    // needs the original id.
    const VoucherLine line = *cur;
    TFNVoucher d(this, m_c);
    d.Ftype = QStringLiteral("Edit");
    // An article that was not entered by hand keeps its account, side and amount; its texts and
    // expense centre can still be changed.
    d.Can_Edit_Record = line.manual();
    d.SEdit1->setText(line.accCode);
    d.Label3->setText(line.accName);
    d.ListBox1->setCurrentIndex(line.creditSide ? 1 : 0);
    // The amount sits on one of the two sides: debit 0 and credit 800 put 800 in the box.
    d.OEdit1->setText((line.debit > Currency() ? line.debit : line.credit).toString());
    d.ExtLookup1->setText(line.expenseCenter);
    d.Edit2->setPlainText(line.comment);
    d.Edit1->setText(line.note);
    d.prepare();
    if (d.exec() != QDialog::Accepted || d.Ftype != u"Edit" || !CheckVoucherOpen())
        return;
    // One procedure changes the article in one step: in place, or under a new id when its
    // account or side changed; a refused or failed change leaves it as it was.
    qint64 id = line.rowId;
    const std::optional<int> rv = attempt([&]() -> std::optional<int> {
        StoredProc sp(m_c, QStringLiteral("Edit_Sanad_Record;1"));
        sp.param(QStringLiteral("ID")) = qlonglong(line.rowId);
        sp.param(QStringLiteral("Acc_Code")) = d.SEdit1->text().trimmed();
        sp.param(QStringLiteral("Type")) = d.creditSide() ? 1 : 0;
        sp.param(QStringLiteral("price")) = d.amount();
        sp.param(QStringLiteral("Comment")) = d.Edit2->toPlainText();
        if (!d.ExtLookup1->text().trimmed().isEmpty())
            sp.param(QStringLiteral("ExpenseCenter")) = d.ExtLookup1->text().trimmed();
        sp.param(QStringLiteral("NOTE")) = d.Edit1->text().trimmed();
        sp.execProc();
        // New_ID is read just for the success answer. After any other answer id still names the
        // old article, and the reload puts the cursor back on it.
        if (sp.returnValue() == 1)
            id = sp.param(QStringLiteral("New_ID")).asInt64();
        return sp.returnValue();
    });
    // Three outcomes: 1 is recorded as a change, another answer is explained by a message from the
    // table that deletion uses as well, and an empty result adds nothing here.
    if (rv && *rv == 1)
        voucherActivity(2, VT::ActEdited,
                        QString::number(H_M_Num) + u'-' + QString::number(line.rowId));
    else if (rv)
        ShowInfoMessage(documents::AnswerOf(DeleteArticleAnswers(), *rv).message);
    try {
        reloadLines(id);
        LoadVoucherHeader(H_M_Num);
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// Deletes the current article after a question. The checks come in the order of the messages they
// show: issued voucher, automatic article, missing right.
void TFSanad::DeleteArticle()
{
    if (!keyBarEnabled() || H_A_Num == 0)
        return;
    if (!CheckVoucherOpen()) {
        ShowInfoMessage(VT::IssuedNoEdit);
        return;
    }
    const VoucherLine* cur = currentLine();
    if (cur && !cur->manual()) {
        ShowInfoMessage(VT::AutomaticNoDelete);
        return;
    }
    if (!CanChangeVoucher()) {
        ShowInfoMessage(VT::NoEditForYou);
        return;
    }
    if (!cur)
        return;
    // The id is taken out before the question and the second header check, so the deletion does
    // not depend on the table's pointer staying good.
    const qint64 id = cur->rowId;
    if (ShowQuestionMessage(VT::SureQuestion) != mrYes || !CheckVoucherOpen())
        return;
    // The article is about to vanish, so its position is kept instead of its id.
    const int row = View1->currentRow();
    const std::optional<int> rv = attempt([&]() -> std::optional<int> {
        StoredProc sp(m_c, QStringLiteral("D_Sanad_Record;1"));
        sp.param(QStringLiteral("ID")) = qlonglong(id);
        sp.execProc();
        return sp.returnValue();
    });
    if (rv) {
        const documents::DocumentAnswer a = documents::AnswerOf(DeleteArticleAnswers(), *rv);
        // A success is recorded silently and the missing row is the user's answer; a refusal shows
        // its text if it has one.
        if (a.success)
            voucherActivity(3, VT::ActDeleted,
                            QString::number(H_A_Num) + u'-' + QString::number(id));
        else if (!a.message.isEmpty())
            ShowInfoMessage(a.message);
    }
    try {
        // Puts the cursor on the row that moved up into the gap. After deleting row 4 of five
        // articles the last row left is 3, and min() picks it.
        m_lines->setLines(ReadVoucherLines(m_c, H_A_Num, m_filter, m_order));
        if (m_lines->rowCount() > 0)
            View1->setCurrentCell(std::min(row, m_lines->rowCount() - 1), kColCredit);
        LoadVoucherHeader(H_M_Num);
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// ---- issue ----------------------------------------------------------------------------------

void TFSanad::IssueVoucher()
{
    if (H_A_Num == 0 || m_view)
        return;
    // With several stations the flags may be out of date, so the header is read again. A
    // single-user installation goes by the values it has loaded.
    if (app::Installation.Role != app::InstallRole::SingleUser) {
        try {
            LoadVoucherHeader(H_M_Num);
        } catch (const std::exception& e) {
            showDbError(e);
            return;
        }
    }
    if (!CheckBox1 || CheckBox2) {
        ShowInfoMessage(!CheckBox1 ? VT::NotBalanced : VT::AlreadyIssued);
        View1->setFocus();
        return;
    }
    if (ShowQuestionMessage(VT::IssueQuestion) != mrYes)
        return;
    // An empty table proves an empty voucher only while all articles are shown; with a filter on,
    // the rows may merely be hidden, and the procedure is left to answer.
    if (m_lines->rowCount() == 0 && m_filter == ArticleFilter::All) {
        ShowInfoMessage(VT::Empty);
        View1->setFocus();
        return;
    }
    int mes = 0;
    try {
        StoredProc sp(m_c, QStringLiteral("Sodore_Sanad;1"));
        sp.param(QStringLiteral("M_Num")) = H_M_Num;
        // The date goes along when the text in the box is a valid date, and is left unset
        // otherwise.
        const QDate date = SolarTextToDateTime(Edit1->text());
        if (date.isValid())
            sp.param(QStringLiteral("S_Date")) = date;
        sp.execProc();
        mes = sp.param(QStringLiteral("Mes")).asInteger();
    } catch (const std::exception& e) {
        showProcError(VT::OperationError, e);
        return;
    }
    qCInfo(lcVoucher).noquote() << "issue" << H_M_Num << "answered" << mes;
    // The procedure's answer number is translated through the table. A refusal is a normal answer
    // with a message, unlike an exception, which has returned above.
    const documents::DocumentAnswer a = documents::AnswerOf(IssueAnswers(), mes);
    if (a.success) {
        ShowInfoMessage(IssuedText(H_M_Num));
        voucherActivity(2, VT::ActIssued, QString::number(H_A_Num));
    } else if (!a.message.isEmpty()) {
        ShowInfoMessage(a.message);
    }
    // The window goes on to the newest voucher: a new empty one when the newest is issued.
    try {
        // Reached after a refused answer as well. LastVoucher() is asked a second time after
        // New_heads(), because that does not return the number it created.
        auto last = LastVoucher(m_c);
        if (last && last->fixed) {
            New_heads();
            last = LastVoucher(m_c);
        }
        if (last) {
            m_number->setText(QString::number(last->mNum));
            numberEntered();
        }
    } catch (const std::exception& e) {
        showDbError(e);
    }
}

// Takes an issued voucher back to open. It needs its own right besides a window that is not for
// viewing, and asks once more when reconciliation marks exist.
void TFSanad::UnissueVoucher()
{
    if (H_A_Num == 0)
        return;
    if (m_view || !app::UserAccess.DeSodereSanad) {
        ShowInfoMessage(VT::NoUnissueRight);
        return;
    }
    try {
        // Counts the verified D_VB rows of this voucher. The extra question comes first since the
        // call below passes Del_VB as true.
        const int marks =
            Query::scalar(m_c,
                          QStringLiteral("SELECT COUNT(*) FROM D_VB WHERE Nu_A_Sanad = :A AND "
                                         "Verified = 1"),
                          {{QStringLiteral("A"), db::Value(H_A_Num)}})
                .toInt();
        if (marks > 0 && ShowQuestionMessage(VT::ReconciledQuestion) != mrYes)
            return;
    } catch (const std::exception& e) {
        showDbError(e);
        return;
    }
    if (ShowQuestionMessage(VT::UnissueQuestion) != mrYes)
        return;
    const std::optional<int> msg = attempt([&]() -> std::optional<int> {
        StoredProc sp(m_c, QStringLiteral("De_Sodore_Sanad;1"));
        sp.param(QStringLiteral("M_Num")) = H_M_Num;
        sp.param(QStringLiteral("Del_VB")) = true;
        sp.execProc();
        return sp.param(QStringLiteral("Msg")).asInteger();
    });
    // An empty result means that the procedure gave no answer; nothing is recorded and the window
    // stays as it was.
    if (!msg)
        return;
    qCInfo(lcVoucher).noquote() << "un-issue" << H_M_Num << "answered" << *msg;
    const documents::DocumentAnswer a = documents::AnswerOf(UnissueAnswers(), *msg);
    if (*msg != 0 && !a.message.isEmpty())
        ShowInfoMessage(a.message);
    if (a.success)
        voucherActivity(2, VT::ActUnissued, QString::number(H_M_Num));
    Refresh();
}

// ---- whole-voucher operations ----------------------------------------------------------------

void TFSanad::NewVoucherWithNumber()
{
    if (app::UserAccess.FSanad == app::NoAccess || !app::UserAccess.FR_Create_Sanad || m_view) {
        ShowInfoMessage(VT::NoAccess);
        return;
    }
    app::TFShareForm f(app::MainForm ? static_cast<QWidget*>(app::MainForm) : this, &m_c);
    f.setActivePage(app::TFShareForm::Tb_NewSanadNU);
    f.setWindowTitle(VT::NewCaption);
    if (f.exec() != QDialog::Accepted)
        return;
    const int number = f.NewSanad->CxNewSanadNumber->text().trimmed().toInt();
    int rv = 0;
    try {
        StoredProc sp(m_c, QStringLiteral("New_Heads;1"));
        sp.param(QStringLiteral("Sg_NuSanad")) = number;
        sp.execProc();
        rv = sp.returnValue();
    } catch (const std::exception& e) {
        app::LogFormError(objectName(), e);
        return;
    }
    // Anything but success stops here with its message, so the voucher now on screen stays loaded.
    const documents::DocumentAnswer a = documents::AnswerOf(NewVoucherAnswers(), rv);
    if (!a.success) {
        ShowInfoMessage(a.message);
        return;
    }
    voucherActivity(1, VT::ActNewVoucher, QString::number(number));
    m_number->setText(QString::number(number));
    numberEntered();
    // A new voucher is for its articles: the panel's code box takes the focus.
    if (PNewRecord->isVisible())
        edtCodeHesab->setFocus();
}

// Asks which voucher a merge or copy goes to. It returns nullopt when the dialog is cancelled, the
// number is unreadable or it is the voucher on screen; build is written once the dialog has been
// accepted.
std::optional<int> TFSanad::pickDestination(const QString& caption, bool* build)
{
    app::TFShareForm f(this, &m_c);
    f.SanadKind = 1;
    f.setActivePage(app::TFShareForm::Tb_NewSanadNuForGhate);
    f.setWindowTitle(caption);
    if (f.exec() != QDialog::Accepted)
        return std::nullopt;
    *build = f.Ghate->Rz_NewSanad->isChecked();
    // The chosen option decides which of the two boxes counts: the number for a voucher to be
    // built, or the number of an existing one.
    const QString text =
        (*build ? f.Ghate->CX_NewSanadForGhate->text() : f.Ghate->CXNUGGhate->text()).trimmed();
    const auto n = ParseIntegerText(text);
    if (!n)
        return std::nullopt;
    // A voucher cannot be its own destination. With voucher 120 on screen, typing 120 gives a
    // message and no result.
    if (int(*n) == H_M_Num) {
        ShowInfoMessage(VT::SameVoucher);
        View1->setFocus();
        return std::nullopt;
    }
    return int(*n);
}

// Moves on only with a voucher that is balanced, not issued and has rows in the table; the nested
// choice below picks the message for the first of these that fails.
void TFSanad::MergeVoucher()
{
    if (H_A_Num == 0 || !CanChangeVoucher())
        return;
    if (!CheckBox1 || CheckBox2 || m_lines->rowCount() == 0) {
        ShowInfoMessage(!CheckBox1 ? VT::NotBalanced : CheckBox2 ? VT::AlreadyIssued : VT::Empty);
        View1->setFocus();
        return;
    }
    bool build = false;
    const std::optional<int> dest = pickDestination(VT::MergeCaption, &build);
    if (!dest)
        return;
    // Kept aside because numberEntered() below loads the destination and changes H_M_Num before
    // the activity is recorded.
    const int source = H_M_Num;
    const std::optional<int> rv = attempt([&]() -> std::optional<int> {
        StoredProc sp(m_c, QStringLiteral("TransferSanad;1"));
        sp.param(QStringLiteral("SurcNum")) = source;
        sp.param(QStringLiteral("DestNum")) = *dest;
        sp.param(QStringLiteral("BuildDestIfNotExists")) = build;
        sp.execProc();
        return sp.returnValue();
    });
    if (!rv)
        return;
    const documents::DocumentAnswer a = documents::AnswerOf(TransferAnswers(), *rv);
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    if (!a.success)
        return;
    m_number->setText(QString::number(*dest));
    numberEntered();
    // The reference names the destination the merge went to, typed or picked.
    voucherActivity(1, VT::ActMerge,
                    QString::number(source) + QStringLiteral("->") + QString::number(*dest));
}

// Switches the ticking of articles on and off. The conditions are tested on the way in alone, so
// Esc, the back button and loadStored() can end the mode whatever state the voucher is in.
void TFSanad::ToggleCopySelection()
{
    if (!m_copyMode) {
        if (H_A_Num == 0 || m_view)
            return;
        if (CheckBox2 || m_lines->rowCount() == 0) {
            ShowInfoMessage(CheckBox2 ? VT::AlreadyIssued : VT::Empty);
            // The menu item is checkable and has ticked itself by the time this runs, so a refusal
            // has to take the tick off again.
            ActCopySelection->setChecked(false);
            View1->setFocus();
            return;
        }
    }
    m_copyMode = !m_copyMode;
    ActCopySelection->setChecked(m_copyMode);
    View1->setColumnHidden(kColCheck, !m_copyMode);
    // Cleared in both directions, so a new selection starts empty and an old one does not linger.
    m_ticked.clear();
    // Setting the same lines again makes the table redraw, since the ticks are held outside it.
    m_lines->setLines(m_lines->lines());
    // The key bar is off as a whole during copy mode. Afterwards a window opened for viewing gets
    // back the print button alone.
    for (QPushButton* b : KeyBar)
        b->setEnabled(!m_copyMode && (!m_view || b == KeyBar[0]));
    ButtonPages->setCurrentIndex(m_copyMode ? 1 : 0);
    View1->setFocus();
}

void TFSanad::setTicked(qint64 id, bool on)
{
    if (!m_copyMode)
        return;
    if (on)
        m_ticked.insert(id);
    else
        m_ticked.remove(id);
    // The tick lives in m_ticked, which the table model cannot watch, so the one changed cell is
    // announced by hand. An article that is not in the list has no cell to redraw.
    const int row = m_lines->rowOf(id);
    if (row >= 0)
        emit m_lines->dataChanged(m_lines->index(row, kColCheck), m_lines->index(row, kColCheck));
}

// Copies the ticked articles to another voucher and then opens that voucher.
void TFSanad::CopyTicked()
{
    if (!m_copyMode)
        return;
    bool build = false;
    const std::optional<int> dest = pickDestination(VT::CopyCaption, &build);
    if (!dest)
        return;
    // Goes through the lines instead of the set, so the ids come in display order: ticks on 31 and
    // 12 in a table listing 12, 20, 31 give 12, 31.
    QList<qint64> ids;
    for (const VoucherLine& l : m_lines->lines())
        if (m_ticked.contains(l.rowId))
            ids << l.rowId;
    const int source = H_M_Num;
    const std::optional<int> rv = attempt([&]() -> std::optional<int> {
        StoredProc sp(m_c, QStringLiteral("CopySanad;1"));
        sp.param(QStringLiteral("SurcNum")) = source;
        sp.param(QStringLiteral("DestNum")) = *dest;
        sp.param(QStringLiteral("BuildDestIfNotExists")) = build;
        sp.param(QStringLiteral("SanadAllDate")) = 0;
        sp.param(QStringLiteral("Articles")) = JoinArticleIds(ids);
        sp.execProc();
        return sp.returnValue();
    });
    if (!rv)
        return;
    const documents::DocumentAnswer a = documents::AnswerOf(CopyAnswers(), *rv);
    if (!a.message.isEmpty())
        ShowInfoMessage(a.message);
    if (!a.success)
        return;
    voucherActivity(1, VT::ActCopy,
                    QString::number(source) + QStringLiteral("->") + QString::number(*dest));
    // Copy mode ends while the source is still loaded; the destination then opens with the normal
    // buttons.
    ToggleCopySelection();
    m_number->setText(QString::number(*dest));
    numberEntered();
}

// Edits the voucher's description and the accountant's name. Fixed is not tested, so these two
// texts can be changed on an issued voucher too.
void TFSanad::SetDescription()
{
    if (H_A_Num == 0)
        return;
    // A description written with the change right only, recorded like every change.
    if (!CanChangeVoucher())
        return;
    // Read afresh so that the dialog starts from the stored texts, including the accountant's
    // name, which this window does not keep.
    const auto h = ReadVoucherHeader(m_c, H_M_Num);
    if (!h)
        return;
    app::TFShareForm f(this, &m_c);
    f.setActivePage(app::TFShareForm::Tb_SanadDesc);
    f.setWindowTitle(VT::DescCaption);
    f.SanadDesc->CxSanadDesc->setPlainText(h->note);
    f.SanadDesc->cxTextEdit5->setText(h->accountant);
    if (f.exec() == QDialog::Accepted) {
        const auto done = attempt([&]() -> std::optional<int> {
            // The texts are trimmed first and cut afterwards, to 1000 and 100 characters, so
            // blanks at the start do not use up the length.
            Query(m_c, QStringLiteral("UPDATE HeadS SET Note = :N, AccuntManName = :A WHERE "
                                      "M_Num = :M"))
                .bind(QStringLiteral("N"),
                      f.SanadDesc->CxSanadDesc->toPlainText().trimmed().left(1000))
                .bind(QStringLiteral("A"), f.SanadDesc->cxTextEdit5->text().trimmed().left(100))
                .bind(QStringLiteral("M"), H_M_Num)
                .exec();
            return 1;
        });
        if (done)
            voucherActivity(2, VT::ActDescription, QString::number(H_M_Num));
    }
    // Reads the header back whether or not the update went through, so the box shows the stored
    // description.
    if (const auto again = ReadVoucherHeader(m_c, H_M_Num))
        SanadNote->setText(again->note);
}

// Opens the import window for this voucher, then reloads and puts the cursor on the newest
// article.
void TFSanad::ImportArticles()
{
    if (H_A_Num == 0 || Fixed || m_view || !CanChangeVoucher())
        return;
    // The import window lives above this library: opened by its class name, read back through
    // its result interface.
    std::unique_ptr<QWidget> w(app::CreateChildWindow(
        QStringLiteral("TFImportExcel"), this, true,
        app::ImportArgs{.page = app::ImportArgs::Page::Vouchers, .voucherKey = H_A_Num}));
    // The same window seen two ways: as a dialog to run and as the interface that gives the
    // result. If either view is missing, or the window is still a placeholder, the message appears
    // and the unique_ptr deletes it.
    auto* d = qobject_cast<QDialog*>(w.get());
    const auto* result = dynamic_cast<const app::ImportArticlesResult*>(w.get());
    if (!d || !result || app::IsPendingWindow(d)) {
        ShowInfoMessage(VT::ImportLater);
        return;
    }
    // Becomes null if the dialog is deleted while its event loop runs. The unique_ptr then has to
    // let go of its pointer, or the window would be deleted twice.
    QPointer<QDialog> guard(d);
    const int answer = d->exec();
    if (!guard) {
        (void)w.release();
        return;
    }
    if (answer != QDialog::Accepted)
        return;
    const int refused = result->refusedArticles();
    // The highest id under this voucher's key, which reloadLines() then makes current if the
    // filter shows it.
    const qint64 newest =
        Query::scalar(m_c, QStringLiteral("SELECT MAX(ID) FROM Sanad WHERE Num = :A"),
                      {{QStringLiteral("A"), db::Value(H_A_Num)}})
            .toInt64();
    reloadLines(newest);
    LoadVoucherHeader(H_M_Num);
    ShowInfoMessage(refused < 1 ? VT::ImportDone : VT::ImportEndedWithErrors.arg(refused));
}

// Changing the date has its own right. The new date is checked against the year before the
// database is touched.
void TFSanad::ChangeDate()
{
    if (H_A_Num == 0 || m_view)
        return;
    if (!app::UserAccess.FGM_ChangeDateSanad) {
        ShowInfoMessage(VT::NoAccess);
        return;
    }
    QString text;
    if (!InputDateBox({}, VT::DateCaption, VT::DatePrompt, text))
        return;
    const QDate date = SolarTextToDateTime(text);
    if (!date.isValid())
        return;
    if (date > QDate::currentDate() && ShowQuestionMessage(VT::FutureDate) == mrYes) {
        View1->setFocus();
        return;
    }
    // Both ends of the year belong to it: the first and the last day are accepted, the day before
    // and the day after are refused. An invalid limit is not tested.
    if (app::YearBeginDate.isValid() && date < app::YearBeginDate.date()) {
        ShowInfoMessage(VT::BeforeYear);
        View1->setFocus();
        return;
    }
    if (app::YearEndDate.isValid() && date > app::YearEndDate.date()) {
        ShowInfoMessage(VT::AfterYear);
        View1->setFocus();
        return;
    }
    // Comes after the dialogs, so the check is as close as possible to the update.
    if (!CheckVoucherOpen())
        return;
    attempt([&]() -> std::optional<int> {
        // The condition repeats the open check inside the statement, so a voucher issued in the
        // meantime is left untouched. A null in Fiexd is read as 1 and counts as issued.
        Query(m_c, QStringLiteral("UPDATE HeadS SET User_Date = :D WHERE M_Num = :M AND "
                                  "COALESCE(Fiexd, 1) = 0"))
            .bind(QStringLiteral("D"), QDateTime(date, QTime(0, 0)))
            .bind(QStringLiteral("M"), H_M_Num)
            .exec();
        return 1;
    });
    // Brings back the stored date, which is still the old one if the update matched no row.
    LoadVoucherHeader(H_M_Num);
}

// Tests the rows shown in the table, so a filter that hides all articles also stops the print.
void TFSanad::PrintVoucher()
{
    if (H_A_Num == 0)
        return;
    if (m_lines->rowCount() == 0) {
        ShowInfoMessage(VT::NothingToPrint);
        return;
    }
    report::Report* r = openReport(QStringLiteral("Repsanad"));
    if (!r) {
        ShowInfoMessage(VT::NoTemplate + app::ReportFolder + QStringLiteral("Repsanad.fr3"));
        return;
    }
    // The report's query is given H_A_Num, the key the articles are stored under, while M_Num
    // carries the number users see.
    r->setParamValue(QStringLiteral("heads"), QStringLiteral("NuSanad"), H_A_Num);
    r->setVariable(QStringLiteral("NuSanad"), H_A_Num);
    r->setVariable(QStringLiteral("M_Num"), H_M_Num);
    r->setMemoText(QStringLiteral("Name"),
                   CheckBox2 ? QStringLiteral("  قطعي شده") : QStringLiteral("  قطعي نشده"));
    showReport();
}

// Writes the table as it stands on screen: the filtered rows, the visible columns and a row of
// totals.
void TFSanad::ExportVoucher(int tag)
{
    try {
        auto w = app::ui::OpenReportExport(tag, VT::ExportName + QString::number(H_M_Num),
                                           windowTitle());
        if (!w)
            return;
        // Collecting the visible columns once keeps heading, rows and totals aligned. The tick
        // column is hidden outside copy mode and so is normally left out.
        QList<int> cols;
        for (int c = 0; c < m_lines->columnCount(); ++c)
            if (!View1->isColumnHidden(c))
                cols << c;
        std::vector<report::TableCell> head;
        for (int c : cols)
            head.push_back({m_lines->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
        w->addRow(head, true);
        for (int r = 0; r < m_lines->rowCount(); ++r) {
            std::vector<report::TableCell> cells;
            for (int c : cols)
                cells.push_back({m_lines->text(r, c)});
            w->addRow(cells);
        }
        // The footer: the totals under their columns.
        std::vector<report::TableCell> total;
        // The totals are taken from the two boxes, so they match the filter in use. The other
        // columns get an empty cell, which keeps each total under its own column.
        for (int c : cols)
            total.push_back({c == kColDebit    ? EdBedeh->text()
                             : c == kColCredit ? EdBestan->text()
                                               : QString()});
        w->addRow(total, true);
        w->finish();
    } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
}

void TFSanad::SearchVoucher()
{
    if (!BtnSearchSanad->isEnabled())
        return;
    TFFindSanad f(this, m_c);
    f.showPage(QStringLiteral("find_kol_sanad"));
    // Opens the search just below its button: a button at 300, 40 in the window places it at 305,
    // 90, converted to screen coordinates.
    f.move(mapToGlobal(QPoint(BtnSearchSanad->x() + 5, BtnSearchSanad->y() + 50)));
    if (f.exec() == QDialog::Accepted && f.chosenNumber() != 0) {
        m_number->setText(QString::number(f.chosenNumber()));
        numberEntered();
    }
}

// ---- following an article ----------------------------------------------------------------------

void TFSanad::openLinked(const QString& className, const QString& name, const QString& number,
                         const QString& busy, const std::function<void()>& before)
{
    // Shared by the links that open a window of their own. A class that is not registered gives a
    // message, so a link to it does no harm.
    if (!app::RegisteredChildWindows().contains(className)) {
        ShowInfoMessage(VT::NotBuilt);
        return;
    }
    if (!documents::ui::MayOpenDocumentEditor(
            name, false, [](QWidget*) { return true; }, busy))
        return;
    // Runs once the window may open and before it is created, so a kind that the callers set here
    // is already in place when the window is built.
    if (before)
        before();
    QWidget* w = app::CreateChildWindow(className, app::MainForm ? app::MainForm : window(), false,
                                        app::InvoiceArgs{number.toInt()});
    // Nobody keeps a pointer to the window after this method, so it deletes itself when closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    // Fills in the number and sends Enter, so the window loads the document just as it would for a
    // user typing it. sendEvent() returns after the event has been handled, which is why a local
    // event object is enough.
    if (auto* box = w->findChild<QLineEdit*>(QStringLiteral("Edit1"))) {
        box->setText(number);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
    }
    if (app::MainForm)
        app::MainForm->ManageTheDisplayOfForms(w);
    w->show();
    w->raise();
    w->activateWindow();
}

// Follows the first link found, in this order: bills, service bills, retail invoice, automatic
// operation, money receipt, cheque change. An article with several links opens just the first, and
// a refused right does not fall through to the next one.
void TFSanad::View_Cell()
{
    const VoucherLine* l = currentLine();
    if (!l)
        return;
    using app::FA_View;
    const app::TAccess& ua = app::UserAccess;
    const QString billBusy = QStringLiteral(
        "در آن واحد شما نميتوانيد 2 نوع فاکتور  را بطور همزمان ويرايش نماييد\rابتدا فاکتور "
        "ويرايش فاکتور جاري را صادر و يا از آن خارج گردد");
    const QString moneyBusy =
        QStringLiteral("در آن واحد شما نميتوانيد 2 نوع رسيد وجه را بطور همزمان ويرايش نماييد");
    // Answers true when the right is missing, after showing the message, so the callers can use it
    // directly as a reason to stop.
    const auto refused = [](bool right) {
        if (!right)
            ShowInfoMessage(VT::NoAccess);
        return !right;
    };
    const struct
    {
        int number;
        const app::AccessToAmaliat* right;
    } bills[] = {{l->nuBFO, &ua.F_BFO_Access},
                 {l->nuBKH, &ua.F_BKH_Access},
                 {l->nuFO, &ua.F_FO_Access},
                 {l->nuKH, &ua.F_KH_Access}};
    // The order of the table is the order of precedence, and the return applies even when the
    // right or the account check fails.
    for (const auto& b : bills)
        if (b.number) {
            if (!refused(b.right->contains(FA_View)) && app::CheckTradeAccounts(m_c))
                openLinked(QStringLiteral("TFEditBill"), QStringLiteral("FEditBill"),
                           QString::number(b.number), billBusy, {});
            return;
        }
    if (l->nuKHS || l->nuFOS) {
        // A purchase number wins when both are set: with nuKHS at 12 and nuFOS at 7, bill 12 opens
        // as a purchase.
        const bool sale = l->nuKHS == 0;
        if (!refused((sale ? ua.F_FO_Services : ua.F_KH_Services).contains(FA_View)) &&
            app::CheckServiceAccounts(m_c))
            openLinked(QStringLiteral("TFEditBill_S"), QStringLiteral("FEditBill_S"),
                       QString::number(sale ? l->nuFOS : l->nuKHS), billBusy, [sale] {
                           if (app::FDM1)
                               app::FDM1->Ed_Bill_S_Kind = sale ? app::EBS_FO : app::EBS_KH;
                       });
        return;
    }
    // The retail invoice is run from here as a child of this window, and not through openLinked(),
    // so it needs its own test for a registered class.
    if (l->nuRetail) {
        if (!app::RegisteredChildWindows().contains(QStringLiteral("TFReviewRetail"))) {
            ShowInfoMessage(VT::NotBuilt);
            return;
        }
        QWidget* w = app::CreateChildWindow(QStringLiteral("TFReviewRetail"), this, true,
                                            app::InvoiceArgs{l->nuRetail});
        app::RunChildWindow(w);
        return;
    }
    if (l->dsId) {
        // A window of this kind that is already open is brought to the front as it is, without
        // loading this article's number.
        if (QWidget* open = app::MainForm ? app::MainForm->findChildWindow(
                                                QStringLiteral("FView_DirectInsanad"))
                                          : nullptr) {
            open->raise();
            return;
        }
        openLinked(QStringLiteral("TFView_DirectInsanad"), QStringLiteral("FView_DirectInsanad"),
                   QString::number(l->dsId), {}, {});
        return;
    }
    if (l->nuMoney) {
        bool payment = false;
        try {
            // The receipt's type decides both the right to test and the kind to open. MAX with
            // COALESCE gives a row with 0 even when the receipt is not found, and that counts as
            // not a payment.
            payment = Query::scalar(m_c,
                                    QStringLiteral("SELECT COALESCE(MAX(Type_Vajh), 0) FROM H_Vajh "
                                                   "WHERE Nu_Vajh = :N"),
                                    {{QStringLiteral("N"), db::Value(l->nuMoney)}})
                          .toInt() == 1;
        } catch (const std::exception& e) {
            showDbError(e);
            return;
        }
        if (!app::CheckReceiptAccounts(m_c) ||
            refused((payment ? ua.F_ResidVajh_P : ua.F_ResidVajh_D).contains(FA_View)))
            return;
        openLinked(QStringLiteral("TFEditResidVajh"), QStringLiteral("FEditResidVajh"),
                   QString::number(l->nuMoney), moneyBusy, [payment] {
                       if (app::FDM1)
                           app::FDM1->Selected_Edit_ResidVajh = payment ? app::E_R_PV : app::E_R_DV;
                   });
        return;
    }
    // Here a missing right ends the method without a message, unlike the cases above.
    if (l->nuCsc && ua.F_ViewCheqe.contains(FA_View)) {
        // An open window of this kind is closed first, so the new one starts with this article's
        // number.
        if (app::MainForm)
            if (QWidget* open = app::MainForm->findChildWindow(QStringLiteral("FViewCheqe")))
                open->close();
        openLinked(QStringLiteral("TFViewCheqe"), QStringLiteral("FViewCheqe"),
                   QString::number(l->nuCsc), {}, {});
    }
}

// ---- keys -------------------------------------------------------------------------------------

void TFSanad::buildKeys()
{
    // Esc works in two steps: the first leaves copy mode, the next closes the window.
    mapKey(Qt::Key_Escape, kAnyModifiers, [this] {
        if (m_copyMode)
            ToggleCopySelection();
        else
            close();
    });
    // Tied to the main button page, so a voucher cannot be issued while articles are being ticked.
    mapKey(Qt::Key_S, Qt::ControlModifier, [this] {
        if (mainPageShown())
            IssueVoucher();
    });
    mapKey(Qt::Key_1, Qt::ControlModifier, [this] { TogglePanel(); });
    mapKey(Qt::Key_F5, kAnyModifiers, [this] {
        if (mainPageShown())
            Refresh();
    });
    mapKey(Qt::Key_P, Qt::ControlModifier, [this] {
        if (keyBarEnabled())
            PrintVoucher();
    });
    // The two F2 entries differ by modifier. The one with Ctrl builds on the current article and
    // so needs at least one row.
    mapKey(Qt::Key_F2, Qt::ControlModifier, [this] {
        if (m_lines->rowCount() > 0)
            NewArticleDialog(true);
    });
    mapKey(Qt::Key_F2, Qt::NoModifier, [this] { NewArticleDialog(false); });
    mapKey(Qt::Key_F3, kAnyModifiers, [this] {
        if (m_lines->rowCount() > 0)
            DeleteArticle();
    });
    mapKey(Qt::Key_F4, kAnyModifiers, [this] {
        if (m_lines->rowCount() > 0)
            ChangeArticle();
    });
    mapKey(Qt::Key_PageDown, kAnyModifiers, [this] { StepVoucher(true); });
    mapKey(Qt::Key_PageUp, kAnyModifiers, [this] { StepVoucher(false); });
    // Mapped to empty actions, so Home and End are taken here and do not move the cursor in the
    // table or in a box.
    mapKey(Qt::Key_Home, kAnyModifiers, [] {});
    mapKey(Qt::Key_End, kAnyModifiers, [] {});
    mapKey(Qt::Key_F6, kAnyModifiers, [this] {
        EdSearch->setFocus();
        EdSearch->selectAll();
    });
    // The test for text keeps F7 and F8 quiet on an empty search box.
    mapKey(Qt::Key_F7, kAnyModifiers, [this] {
        if (!EdSearch->text().trimmed().isEmpty())
            SearchInside(true);
    });
    mapKey(Qt::Key_F8, kAnyModifiers, [this] {
        if (!EdSearch->text().trimmed().isEmpty())
            SearchInside(false);
    });
    mapKey(Qt::Key_N, Qt::ControlModifier, [this] { NewVoucherWithNumber(); });
    // New_heads() hides the search button when it creates a voucher, and the key follows the
    // button's state.
    mapKey(Qt::Key_Space, Qt::ControlModifier, [this] {
        if (BtnSearchSanad->isVisible() && BtnSearchSanad->isEnabled())
            SearchVoucher();
    });
}

// Sees the events of all controls, since the constructor installed it on each of them. The order
// of the blocks matters: window-wide un-issuing first, then keys with a meaning in one control,
// then the mapped keys, and the base class last.
bool TFSanad::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && watched == Edit1) {
        // In 1402/05/12 position 5 is the start of the month, so month and day are selected; the
        // length of 8 runs past the end and is cut there. Returning false lets the box handle the
        // focus event as usual.
        Edit1->setSelection(5, 8);
        return false;
    }
    if (e->type() != QEvent::KeyPress)
        return DocumentEditor::eventFilter(watched, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const int key = k->key();
    // Drops the keypad flag, so a key on the keypad compares equal to its twin on the main keys.
    const Qt::KeyboardModifiers mods =
        k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Shift+S un-issues an issued voucher wherever the focus is.
    if (key == Qt::Key_S && mods == Qt::ShiftModifier && CheckBox2 && mainPageShown() &&
        H_A_Num != 0) {
        UnissueVoucher();
        return true;
    }
    if (watched == m_number) {
        // Tested by text instead of key code, so plus and minus work from the main keys and the
        // keypad alike. The number box does not receive the character.
        if (k->text() == u"+" || k->text() == u"-") {
            StepVoucher(k->text() == u"+");
            m_number->selectAll();
            return true;
        }
        if (key == Qt::Key_Down) {
            View1->setFocus();
            return true;
        }
    }
    if (watched == View1 && key == Qt::Key_Plus && k->modifiers().testFlag(Qt::KeypadModifier)) {
        View_Cell();
        return true;
    }
    // Outside copy mode Space goes on to the table.
    if (watched == View1 && key == Qt::Key_Space && m_copyMode) {
        if (const VoucherLine* l = currentLine())
            setTicked(l->rowId, !m_ticked.contains(l->rowId));
        return true;
    }
    if (watched == Edit1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        View1->setFocus();
        return true;
    }
    if (watched == EdSearch) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !EdSearch->text().trimmed().isEmpty()) {
            SearchInside(false);
            return true;
        }
        if (key == Qt::Key_Up) {
            View1->setFocus();
            return true;
        }
    }
    if (watched == edtCodeHesab) {
        // A letter cannot belong to a code, so it opens the picker with that letter as the first
        // filter text.
        if (!k->text().isEmpty() && k->text().at(0).isLetter()) {
            pickArticleAccount(k->text());
            return true;
        }
        // Plus acts like Enter once a code has been typed, and is swallowed in an empty box.
        if (k->text() == u"+") {
            if (!edtCodeHesab->text().trimmed().isEmpty())
                panelCodeEntered();
            return true;
        }
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            !edtCodeHesab->text().trimmed().isEmpty()) {
            panelCodeEntered();
            return true;
        }
        // Delete empties the account, name, text and comment at once, but leaves the two amounts
        // as they are.
        if (key == Qt::Key_Delete) {
            lblAccName->clear();
            edtCodeHesab->clear();
            edtNoteHesab->clear();
            edtDescHesab->clear();
            return true;
        }
        if (key == Qt::Key_Up) {
            recallLastArticle(edtCodeHesab);
            return true;
        }
    }
    // Reached by keys the block above did not take. Typed characters other than digits stop here,
    // so typing puts just digits in the code box; Backspace and combinations with Ctrl go on.
    if (watched == edtCodeHesab && k->text().isEmpty() == false && !k->text().at(0).isDigit() &&
        key != Qt::Key_Backspace && !mods.testFlag(Qt::ControlModifier))
        return true;
    if (watched == edtNoteHesab) {
        // Enter leads from the text to the debit, from there to the credit, and there saves the
        // article, so a whole article can be entered without the mouse. Each amount is selected on
        // arrival, so typing replaces the zero.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edtBedeh->setFocus();
            edtBedeh->selectAll();
            return true;
        }
        if (key == Qt::Key_Up) {
            recallLastArticle(edtNoteHesab);
            return true;
        }
    }
    if (watched == edtBedeh && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        edtBestan->setFocus();
        edtBestan->selectAll();
        return true;
    }
    if (watched == edtBestan && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        SaveFromPanel();
        return true;
    }
    // Enter in the number box skips the mapped keys and goes to the base class, which handles the
    // number typed there.
    if (watched != m_number || (key != Qt::Key_Return && key != Qt::Key_Enter)) {
        if (isMappedKey(k))
            return runKey(k);
    }
    return DocumentEditor::eventFilter(watched, e);
}

void TFSanad::showEvent(QShowEvent* e)
{
    DocumentEditor::showEvent(e);
}

void TFSanad::closeEvent(QCloseEvent* e)
{
    if (H_A_Num != 0 && !Edit1->text().trimmed().isEmpty() &&
        !IsValidSolarDateText(Edit1->text())) {
        ShowInfoMessage(VT::BadDate);
        if (CheckBox1) {
            e->ignore();
            return;
        }
    }
    // Closing with an unbalanced voucher needs an explicit Yes; any other answer keeps the window
    // open. Without a loaded voucher there is nothing to ask.
    if (H_A_Num != 0 && !CheckBox1 && ShowQuestionMessage(VT::CloseUnbalanced) != mrYes) {
        e->ignore();
        return;
    }
    DocumentEditor::closeEvent(e);
}

} // namespace tavrik::accounting::ui
