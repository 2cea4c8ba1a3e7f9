/*
 * Shows the articles stored under one operation's link id in a modal window, with their totals and
 * the voucher they belong to. Show_ReViewActionSanad() calls load(), which fills m_rows from
 * ReadActionArticles() and then the grid in the same order, so a grid row number is also an index
 * into m_rows; the actions on the current article depend on that. AskVoucher() stores a voucher
 * number and closes the window, and the number is acted on after exec() has returned. The retail
 * invoice window is reached through a function installed with SetRetailInvoiceViewer().
 */
#include "accounting/ui/UReviewActionSanad.h"

#include "accounting/Voucher.h"

#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/ReportModel.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

Q_LOGGING_CATEGORY(lcActionSanad, "tavrik.app.actionsanad")

namespace tavrik::app::ui {

namespace {

// Grid positions. They have to agree with the header labels in the constructor and with the order
// of the cells array in load().
constexpr int kCode = 0, kName = 1, kNote = 2, kDebit = 3, kCredit = 4, kDate = 5, kTime = 6;

// A function-local static is built at the first call, so a viewer can be installed from another
// library's start-up code whatever the order in which static objects are set up.
RetailInvoiceViewer& retailViewer()
{
    static RetailInvoiceViewer v;
    return v;
}

// A null column gives an invalid QDateTime, which load() turns into an empty cell or label.
QDateTime stamp(const db::Query& q, int i)
{
    if (q.nullAt(i))
        return {};
    return accounting::StoredStamp(q.textAt(i));
}

// The description column: its text, and while editing is allowed an ellipsis button at the
// cell's leading edge whose click asks for the new description.
class NoteDelegate : public QStyledItemDelegate
{
public:
    // The callback carries no index. EditNote(), which it calls, works on the grid's current row,
    // and the mouse press before the release has already made the clicked row current.
    NoteDelegate(QObject* parent, std::function<void()> clicked)
        : QStyledItemDelegate(parent), m_clicked(std::move(clicked))
    {
    }
    // Set from CanEditSanad by applyEditRight(). While it is false the button is not painted and
    // its area reacts like the rest of the cell.
    bool buttonShown = false;

    void paint(QPainter* p, const QStyleOptionViewItem& opt,
               const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, opt, index);
        if (!buttonShown)
            return;
        QStyleOptionButton b;
        b.rect = buttonRect(opt.rect);
        b.text = QStringLiteral("...");
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &b, p);
    }

    // The view offers mouse events to its delegate even with edit triggers off, so the button
    // works in a grid that has no cell editors. Returning true marks the release as handled.
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& opt,
                     const QModelIndex& index) override
    {
        if (buttonShown && e->type() == QEvent::MouseButtonRelease &&
            buttonRect(opt.rect).contains(static_cast<QMouseEvent*>(e)->position().toPoint())) {
            m_clicked();
            return true;
        }
        return QStyledItemDelegate::editorEvent(e, model, opt, index);
    }

    // Shared by paint() and editorEvent(), so the drawn and the clickable area stay the same. A
    // cell at left 100, top 40 and height 30 gives a button at 101, 41 that is 24 wide and 28
    // high.
    static QRect buttonRect(const QRect& cell)
    {
        // Right to left: the cell's text starts at the right, the button sits at the left.
        return QRect(cell.left() + 1, cell.top() + 1, 24, cell.height() - 2);
    }

private:
    std::function<void()> m_clicked;
};

} // namespace

// Replaces an earlier viewer. An empty function takes the viewer away again, and ViewDocument()
// then answers with its message.
void SetRetailInvoiceViewer(RetailInvoiceViewer viewer)
{
    retailViewer() = std::move(viewer);
}

// Joins each article to its header, its account name and its retail link. The joins are outer
// joins, so an article without a header or a link still appears; without a header the voucher
// number falls back to Sanad.Num.
QList<ActionArticle> ReadActionArticles(db::Connection& c, qint64 linkId)
{
    // An article's operation link is its LinkNumber row, unless the link id is a person's
    // opening item of the same voucher (LinkNewItem), which names no document.
    db::Query q(c, QStringLiteral("SELECT COALESCE(H.M_Num, S.Num), S.Acc_Code, A.Acc_Name, "
                                  "S.NOTE, S.BEDEH, S.BESTAN, L.NuRetail, S.ID, S.Num, S.tarikh, "
                                  "H.User_Date FROM Sanad S LEFT JOIN HeadS H ON H.A_Num = S.Num "
                                  "LEFT JOIN Accounting_Code A ON A.Acc_Code = S.Acc_Code LEFT "
                                  "JOIN LinkNumber L ON L.LinkId = S.Act_Code AND NOT EXISTS "
                                  "(SELECT 1 FROM LinkNewItem N WHERE N.Row_Id = S.Act_Code AND "
                                  "N.A_Num = S.Num) WHERE S.Act_Code = :L ORDER BY S.Type, "
                                  "S.Acc_Code, S.ID"));
    q.bind(QStringLiteral("L"), qlonglong(linkId));
    q.setDirectRows(true).exec();
    QList<ActionArticle> out;
    // Reading stops at 10000 articles, and load() adds up just the rows in this list.
    while (q.next() && out.size() < 10000) {
        ActionArticle a;
        a.voucher = int(q.int64At(0));
        a.accCode = q.textAt(1).trimmed();
        a.accName = q.textAt(2).trimmed();
        a.note = q.textAt(3);
        a.debit = q.currencyAt(4);
        a.credit = q.currencyAt(5);
        a.retailNu = int(q.int64At(6));
        a.rowId = q.int64At(7);
        a.aNum = int(q.int64At(8));
        a.entered = stamp(q, 9);
        a.voucherDate = stamp(q, 10);
        out << a;
    }
    return out;
}

// The kind is the index into the table, so the order of the names is fixed. Kind 5 gives "دريافت
// وجه", kind 0 gives an empty name, and a negative kind or 16 and above gives a null string.
QString ActionKindName(int kind)
{
    static const char* const names[] = {
        "",
        "فاکتور فروش",
        "فاکتور خريد",
        "فاکتور برگشت از فروش",
        "فاکتور برگشت از خريد",
        "دريافت وجه",
        "پرداخت وجه",
        "تغيير وضعيت اسناد دريافتي",
        "تغيير وضعيت اسناد پرداختي",
        "فاکتور فروش خدمات",
        "فاکتور خريد خدمات",
        "فاکتور خرده فروشي",
        "فاکتور مصرف",
        "فاکتور ضايعات",
        "فاکتور کسري",
        "اعمال تغييرات بر روي داريي هاي ثابت فروش",
    };
    if (kind < 0 || kind >= int(std::size(names)))
        return {};
    return QString::fromUtf8(names[kind]);
}

// Kind 1 with number 250 reads "مشاهده سند مربوط به فاکتور فروش شماره 250". The names hold no
// percent signs, so the second arg() finds its own marker.
QString ActionHeading(int kind, int number)
{
    const QString name = ActionKindName(kind);
    if (name.isEmpty())
        return {};
    return QStringLiteral("مشاهده سند مربوط به %1 شماره %2").arg(name).arg(number);
}

TFReviewActionSanad::TFReviewActionSanad(QWidget* owner, db::Connection& c)
    : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FReviewActionSanad"));
    setWindowTitle(QStringLiteral("مشاهده سند حسابداري مر بوط به عمليات"));
    setLayoutDirection(Qt::RightToLeft);
    auto* lay = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    LblTitle = new QLabel(this);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    QFont bold = LblTitle->font();
    bold.setBold(true);
    LblTitle->setFont(bold);
    top->addWidget(LblTitle, 1);
    top->addWidget(new QLabel(QStringLiteral("شماره سند :"), this));
    LblVoucher = new QLabel(this);
    LblVoucher->setObjectName(QStringLiteral("LblVoucher"));
    LblVoucher->setMinimumWidth(60);
    top->addWidget(LblVoucher);
    top->addWidget(new QLabel(QStringLiteral("تاريخ سند :"), this));
    LblDate = new QLabel(this);
    LblDate->setObjectName(QStringLiteral("LblDate"));
    LblDate->setMinimumWidth(80);
    top->addWidget(LblDate);
    lay->addLayout(top);

    Grid = new QTableWidget(0, 7, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("کد حسابداري"), QStringLiteral("نام حساب"),
                                     QStringLiteral("شرح سند"), QStringLiteral("بدهکار"),
                                     QStringLiteral("بستانکار"), QStringLiteral("تاريخ"),
                                     QStringLiteral("ساعت")});
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setSectionResizeMode(kNote, QHeaderView::Stretch);
    Grid->setColumnWidth(kCode, 100);
    Grid->setColumnWidth(kName, 170);
    Grid->setColumnWidth(kDebit, 110);
    Grid->setColumnWidth(kCredit, 110);
    Grid->setColumnWidth(kDate, 80);
    Grid->setColumnWidth(kTime, 70);
    // A view does not take ownership of its delegates, so the grid is passed as the parent and
    // deletes this one.
    Grid->setItemDelegateForColumn(kNote, new NoteDelegate(Grid, [this] { EditNote(); }));
    lay->addWidget(Grid, 1);

    auto* sums = new QHBoxLayout;
    LblBedeh = new QLabel(this);
    LblBedeh->setObjectName(QStringLiteral("LblBedeh"));
    LblBestan = new QLabel(this);
    LblBestan->setObjectName(QStringLiteral("LblBestan"));
    sums->addWidget(new QLabel(QStringLiteral("جمع بدهکار :"), this));
    sums->addWidget(LblBedeh);
    sums->addWidget(new QLabel(QStringLiteral("ريال"), this));
    sums->addSpacing(24);
    sums->addWidget(new QLabel(QStringLiteral("جمع بستانکار :"), this));
    sums->addWidget(LblBestan);
    sums->addWidget(new QLabel(QStringLiteral("ريال"), this));
    sums->addStretch(1);
    lay->addLayout(sums);

    auto* buttons = new QHBoxLayout;
    BtnVoucher = new QPushButton(QStringLiteral("مشاهده سند  F9"), this);
    BtnVoucher->setObjectName(QStringLiteral("BtnVoucher"));
    BtnPrint = new QPushButton(QStringLiteral("چاپ    Ctrl+P"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    auto* back = new QPushButton(QStringLiteral("بازگشت    Esc"), this);
    back->setObjectName(QStringLiteral("BtnBack"));
    for (QPushButton* b : {BtnVoucher, BtnPrint, back}) {
        // Push buttons in a dialog are auto-default, which would let Enter press one of them. Here
        // Enter belongs to the grid, where it opens the linked document.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    lay->addLayout(buttons);
    resize(900, 440);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnPrint, &QPushButton::clicked, this, [this] { PrintArticles(); });
    connect(BtnVoucher, &QPushButton::clicked, this, [this] { AskVoucher(); });
    // While descriptions may be corrected, a double click in that column opens nothing, so two
    // quick clicks on the ellipsis button do not also bring up the invoice.
    connect(Grid, &QTableWidget::cellDoubleClicked, this, [this](int, int col) {
        if (col != kNote || !CanEditSanad)
            ViewDocument();
    });
    // The grid's filter catches the keys that act on an article. The dialog's own filter catches
    // F9 when the focused control has let the key through.
    Grid->installEventFilter(this);
    installEventFilter(this);
    app::ApplyDefaultGridStyle(this);
}

// CanEditSanad may be set after load(), so the right is applied again at the moment of showing.
void TFReviewActionSanad::showEvent(QShowEvent* e)
{
    applyEditRight();
    QDialog::showEvent(e);
}

// The flag lives in the delegate and not in the table's data, so nothing would repaint by itself;
// the viewport update makes the buttons appear or vanish.
void TFReviewActionSanad::applyEditRight()
{
    if (auto* d = dynamic_cast<NoteDelegate*>(Grid->itemDelegateForColumn(kNote)))
        d->buttonShown = CanEditSanad;
    Grid->viewport()->update();
}

bool TFReviewActionSanad::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F9) {
            AskVoucher();
            return true;
        }
        if (o == Grid) {
            // The keypad modifier is required, so the plus of the main key row goes on to the
            // table as an ordinary key.
            const bool plus = k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || plus) {
                ViewDocument();
                return true;
            }
            // F2 is consumed even without the right, so the table does not get it either way.
            if (k->key() == Qt::Key_F2) {
                if (CanEditSanad)
                    EditNote();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

// Acts on retail links: an article whose retailNu is zero returns false without a message, and so
// does a grid without a current row.
bool TFReviewActionSanad::ViewDocument()
{
    const int row = Grid->currentRow();
    if (row < 0 || row >= m_rows.size() || m_rows[row].retailNu <= 0)
        return false;
    const int number = m_rows[row].retailNu;
    if (!retailViewer()) {
        ShowInfoMessage(QStringLiteral("پنجره اين سند هنوز در برنامه ساخته نشده است"));
        return false;
    }
    qCInfo(lcActionSanad).noquote() << "opened TFReviewRetail" << number;
    retailViewer()(this, m_conn, number);
    return true;
}

bool TFReviewActionSanad::EditNote()
{
    const int row = Grid->currentRow();
    if (!CanEditSanad || row < 0 || row >= m_rows.size())
        return false;
    QString text;
    // A cancelled box and an empty answer both leave the stored text alone, so a description
    // cannot be emptied from here.
    if (!InputTextBox(DialogFont(), QStringLiteral("ورود شرح"),
                      QStringLiteral("شرح سند را وارد نمائيد"), m_rows[row].note, text) ||
        text.isEmpty())
        return false;
    db::Query q(m_conn, QStringLiteral("UPDATE Sanad SET NOTE = :N WHERE ID = :ID"));
    q.bind(QStringLiteral("N"), text).bind(QStringLiteral("ID"), qlonglong(m_rows[row].rowId));
    q.exec();
    qCInfo(lcActionSanad).noquote() << "description of article" << m_rows[row].rowId << "changed";
    ShowInfoMessage(QStringLiteral("اصلاح شرح با موفقيت انجام شد."));
    // The id is taken before load(), which replaces m_rows. The article is then found again by id,
    // because its row number may differ after the new read.
    const qint64 id = m_rows[row].rowId;
    load(m_linkId, m_kind, m_number);
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].rowId == id)
            Grid->setCurrentCell(r, kNote);
    return true;
}

bool TFReviewActionSanad::PrintArticles()
{
    // Without a current row currentRow() is -1, and the first article stands in for it. The row
    // matters for the voucher number and for the aNum check.
    const int row = std::max(0, Grid->currentRow());
    if (m_rows.isEmpty() || row >= m_rows.size() || m_rows[row].aNum == 0)
        return false;
    if (!app::FDM1 || !app::FDM1->HasReports())
        return false;
    const QString file = app::FDM1->CreateSelectReport(QStringLiteral("FactorSanad"));
    if (file.isEmpty() || !app::FDM1->LoadReport(file))
        return false;
    report::Report& r = app::FDM1->frxReport1();
    // Passed as a double, which holds whole numbers exactly up to 2 to the power 53.
    r.setVariable(QStringLiteral("LinkId"), double(m_linkId));
    r.setVariable(QStringLiteral("ActionNu"), m_number);
    r.setVariable(QStringLiteral("ActionKind"), m_kind);
    // The template titles the print with the number users see.
    r.setVariable(QStringLiteral("Num"), QString::number(m_rows[row].voucher));
    qCInfo(lcActionSanad).noquote() << "print FactorSanad link" << m_linkId;
    app::FDM1->ShowMyReport(app::Opt.Co_HeaderV, false);
    return true;
}

// The clamp turns a missing current row, -1, into the first article. The voucher is not opened
// here: accept() ends exec(), and Show_ReViewActionSanad() then reads m_showVoucher.
bool TFReviewActionSanad::AskVoucher()
{
    if (m_rows.isEmpty())
        return false;
    const int row = std::clamp(Grid->currentRow(), 0, int(m_rows.size()) - 1);
    m_showVoucher = m_rows[row].voucher;
    accept();
    return true;
}

// Also serves as the reload after EditNote(), which is why the three arguments are remembered. The
// heading depends on the arguments and is set even when there are no articles.
int TFReviewActionSanad::load(qint64 LinkId, int ActionKind, int ActionNu)
{
    m_linkId = LinkId;
    m_kind = ActionKind;
    m_number = ActionNu;
    QList<ActionArticle>& rows = m_rows;
    // Cleared before the read, so a database error leaves an empty list and the window shows no
    // rows and zero totals instead of the previous operation's articles.
    rows.clear();
    try {
        rows = ReadActionArticles(m_conn, LinkId);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    LblTitle->setText(ActionHeading(ActionKind, ActionNu));
    // With no articles there is no voucher to name: both labels stay empty.
    LblDate->setText(rows.isEmpty() || !rows[0].voucherDate.isValid()
                         ? QString()
                         : DateTimeToSolarText(rows[0].voucherDate));
    // Number and date come from the first article and stand for the whole list.
    LblVoucher->setText(rows.isEmpty() ? QString() : QString::number(rows[0].voucher));
    BtnVoucher->setEnabled(!rows.isEmpty());
    Grid->setRowCount(int(rows.size()));
    Currency debit, credit;
    for (int r = 0; r < rows.size(); ++r) {
        const ActionArticle& a = rows[r];
        const QString cells[] = {
            a.accCode,
            a.accName,
            a.note,
            MoneyText(a.debit),
            MoneyText(a.credit),
            a.entered.isValid() ? DateTimeToSolarText(a.entered) : QString(),
            a.entered.isValid() ? a.entered.toString(QStringLiteral("HH:mm:ss")) : QString()};
        for (int col = 0; col < 7; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            if (col != kName && col != kNote)
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Grid->setItem(r, col, item);
        }
        debit += a.debit;
        credit += a.credit;
    }
    LblBedeh->setText(MoneyText(debit));
    LblBestan->setText(MoneyText(credit));
    // Makes the first article current, so Enter and F2 have a row to act on at once. setRowCount()
    // above may have left the current cell on a row of the previous list.
    if (!rows.isEmpty())
        Grid->setCurrentCell(0, kNote);
    applyEditRight();
    qCInfo(lcActionSanad).noquote()
        << "shown link" << LinkId << "kind" << ActionKind << "number" << ActionNu << "articles"
        << rows.size() << "debit" << debit.toFixed(0) << "credit" << credit.toFixed(0);
    return int(rows.size());
}

void TFReviewActionSanad::Show_ReViewActionSanad(qint64 LinkId, int ActionKind, int ActionNu)
{
    // Reset before each showing; otherwise a number remembered from an earlier run would open that
    // voucher when the user just presses Esc.
    m_showVoucher = 0;
    load(LinkId, ActionKind, ActionNu);
    Grid->setFocus();
    exec();
    // Waits until exec() has returned, so the voucher window does not open underneath a modal
    // window that blocks it.
    if (m_showVoucher > 0 && app::MainForm) {
        qCInfo(lcActionSanad).noquote() << "voucher" << m_showVoucher << "opened read only";
        app::MainForm->ShowVoucher(m_showVoucher);
    }
}

} // namespace tavrik::app::ui
