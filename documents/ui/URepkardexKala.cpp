/*
 * Shows the stock movements of one goods in one warehouse between two solar dates, with running
 * balance and totals, and prints or exports them or opens the document behind a cell. The picker
 * or a caller fills the labels and date boxes, which are the only store of the inputs. A
 * calculation checks them, builds a KardexPages and hands it to the table model, from which grid,
 * print and export all read. TEST_MOD records that inputs may have changed since the last
 * calculation; a finished calculation clears it, and printing calculates again while it is set.
 */
#include "documents/ui/URepkardexKala.h"

#include "app/ui/ListExport.h"
#include "documents/ui/UEditBill.h"
#include "documents/ui/UEditGhabzAnbar.h"

#include "app/Access.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/report/ReportSupport.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"
#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "documents/GoodsStock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/TableExport.h"
#include "platform/ui/widgets/MaskedDateEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

// The threshold is warning, so the qCInfo lines below come out only where the logging rules enable
// info for this category.
Q_LOGGING_CATEGORY(lcKardex, "tavrik.documents.kardex", QtWarningMsg)

namespace tavrik::documents::ui {

namespace {

namespace Texts {
const QString NoWarehouse = QStringLiteral("ابتدا انبار را وارد کنيد");
const QString BadFrom = QStringLiteral("تاريخ شروع را درست وارد کنيد");
const QString BadTo = QStringLiteral("تاريخ نهايي را درست وارد کنيد");
const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
const QString NoAccess = QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
const QString Hint =
    QStringLiteral("جهت نمايش فاکتور ها کليد + را فشار دهيد و يا دوبار روي فيلد کليک کنيد.");
const QString ExportName = QStringLiteral("گزارش کاردکس کالا");
} // namespace Texts

// The position in both arrays is the column number, while cellText picks its value by the Col
// constants. Moving a column therefore means changing the constants, the names and the captions
// together.
const char* const kNames[] = {"Mandeh", "Khoroji", "Vorodi", "Note", "ShDate",
                              "NubFO",  "NuBKH",   "NuFO",   "NuKH", "NuGhabz"};
const char* const kCaptions[] = {"مانده",  "خروجي",  "ورودي", "شرح قبض انبار", "تاريخ قبض",
                                 "ب فروش", "ب خريد", "فروش",  "خريد",          "قبض"};
// These checks compare lengths only: a missing caption stops the build, but two swapped ones
// compile and put the wrong heading over a column.
static_assert(std::size(kNames) == KardexColumnCount);
static_assert(std::size(kCaptions) == KardexColumnCount);

// QString::number ignores the locale, so document number 12345 shows as 12345 without group
// separators, and 0 shows as 0 and not as a blank.
QString number(int n)
{
    return QString::number(n);
}

// The warehouse-and-goods picker: the warehouses (those from "900" left out) and the active
// goods, found by a part of the name or the code as it is typed (a bound value).
class KardexPicker : public QDialog
{
public:
    // Runs its queries while it is being built, so a DbError can leave the constructor and the
    // caller has to construct it inside a try. With goodsOnly the warehouse is meant to stay as it
    // is and the cursor starts in the search box.
    KardexPicker(QWidget* owner, db::Connection& year, bool goodsOnly, const QString& warehouse,
                 const QString& goods)
        : QDialog(owner), m_year(year)
    {
        setObjectName(QStringLiteral("FtreeListOfKala"));
        setWindowTitle(QStringLiteral("انتخاب انبار و كالا"));
        setLayoutDirection(Qt::RightToLeft);
        setModal(true);
        resize(620, 440);
        Cb_Anbar = new QComboBox(this);
        Cb_Anbar->setObjectName(QStringLiteral("Cb_Anbar"));
        Ed_Search = new QLineEdit(this);
        Ed_Search->setObjectName(QStringLiteral("Ed_Search"));
        Tv_Kala = new QTableWidget(0, 2, this);
        Tv_Kala->setObjectName(QStringLiteral("Tv_Kala"));
        Tv_Kala->setHorizontalHeaderLabels({QStringLiteral("کد کالا"), QStringLiteral("نام کالا")});
        Tv_Kala->horizontalHeader()->setStretchLastSection(true);
        Tv_Kala->setSelectionBehavior(QAbstractItemView::SelectRows);
        Tv_Kala->setSelectionMode(QAbstractItemView::SingleSelection);
        Tv_Kala->setEditTriggers(QAbstractItemView::NoEditTriggers);
        Tv_Kala->setColumnWidth(0, 140);
        auto* ok = new QPushButton(QStringLiteral("انتخاب"), this);
        ok->setObjectName(QStringLiteral("B_Ok"));
        auto* cancel = new QPushButton(QStringLiteral("بازگشت"), this);
        cancel->setObjectName(QStringLiteral("B_Cancel"));
        auto* form = new QGridLayout;
        form->addWidget(new QLabel(QStringLiteral("انبار :"), this), 0, 0);
        form->addWidget(Cb_Anbar, 0, 1);
        form->addWidget(new QLabel(QStringLiteral("<= جستجو =>"), this), 1, 0);
        form->addWidget(Ed_Search, 1, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        auto* main = new QVBoxLayout(this);
        main->addLayout(form);
        main->addWidget(Tv_Kala, 1);
        main->addLayout(buttons);
        connect(ok, &QPushButton::clicked, this, &KardexPicker::take);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        // Each change of the search text runs the goods query again. The empty argument names no
        // goods to keep, so the first match becomes the current row.
        connect(Ed_Search, &QLineEdit::textChanged, this, [this] { fillGoods(QString()); });
        connect(Tv_Kala, &QTableWidget::cellDoubleClicked, this, [this] { take(); });
        // Both widgets are watched because Enter has its own meaning in each. Left alone, it would
        // travel up to QDialog, which clicks the default button.
        Ed_Search->installEventFilter(this);
        Tv_Kala->installEventFilter(this);

        db::Query q(m_year, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId WHERE A_Code < "
                                           "'900' ORDER BY A_Code"));
        q.setReadOnly(true);
        q.exec();
        // The item shows code and name joined by " - ", and its data holds the trimmed code alone.
        // take() relies on both: it reads the code from the data and cuts the name out of the
        // text.
        while (q.next())
            Cb_Anbar->addItem(q.at(0).toString().trimmed() + QStringLiteral(" - ") +
                                  q.at(1).toString(),
                              q.at(0).toString().trimmed());
        // Codes are compared trimmed, as they were stored in the items. When the warehouse is not
        // found the result is -1 and the box stays on its first entry.
        const int at = Cb_Anbar->findData(warehouse.trimmed());
        if (at >= 0)
            Cb_Anbar->setCurrentIndex(at);
        // The box is locked only when goodsOnly is set and the caller's warehouse was found. If
        // goodsOnly is set but the code is not in the list (at is -1), it stays open, since the
        // user would otherwise be tied to the first entry, which nobody chose.
        Cb_Anbar->setEnabled(!goodsOnly || Cb_Anbar->count() == 0 || at < 0);
        fillGoods(goods);
        (goodsOnly ? static_cast<QWidget*>(Ed_Search) : Cb_Anbar)->setFocus();
    }

    // The result of the dialog: filled by take() just before it accepts, so they mean something
    // only after exec() has returned Accepted.
    QString aCode, aName, kCode, kName;

protected:
    // Makes the picker usable from the keyboard alone: Down or Enter in the search box goes to the
    // list, and Enter in the list takes the row. Returning true keeps the key from also reaching
    // the widget and the dialog's default button.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (o == Ed_Search && (k->key() == Qt::Key_Down || k->key() == Qt::Key_Return ||
                                   k->key() == Qt::Key_Enter)) {
                Tv_Kala->setFocus();
                if (Tv_Kala->currentRow() < 0 && Tv_Kala->rowCount() > 0)
                    Tv_Kala->setCurrentCell(0, 0);
                return true;
            }
            if (o == Tv_Kala && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                take();
                return true;
            }
        }
        return QDialog::eventFilter(o, e);
    }

    // The warehouse box has no event filter, so its Enter is caught here, before QDialog would
    // answer it by clicking the default button.
    void keyPressEvent(QKeyEvent* e) override
    {
        // Enter on the warehouse box moves on to the goods search.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && Cb_Anbar->hasFocus()) {
            Ed_Search->setFocus();
            return;
        }
        QDialog::keyPressEvent(e);
    }

private:
    // Refills the goods list from the search text and makes `select` the current row, or the first
    // row when `select` is empty. An empty search text matches each active goods, and a goods
    // whose Active is NULL counts as active. At most 500 rows are listed, in order of name.
    void fillGoods(const QString& select)
    {
        const QString t = Ed_Search->text().trimmed();
        db::Query q(m_year, QStringLiteral("SELECT K_Code, K_Name1 FROM KalaId WHERE (Active = 1 "
                                           "OR Active IS NULL) AND (:T = '' OR K_Name1 LIKE :P OR "
                                           "K_Code LIKE :P OR K_CodeUser LIKE :P OR Barcode LIKE "
                                           ":P) ORDER BY K_Name1, K_Code LIMIT 500"));
        // The wildcards of LIKE are taken out of what was typed, so they cannot widen the search:
        // "a_1%" becomes "a1" and is bound as "%a1%". T keeps the trimmed text as typed, as it
        // only tells whether anything was entered.
        QString pattern = t;
        pattern.replace(u'%', QString()).replace(u'_', QString());
        q.bind(QStringLiteral("T"), t).bind(QStringLiteral("P"), QString(u'%' + pattern + u'%'));
        q.setReadOnly(true);
        q.exec();
        Tv_Kala->setRowCount(0);
        // Row 0 stays current unless the loop meets the wanted code.
        int current = 0;
        while (q.next()) {
            const int r = Tv_Kala->rowCount();
            Tv_Kala->insertRow(r);
            Tv_Kala->setItem(r, 0, new QTableWidgetItem(q.at(0).toString().trimmed()));
            Tv_Kala->setItem(r, 1, new QTableWidgetItem(q.at(1).toString()));
            if (!select.isEmpty() && q.at(0).toString().trimmed() == select.trimmed())
                current = r;
        }
        // True when the wanted code was not met in the loop, because row 0 then carries another
        // code. With an empty list item() gives null and the extra lookup is skipped.
        if (!select.trimmed().isEmpty() && Tv_Kala->item(current, 0) &&
            Tv_Kala->item(current, 0)->text() != select.trimmed()) {
            // The goods the caller named lies beyond the rows listed: it heads the list.
            db::Query one(m_year, QStringLiteral("SELECT K_Code, K_Name1 FROM KalaId WHERE "
                                                 "K_Code = :K"));
            // This lookup goes by code alone, without the Active test of the list, so an inactive
            // goods that the caller names can still be shown and taken.
            one.bind(QStringLiteral("K"), select.trimmed());
            one.setReadOnly(true);
            if (one.first()) {
                // Inserting at the top moves the listed rows down by one, hence current is set to
                // 0 again.
                Tv_Kala->insertRow(0);
                Tv_Kala->setItem(0, 0, new QTableWidgetItem(one.at(0).toString().trimmed()));
                Tv_Kala->setItem(0, 1, new QTableWidgetItem(one.at(1).toString()));
                current = 0;
            }
        }
        if (Tv_Kala->rowCount() > 0)
            Tv_Kala->setCurrentCell(current, 0);
    }

    // Copies the choice into the public fields and closes the dialog. Without a warehouse or a
    // current row it does nothing and the dialog stays open, so an accepted dialog has both.
    void take()
    {
        const int r = Tv_Kala->currentRow();
        if (Cb_Anbar->currentIndex() < 0 || r < 0)
            return;
        aCode = Cb_Anbar->currentData().toString();
        // Takes everything after the first separator, so a name that contains " - " itself
        // survives: "12 - Store - North" gives "Store - North".
        aName = Cb_Anbar->currentText().section(QStringLiteral(" - "), 1);
        kCode = Tv_Kala->item(r, 0)->text();
        kName = Tv_Kala->item(r, 1)->text();
        accept();
    }

    db::Connection& m_year;
    QComboBox* Cb_Anbar = nullptr;
    QLineEdit* Ed_Search = nullptr;
    QTableWidget* Tv_Kala = nullptr;
};

// The parent becomes the label's event filter, because a QLabel has no double-click signal. The
// parent must therefore be the window, whose eventFilter opens the picker.
QLabel* kardexValueLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(90);
    l->setFrameShape(QFrame::StyledPanel);
    l->installEventFilter(parent);
    return l;
}

// ClickFocus leaves the box out of the Tab order, yet its text can still be marked and copied with
// the mouse. The left-to-right direction is set because Qt mirrors AlignRight under the
// right-to-left layout the box would inherit, which would put the number on the left.
QLineEdit* readOnlyBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    e->setLayoutDirection(Qt::LeftToRight);
    e->setAlignment(Qt::AlignRight);
    return e;
}

} // namespace

// Gives the quantities of the grid, the export and the boxes around the grid their form. Printing
// calls toString() itself, so a change of format here does not reach the report.
QString KardexQuantityText(Quantity q)
{
    return q.toString();
}

// ---- model ---------------------------------------------------------------------------------

void KardexModel::setPages(std::shared_ptr<KardexPages> pages)
{
    // The exchange of the pages changes the row count, so it has to lie between the two reset
    // calls for the view to drop its old indexes. The reset also clears the grid's current cell,
    // so a caller sets the cursor afterwards.
    beginResetModel();
    m_pages = std::move(pages);
    // Lifts the block an earlier read error put on the cells; a new calculation thus gets a fresh
    // try.
    m_failed = false;
    endResetModel();
}

// Zero before the first calculation, when there are no pages, and under a valid parent, since a
// table has no child rows.
int KardexModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_pages ? 0 : int(m_pages->size());
}

int KardexModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : KardexColumnCount;
}

// The fixed Latin name of a column, as opposed to its Persian caption; a number outside the
// columns gives an empty string.
QString KardexModel::columnName(int c)
{
    return c >= 0 && c < KardexColumnCount ? QString::fromLatin1(kNames[c]) : QString();
}

// Asking for a cell may make KardexPages read from the database, so a paint can fail here. The
// alignment is answered before any row is fetched and needs no data.
QVariant KardexModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == ColNote ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignCenter);
    // After a failed read the cells stay blank until setPages is called. Without this test each
    // repaint would try the database again and raise the same error for cell after cell.
    if (role != Qt::DisplayRole || m_failed)
        return {};
    const KardexLine* line = nullptr;
    try {
        line = &m_pages->at(index.row());
    } catch (const db::DbError& e) {
        // The grid asks while it paints: the error is told once, after the paint.
        m_failed = true;
        // The error is captured by value because `e` is gone by the time the queued call runs.
        // Queuing on the model also means Qt drops the call if the model is destroyed first.
        QMetaObject::invokeMethod(
            const_cast<KardexModel*>(this), [this, e] { Q_EMIT readFailed(e); },
            Qt::QueuedConnection);
        return {};
    }
    return cellText(*line, index.column());
}

// The single place where a movement becomes text, used by the grid through data() and by the
// export directly, so both show the same. An unknown column gives an empty string.
QString KardexModel::cellText(const KardexLine& r, int column)
{
    switch (column) {
    case ColMandeh:
        return KardexQuantityText(r.Mandeh);
    case ColKhoroji:
        return KardexQuantityText(r.Khoroji);
    case ColVorodi:
        return KardexQuantityText(r.Vorodi);
    case ColNote:
        return r.NOTE;
    case ColShDate:
        return r.ShDate;
    case ColNubFO:
        return number(r.NubFO);
    case ColNuBKH:
        return number(r.NuBKH);
    case ColNuFO:
        return number(r.NuFO);
    case ColNuKH:
        return number(r.NuKH);
    case ColNuGhabz:
        return number(r.NuGhabz);
    default:
        return {};
    }
}

QVariant KardexModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Captions are UTF-8 literals and need fromUtf8, unlike the Latin names in kNames. Row
    // headings fall through to the base class, which numbers them from 1.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < KardexColumnCount)
        return QString::fromUtf8(kCaptions[section]);
    return QAbstractTableModel::headerData(section, o, role);
}

// ---- window --------------------------------------------------------------------------------

TFRepKardexKala::TFRepKardexKala(QWidget* owner, db::Connection& year)
    : QWidget(owner), m_year(year)
{
    setObjectName(QStringLiteral("FRepKardexKala"));
    setWindowTitle(QStringLiteral("کاردکس کالا"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 640);

    AzEdit_K = new tavrik::ui::MaskedDateEdit(this);
    AzEdit_K->setObjectName(QStringLiteral("AzEdit_K"));
    TaEdit_K = new tavrik::ui::MaskedDateEdit(this);
    TaEdit_K->setObjectName(QStringLiteral("TaEdit_K"));
    E_MandeAzGhabl_K = readOnlyBox(this, "E_MandeAzGhabl_K");
    L_CODE_ANBAR_K = kardexValueLabel(this, "L_CODE_ANBAR_K");
    L_NAME_ANBAR_K = kardexValueLabel(this, "L_NAME_ANBAR_K");
    L_Anbar_Part = kardexValueLabel(this, "L_Anbar_Part");
    L_NAME_KALA_K = kardexValueLabel(this, "L_NAME_KALA_K");
    L_CODE_KALA_K = kardexValueLabel(this, "L_CODE_KALA_K");
    EdInput = readOnlyBox(this, "EdInput");
    EdOutPut = readOnlyBox(this, "EdOutPut");
    EdMandeh = readOnlyBox(this, "EdMandeh");

    auto* header = new QGridLayout;
    const auto caption = [this](const QString& t) { return new QLabel(t, this); };
    header->addWidget(caption(QStringLiteral("F3 = انتخاب انبار")), 0, 0, 1, 2);
    header->addWidget(caption(QStringLiteral(" F2 = انتخاب كالا")), 0, 4, 1, 2);
    header->addWidget(caption(QStringLiteral("کد انبار :")), 1, 0);
    header->addWidget(L_CODE_ANBAR_K, 1, 1);
    header->addWidget(caption(QStringLiteral("نام انبار :")), 1, 2);
    header->addWidget(L_NAME_ANBAR_K, 1, 3);
    header->addWidget(caption(QStringLiteral("نام قفسه :")), 1, 4);
    header->addWidget(L_Anbar_Part, 1, 5);
    header->addWidget(caption(QStringLiteral("کد کالا :")), 2, 0);
    header->addWidget(L_CODE_KALA_K, 2, 1);
    header->addWidget(caption(QStringLiteral("نام کالا :")), 2, 2);
    header->addWidget(L_NAME_KALA_K, 2, 3, 1, 3);
    header->addWidget(caption(QStringLiteral("گزارش کارکرد کالا از تاريخ:")), 3, 0);
    header->addWidget(AzEdit_K, 3, 1);
    header->addWidget(caption(QStringLiteral("تا تاريخ :")), 3, 2);
    header->addWidget(TaEdit_K, 3, 3);
    header->addWidget(caption(QStringLiteral("مانده کالا از قبل :")), 3, 4);
    header->addWidget(E_MandeAzGhabl_K, 3, 5);
    header->setColumnStretch(3, 1);

    m_model = new KardexModel(this);
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_model);
    // The model cannot show a message while it is asked for cells, so it signals the error and the
    // window reports it.
    connect(m_model, &KardexModel::readFailed, this,
            [](const db::DbError& e) { app::ReportUnhandledException(e); });
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setToolTip(Texts::Hint);
    cxGrid1->verticalHeader()->setDefaultSectionSize(22);
    // c <= ColVorodi stands for the three quantity columns and holds only while they come first.
    // They and the date get 90 pixels, the others 60; the note column then takes the remaining
    // width through its stretch mode.
    for (int c = 0; c < KardexColumnCount; ++c)
        cxGrid1->setColumnWidth(c, c <= ColVorodi || c == ColShDate ? 90 : 60);
    cxGrid1->horizontalHeader()->setSectionResizeMode(ColNote, QHeaderView::Stretch);
    // Needed for the keypad plus, which eventFilter must see before the table does.
    cxGrid1->installEventFilter(this);
    connect(cxGrid1, &QTableView::doubleClicked, this, [this] { ViewCell(); });

    auto* totals = new QHBoxLayout;
    totals->addWidget(caption(QStringLiteral("جمع ورودي :")));
    totals->addWidget(EdInput);
    totals->addWidget(caption(QStringLiteral("جمع خروجي :")));
    totals->addWidget(EdOutPut);
    totals->addWidget(caption(QStringLiteral("مانده :")));
    totals->addWidget(EdMandeh);

    B_PISH_K = new QPushButton(QStringLiteral("محاسبه مقادیر  F5"), this);
    B_PISH_K->setObjectName(QStringLiteral("B_PISH_K"));
    B_CLOSE_K = new QPushButton(QStringLiteral("بازگشت  Esc"), this);
    B_CLOSE_K->setObjectName(QStringLiteral("B_CLOSE_K"));
    B_JAP_K = new QPushButton(QStringLiteral("چاپ گزارش  Ctrl+P"), this);
    B_JAP_K->setObjectName(QStringLiteral("B_JAP_K"));
    connect(B_PISH_K, &QPushButton::clicked, this, &TFRepKardexKala::B_PISH_KClick);
    connect(B_CLOSE_K, &QPushButton::clicked, this, &QWidget::close);
    connect(B_JAP_K, &QPushButton::clicked, this, &TFRepKardexKala::B_JAP_KClick);
    m_exportMenu = new QMenu(this);
    // The position in both arrays is also the tag that ExportGrid passes to the exporter: 0 for
    // Excel, 1 for Html, 2 for Text and 3 for XML. The entries must keep this order.
    const char* names[] = {"ExportToExel", "ExoprtToHtml", "ExportToText", "ExportToXML"};
    const char* texts[] = {"Excel استخراج به فايل", "Html استخراج به فايل", "Text استخراج به فايل",
                           "Xml استخراج به فايل"};
    for (int i = 0; i < 4; ++i)
        m_exportMenu->addAction(QString::fromUtf8(texts[i]), this, [this, i] { ExportGrid(i); })
            ->setObjectName(QString::fromLatin1(names[i]));
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the table view the position arrives in viewport coordinates, so it
    // is mapped from the viewport; mapping from the grid itself would shift the menu by the
    // headers.
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { m_exportMenu->exec(cxGrid1->viewport()->mapToGlobal(p)); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(B_PISH_K);
    buttons->addWidget(B_JAP_K);
    buttons->addStretch(1);
    buttons->addWidget(B_CLOSE_K);

    auto* main = new QVBoxLayout(this);
    main->addLayout(header);
    main->addWidget(cxGrid1, 1);
    main->addLayout(totals);
    main->addLayout(buttons);
    app::ApplyDefaultGridStyle(this);
    // textEdited fires for typing only, not for setText, so dates the window fills in itself do
    // not count as a change by the user.
    for (QWidget* w : {static_cast<QWidget*>(AzEdit_K), static_cast<QWidget*>(TaEdit_K)})
        connect(static_cast<QLineEdit*>(w), &QLineEdit::textEdited, this,
                [this] { TEST_MOD = true; });
}

TFRepKardexKala::~TFRepKardexKala() = default;

// The accessors from here on have no fields behind them: the boxes and labels are the storage, and
// calculation and printing read their text back through these methods.
QString TFRepKardexKala::azText() const
{
    return AzEdit_K->text();
}
void TFRepKardexKala::setAzText(const QString& t)
{
    AzEdit_K->setText(t);
}
QString TFRepKardexKala::taText() const
{
    return TaEdit_K->text();
}
void TFRepKardexKala::setTaText(const QString& t)
{
    TaEdit_K->setText(t);
}
QString TFRepKardexKala::anbarCode() const
{
    return L_CODE_ANBAR_K->text();
}
void TFRepKardexKala::setAnbarCode(const QString& t)
{
    // Trimmed so that a code of blanks counts as empty in the isEmpty() tests that decide whether
    // a warehouse is chosen.
    L_CODE_ANBAR_K->setText(t.trimmed());
}
QString TFRepKardexKala::anbarName() const
{
    return L_NAME_ANBAR_K->text();
}
void TFRepKardexKala::setAnbarName(const QString& t)
{
    L_NAME_ANBAR_K->setText(t);
}
QString TFRepKardexKala::shelf() const
{
    return L_Anbar_Part->text();
}
void TFRepKardexKala::setShelf(const QString& t)
{
    L_Anbar_Part->setText(t);
}
QString TFRepKardexKala::kalaCode() const
{
    return L_CODE_KALA_K->text();
}
// Sets the code and, if the name label is still empty, fetches the name from the goods record. A
// name the caller already knows must therefore be set first; set in the other order it costs a
// query. A database error here only leaves the name blank, since the calculation works by code.
void TFRepKardexKala::setKalaCode(const QString& t)
{
    L_CODE_KALA_K->setText(t.trimmed());
    // A caller that names the goods but not its name: the goods record's.
    if (L_NAME_KALA_K->text().isEmpty() && !t.trimmed().isEmpty() && m_year.isOpen()) {
        try {
            L_NAME_KALA_K->setText(
                db::Query::scalar(m_year,
                                  QStringLiteral("SELECT K_Name1 FROM KalaId WHERE "
                                                 "K_Code = :K"),
                                  {{QStringLiteral("K"), t.trimmed()}})
                    .toString());
        } catch (const db::DbError&) {
        }
    }
}
QString TFRepKardexKala::kalaName() const
{
    return L_NAME_KALA_K->text();
}
void TFRepKardexKala::setKalaName(const QString& t)
{
    L_NAME_KALA_K->setText(t);
}

// Takes over the values a caller supplies and leaves the others as they are, so an empty argument
// never wipes a box. The goods name goes before the code, because setKalaCode looks the name up
// when it finds none.
void TFRepKardexKala::setArgs(const app::KardexArgs& a)
{
    const auto set = [this](const QString& v, void (TFRepKardexKala::*setter)(const QString&)) {
        if (!v.isEmpty())
            (this->*setter)(v);
    };
    set(a.toDate, &TFRepKardexKala::setTaText);
    set(a.fromDate, &TFRepKardexKala::setAzText);
    set(a.warehouseCode, &TFRepKardexKala::setAnbarCode);
    set(a.warehouseName, &TFRepKardexKala::setAnbarName);
    set(a.goodsName, &TFRepKardexKala::setKalaName);
    set(a.goodsCode, &TFRepKardexKala::setKalaCode);
    set(a.shelf, &TFRepKardexKala::setShelf);
    // The default goods is not put in the label: it only preselects a row in the picker.
    if (!a.defaultGoodsCode.isEmpty())
        DefKalaCode = a.defaultGoodsCode;
    if (!a.defaultGoodsName.isEmpty())
        DefKalaName = a.defaultGoodsName;
}

void TFRepKardexKala::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Qt sends show events again, for instance when a hidden window reappears, and the automatic
    // start belongs to the first one only.
    if (m_shown)
        return;
    // The start below is queued, so the window is on screen before a long calculation or a modal
    // picker begins. m_computed keeps it from repeating a calculation the caller ran before
    // showing the window.
    m_shown = true;
    // A caller that set the goods and warehouse and showed the window: compute now; one that
    // named a goods only (the price list): ask for the warehouse.
    if (!m_computed && !anbarCode().isEmpty() && !kalaCode().isEmpty())
        QMetaObject::invokeMethod(this, &TFRepKardexKala::B_PISH_KClick, Qt::QueuedConnection);
    else if (anbarCode().isEmpty() && !DefKalaCode.isEmpty())
        QMetaObject::invokeMethod(this, &TFRepKardexKala::Select_Anbar, Qt::QueuedConnection);
}

void TFRepKardexKala::closeEvent(QCloseEvent* e)
{
    // Only the main window's own child has a tile; a window opened over it by a report has
    // none to take away.
    if (app::MainForm && qobject_cast<QMdiSubWindow*>(parentWidget()))
        app::MainForm->DelTileBtn(app::TagRepKardexKala);
    QWidget::closeEvent(e);
}

// Opens the picker and, if it is accepted, passes the choice to Create_Show, which also
// calculates. A cancelled picker leaves the labels untouched.
void TFRepKardexKala::pick(bool goodsOnly)
{
    // Set before the dialog opens, so even a cancelled choice makes the next print calculate
    // again.
    TEST_MOD = true;
    std::unique_ptr<KardexPicker> p;
    try {
        // Built inside the try because its constructor queries the database. The default goods, if
        // there is one, is preselected ahead of the goods on the label.
        p = std::make_unique<KardexPicker>(
            app::MainForm ? static_cast<QWidget*>(app::MainForm) : window(), m_year, goodsOnly,
            anbarCode(), DefKalaCode.isEmpty() ? kalaCode() : DefKalaCode);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return;
    }
    qCInfo(lcKardex).noquote() << "picker" << (goodsOnly ? "KALA_ONLY" : "ANBAR");
    if (p->exec() == QDialog::Accepted)
        Create_Show(p->aCode, p->aName, p->kCode, p->kName);
}

void TFRepKardexKala::Select_Anbar()
{
    pick(false);
    // The default goods serves for one choice only, accepted or not; later pickers start from the
    // goods shown in the window.
    DefKalaCode.clear();
}

// Changing the goods alone makes sense only within a warehouse, so without one the full picker
// opens instead.
void TFRepKardexKala::Select_Kala()
{
    if (anbarCode().isEmpty()) {
        Select_Anbar();
        return;
    }
    pick(true);
}

// Puts a choice into the window, completes the dates and calculates. The name is set before the
// code so that setKalaCode queries for it only if the given name is empty.
void TFRepKardexKala::Create_Show(const QString& aCode, const QString& aName, const QString& kCode,
                                  const QString& kName)
{
    L_NAME_KALA_K->clear();
    setAnbarCode(aCode);
    setAnbarName(aName);
    setKalaName(kName);
    setKalaCode(kCode);
    // The shelf is mere information: a failed lookup is reported, but the calculation still runs.
    try {
        setShelf(ShelfOf(m_year, aCode, kCode));
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
    }
    const QDate today = Clock::today();
    // A valid from-date is kept, so the user can go through several goods over the same period.
    // Otherwise the option decides: "BY", in any case and with blanks around it, gives the start
    // of the year if FDM0 exists, and anything else counts days back, so a RepInventory_DayAgo of
    // 30 starts 30 days before today.
    if (!IsValidSolarDateText(AzEdit_K->text().trimmed())) {
        const QDate from = app::Opt.RepInventory_BdateKind.trimmed().toUpper() == u"BY" && app::FDM0
                               ? app::FDM0->BeginYearDate.date()
                               : today.addDays(-app::Opt.RepInventory_DayAgo);
        AzEdit_K->setText(DateTimeToSolarText(from));
    }
    // Unlike the from-date, the to-date is set to today on each choice, even if it held a valid
    // date.
    TaEdit_K->setText(DateTimeToSolarText(today));
    if (!anbarCode().isEmpty() && !kalaCode().isEmpty())
        B_PISH_KClick();
    AzEdit_K->setFocus();
}

// Calculates for goods and warehouse set beforehand. A missing or invalid from-date becomes ten
// days ago, without regard to the options Create_Show uses: on the 25th of a month the period
// starts on the 15th. The to-date is always replaced by today.
void TFRepKardexKala::InitWhenCalledfromForm()
{
    const QDate today = Clock::today();
    if (!IsValidSolarDateText(AzEdit_K->text().trimmed()))
        AzEdit_K->setText(DateTimeToSolarText(today.addDays(-10)));
    TaEdit_K->setText(DateTimeToSolarText(today));
    B_PISH_KClick();
    AzEdit_K->setFocus();
}

// Checks warehouse, from-date and to-date in that order and stops at the first that fails, with a
// message and the place to correct it. Only a true result allows CreateRepKardexKala to run, as it
// converts the dates without testing them again.
bool TFRepKardexKala::Test_Creat_Kala()
{
    if (anbarCode().isEmpty()) {
        ShowInfoMessage(Texts::NoWarehouse);
        // An accepted picker calculates by itself through Create_Show. The false that follows
        // keeps the interrupted call from calculating a second time.
        Select_Anbar();
        return false;
    }
    if (!IsValidSolarDateText(AzEdit_K->text().trimmed())) {
        ShowInfoMessage(Texts::BadFrom);
        AzEdit_K->setFocus();
        return false;
    }
    if (!IsValidSolarDateText(TaEdit_K->text().trimmed())) {
        ShowInfoMessage(Texts::BadTo);
        TaEdit_K->setFocus();
        return false;
    }
    return true;
}

// The common way into a calculation, shared by the button, F5, Enter in the to-date, the first
// show and printing, so none of them can skip the checks.
void TFRepKardexKala::B_PISH_KClick()
{
    if (Test_Creat_Kala())
        CreateRepKardexKala();
}

// Builds the new pages in a local pointer and touches the window only after they were read. On an
// error the old rows and totals therefore stay together and TEST_MOD stays as it was.
void TFRepKardexKala::CreateRepKardexKala()
{
    QElapsedTimer t;
    t.start();
    std::shared_ptr<KardexPages> pages;
    // -1 stands for no movements in the period; the steps that need a row test for it.
    qsizetype last = -1;
    try {
        pages = std::make_shared<KardexPages>(m_year, anbarCode(), kalaCode(),
                                              SolarTextToDateTime(AzEdit_K->text().trimmed()),
                                              SolarTextToDateTime(TaEdit_K->text().trimmed()));
        // The cursor goes to the last movement: its page is read now, so that an error shows
        // here and the remaining balance can be checked against it.
        last = pages->size() - 1;
        if (last >= 0)
            pages->at(last);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    m_computed = true;
    // Kept beyond this call because the report prints the balance brought forward from it.
    m_report = pages->totals();
    E_MandeAzGhabl_K->setText(KardexQuantityText(m_report.MandehAzGhabl));
    EdInput->setText(KardexQuantityText(m_report.EdInput));
    EdOutPut->setText(KardexQuantityText(m_report.EdOutPut));
    EdMandeh->setText(KardexQuantityText(m_report.EdMandeh));
    // Must come before the cursor is set, as the model's reset would clear it again.
    m_model->setPages(pages);
    // Without movements the balance is the one brought from before. The value goes only into the
    // log line, next to the remaining balance from the totals, so that the two can be compared.
    const Quantity balance = last >= 0 ? pages->at(last).Mandeh : m_report.MandehAzGhabl;
    if (last >= 0)
        cxGrid1->setCurrentIndex(m_model->index(int(last), ColNuGhabz));
    TEST_MOD = false;
    qCInfo(lcKardex).noquote() << "computed" << anbarCode() << kalaCode() << "from"
                               << AzEdit_K->text() << "rows" << pages->size() << "brought"
                               << m_report.MandehAzGhabl.toString() << "balance"
                               << balance.toString() << "remaining" << m_report.EdMandeh.toString()
                               << "ms" << t.elapsed();
}

// The complete list for print and export, empty before the first calculation. It may have to read
// from the database, so both callers keep it inside a try.
QVector<KardexLine> TFRepKardexKala::allRows()
{
    return m_model->pages() ? m_model->pages()->all() : QVector<KardexLine>();
}

// Acts on the current cell, not just the row: the column decides with KardexCellDocument which of
// the row's documents is meant. Fetching the row can fail like any read, hence the try.
void TFRepKardexKala::ViewCell()
{
    const QModelIndex cur = cxGrid1->currentIndex();
    if (!cur.isValid() || cur.row() >= m_model->rowCount())
        return;
    KardexLine row;
    try {
        row = m_model->line(cur.row());
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    openDocument(KardexCellDocument(row, cur.column()));
}

// Opens a document in three steps: the user's right to view that kind, the trade accounts check
// for invoices, then the editor that fits. A kind of None, for a cell with no document behind it,
// ends it without a message.
void TFRepKardexKala::openDocument(const KardexDoc& d)
{
    using namespace app;
    if (d.kind == KardexDocKind::None)
        return;
    const bool slip = d.kind == KardexDocKind::Receipt || d.kind == KardexDocKind::Issue;
    // Starts as false, so a kind the switch does not handle is refused and not opened by default.
    bool right = false;
    switch (d.kind) {
    case KardexDocKind::Sale:
        right = UserAccess.F_FO_Access.contains(FA_View);
        break;
    case KardexDocKind::Purchase:
        right = UserAccess.F_KH_Access.contains(FA_View);
        break;
    case KardexDocKind::SalesReturn:
        right = UserAccess.F_BFO_Access.contains(FA_View);
        break;
    case KardexDocKind::PurchaseReturn:
        right = UserAccess.F_BKH_Access.contains(FA_View);
        break;
    case KardexDocKind::Receipt:
        right = UserAccess.F_ResidAnbar.contains(FA_View);
        break;
    case KardexDocKind::Issue:
        right = UserAccess.F_HavalehAnbar.contains(FA_View);
        break;
    case KardexDocKind::None:
        break;
    }
    if (!right) {
        ShowInfoMessage(Texts::NoAccess);
        return;
    }
    // The check on the trade accounts concerns invoices alone; warehouse slips skip it.
    if (!slip && !CheckTradeAccounts(m_year))
        return;
    if (slip) {
        // The warehouse document editor's own opener: an open editor with unsaved work comes to
        // the front, never closed.
        const SlipKind k =
            d.kind == KardexDocKind::Receipt ? app::ED_Resid_Kala : app::ED_Havaleh_Kala;
        if (OpenSlipEditor(k, d.number, true))
            qCInfo(lcKardex).noquote() << "opened TFEditGhabzAnbar" << d.number;
        // Receipts and issues end here whether or not the editor opened. The choice below depends
        // on it: with only the four invoice kinds left, its last branch can stand for the purchase
        // return.
        return;
    }
    // The invoice editor's own opener likewise.
    const Type_EBill bill = d.kind == KardexDocKind::Sale          ? Type_EBill::TEB_FO
                            : d.kind == KardexDocKind::Purchase    ? Type_EBill::TEB_KH
                            : d.kind == KardexDocKind::SalesReturn ? Type_EBill::TEB_BFO
                                                                   : Type_EBill::TEB_BKH;
    if (OpenBillEditor(bill, d.number, true))
        qCInfo(lcKardex).noquote() << "opened TFEditBill" << d.number;
}

// Lets the user choose a report template, fills its parameters, rows and header texts from the
// window and shows it. Having no rows gives a message, while no FDM1, no chosen template or a
// failed load ends it quietly.
void TFRepKardexKala::B_JAP_KClick()
{
    // The header dates come from the boxes but the rows from the last calculation, so changed
    // inputs are calculated first to bring the two into line.
    if (TEST_MOD)
        B_PISH_KClick();
    if (m_model->rowCount() == 0) {
        ShowInfoMessage(Texts::NothingToPrint);
        return;
    }
    if (!app::FDM1)
        return;
    app::TReportSupport& reports = app::FDM1->Reports();
    const QString file = reports.CreateSelectReport(QStringLiteral("RepKardex_Kala"));
    if (file.isEmpty() || !reports.LoadReport(file))
        return;
    report::Report& r = reports.frxReport1;
    // A box without a valid date passes the text "Default" in place of a date, so
    // SolarTextToDateTime only receives text that passed the check.
    const auto date = [](const QString& solar) {
        return IsValidSolarDateText(solar.trimmed())
                   ? QVariant(SolarTextToDateTime(solar.trimmed()))
                   : QVariant(QStringLiteral("Default"));
    };
    const QString ds = QStringLiteral("Kardex");
    r.setParamValue(ds, QStringLiteral("ACode"), anbarCode().trimmed());
    r.setParamValue(ds, QStringLiteral("KCode"), kalaCode().trimmed());
    r.setParamValue(ds, QStringLiteral("AzDate"), date(AzEdit_K->text()));
    r.setParamValue(ds, QStringLiteral("TaDate"), date(TaEdit_K->text()));
    const report::DataSetDef* def = r.dataSet(ds);
    // A template with its own SQL gets its rows by the parameters set above. Only one without SQL
    // is given the rows of the window.
    if (!def || def->sql.trimmed().isEmpty()) {
        // The rows the window computed, running balance included.
        report::ProvidedRows rows;
        // These names and the values pushed below are matched by position, so the two lists must
        // change together. Their order differs from the grid's: here RID, date and note come
        // first.
        rows.columns = {
            QStringLiteral("RID"),     QStringLiteral("ShDate"),  QStringLiteral("NOTE"),
            QStringLiteral("Vorodi"),  QStringLiteral("Khoroji"), QStringLiteral("Mandeh"),
            QStringLiteral("NuGhabz"), QStringLiteral("NuFO"),    QStringLiteral("NuKH"),
            QStringLiteral("NubFO"),   QStringLiteral("NuBKH")};
        QVector<KardexLine> lines;
        try {
            lines = allRows();
        } catch (const std::exception& e) {
            app::ReportUnhandledException(e);
            return;
        }
        for (const KardexLine& l : lines)
            rows.rows.push_back(QVariantList{
                qlonglong(l.RowID), l.ShDate, l.NOTE, l.Vorodi.toString(), l.Khoroji.toString(),
                l.Mandeh.toString(), l.NuGhabz, l.NuFO, l.NuKH, l.NubFO, l.NuBKH});
        r.setDataRows(ds, rows);
    }
    r.setMemoText(QStringLiteral("AzDate"), AzEdit_K->text().trimmed());
    r.setMemoText(QStringLiteral("TaDate"), TaEdit_K->text().trimmed());
    r.setMemoText(QStringLiteral("NKala"), kalaName());
    r.setMemoText(QStringLiteral("NAnbar"), anbarName());
    // The balance brought forward is supplied twice, as the memo MGhabl and as the variable
    // mghabl, so a template can use either.
    r.setMemoText(QStringLiteral("MGhabl"), m_report.MandehAzGhabl.toString());
    r.setVariable(QStringLiteral("mghabl"), m_report.MandehAzGhabl.toString());
    qCInfo(lcKardex).noquote() << "print" << file << anbarCode() << kalaCode();
    reports.ShowMyReport(app::Opt.Co_HeaderV, false);
}

// Writes headings and rows in the grid's column order; `tag` is the position of the chosen menu
// entry. Before the first calculation only the headings are written. Errors from reading the rows
// and from writing both end in a message.
void TFRepKardexKala::ExportGrid(int tag)
{
    try {
        auto w = app::ui::OpenReportExport(tag, Texts::ExportName, windowTitle());
        // No writer means there is nothing to write to, and the export ends without a message.
        if (!w)
            return;
        std::vector<report::TableCell> head;
        for (int c = 0; c < KardexColumnCount; ++c)
            head.push_back({m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
        w->addRow(head, true);
        for (const KardexLine& l : allRows()) {
            std::vector<report::TableCell> cells;
            // The flag is true for quantities and document numbers and false for the note and the
            // date, which sets the number columns apart from the text ones.
            for (int c = 0; c < KardexColumnCount; ++c)
                cells.push_back({KardexModel::cellText(l, c), c != ColNote && c != ColShDate});
            w->addRow(cells);
        }
        w->finish();
    } catch (const std::exception& e) {
        ShowInfoMessage(QString::fromUtf8(e.what()));
    }
}

// Receives the events of the labels and the grid before they do. A double click on warehouse code,
// warehouse name or shelf opens the full picker, one on goods code or name the goods picker;
// double clicks on grid cells come through the table's own signal instead.
bool TFRepKardexKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == L_CODE_ANBAR_K || o == L_NAME_ANBAR_K || o == L_Anbar_Part) {
            Select_Anbar();
            return true;
        }
        if (o == L_CODE_KALA_K || o == L_NAME_KALA_K) {
            Select_Kala();
            return true;
        }
    }
    if (o == cxGrid1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only the plus of the number pad counts; the one on the main keys goes on to the table.
        // Returning true also keeps the table from using the key for its search by typing.
        if (k->key() == Qt::Key_Plus && (k->modifiers() & Qt::KeypadModifier)) {
            ViewCell();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// Keys arrive here only when the focused child has left them unhandled, which is how a QLineEdit
// treats Enter. What is not used here goes on to the base class.
void TFRepKardexKala::keyPressEvent(QKeyEvent* e)
{
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_F3:
        Select_Anbar();
        return;
    case Qt::Key_F2:
        Select_Kala();
        return;
    case Qt::Key_F5:
        B_PISH_KClick();
        return;
    case Qt::Key_P:
        // A plain P is no command and falls through to the base class.
        if (ctrl) {
            B_JAP_KClick();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in a date box moves on; in the to-date it computes.
        if (AzEdit_K->hasFocus()) {
            TaEdit_K->setFocus();
            return;
        }
        // The calculation places the cursor on the last movement but does not move the focus, so
        // it is given to the grid here and the arrow keys work at once.
        if (TaEdit_K->hasFocus()) {
            B_PISH_KClick();
            cxGrid1->setFocus();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

} // namespace tavrik::documents::ui
