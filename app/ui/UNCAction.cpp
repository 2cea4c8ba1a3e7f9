/*
 * Lets the user pick up or discard an unfinished working document, either an invoice or a money
 * receipt. The grid above lists the headers and the grid below shows the lines of the current one,
 * each fed by a SQL source built here for a paged model. The opener sets the kind and the filters
 * first; the first show then reads them and loads the lists, and each change of header row
 * rebuilds the line model. Picking a header that has lines leaves its id in Action_Id and ends
 * with mrOk. Deleting removes the document from the database and keeps the dialog open on what
 * remains.
 */
#include "app/ui/UNCAction.h"

#include "app/Options.h"
#include "app/UDM1.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrik::app {

namespace N = NCATexts;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;

namespace {

// Both filters always apply: an empty party is compared as it stands and does not widen the list,
// unlike an empty cash code in invoiceHeaders. The values travel as bound parameters, so the names
// in params must match those in the where text.
GridSource receiptHeaders(const QString& party, int kind)
{
    GridSource s;
    s.from = db::SqlFragment("TmpHVajh h");
    s.where = db::SqlFragment("h.Acc_TarafHesab = :Party AND h.Type_Vajh = :Kind");
    s.key = db::SqlFragment("h.Id_Vajh");
    s.params = {{QStringLiteral("Party"), party}, {QStringLiteral("Kind"), kind}};
    s.columns = {
        GridColumn::of("Tarikh", QStringLiteral("تاريخ"), "h.Tarikh_Vajh", ColumnKind::Date),
        GridColumn::of("Sum_Naghd", QStringLiteral("جمع وجه نقد"), "h.Sum_Naghd",
                       ColumnKind::Money),
        GridColumn::of("Sum_Cheqe", QStringLiteral("جمع مدتي"), "h.Sum_Cheqe", ColumnKind::Money),
        GridColumn::of("Sum_Vosol", QStringLiteral("جمع وصولي"), "h.Sum_Vosol", ColumnKind::Money),
        GridColumn::of("Sum_Odat", QStringLiteral("جمع عودتي"), "h.Sum_Odat", ColumnKind::Money),
        GridColumn::of("Takhfif", QStringLiteral("تخفيف"), "h.Takhfif", ColumnKind::Money),
        GridColumn::of("Tot_Vajh", QStringLiteral("جمع وجوه:"), "h.Tot_Vajh", ColumnKind::Money),
        GridColumn::of("Note_Vajh", QStringLiteral("شرح :"), "h.Note_Vajh", ColumnKind::Text),
        GridColumn::of("Items_Vajh", QStringLiteral("تعداد وجوه :"), "h.Items_Vajh",
                       ColumnKind::Integer),
    };
    return s;
}

// The working invoices; in TmpDB (`local`) the station's own, which have no reference number.
GridSource invoiceHeaders(bool local, const QString& cash, const QString& cashier,
                          QList<std::int64_t> exclude)
{
    GridSource s;
    s.from = db::SqlFragment("TmpHFactor h");
    s.key = db::SqlFragment("h.Id");
    // An empty NOT IN () is not valid SQL, so 0 is added as a member: with 7 and 9 excluded the
    // list holds 7, 9 and 0, with nothing excluded just 0. The list is a by-value copy, so the
    // caller's own is untouched.
    exclude << 0; // never an empty list
    s.where = db::SqlFragment("h.Id NOT IN (") + db::SqlFragment::numberList(exclude) +
              db::SqlFragment(")");
    // Station and cashier narrow the list only in the shared store and only when a cash code was
    // given; with an empty one the invoices of other stations are listed too. A cash code without
    // a cashier still compares the cashier with the empty text.
    if (!local && !cash.isEmpty()) {
        s.where = s.where + db::SqlFragment(" AND h.Ch_Code = :Cash AND h.Chr_Code = :Cashier");
        s.params = {{QStringLiteral("Cash"), cash}, {QStringLiteral("Cashier"), cashier}};
    }
    // The local form selects NULL under the name RefNu, so the grid has the same columns in the
    // same order for both stores.
    s.columns = {
        GridColumn::of("Tarikh", QStringLiteral("تاريخ"), "h.Tarikh_faktor", ColumnKind::Date),
        local ? GridColumn::of("RefNu", QStringLiteral("شماره مرجع"), "NULL", ColumnKind::Text)
              : GridColumn::of("RefNu", QStringLiteral("شماره مرجع"), "h.RefNu", ColumnKind::Text),
        GridColumn::of("Sum_Price", QStringLiteral("جمع مبلغ"), "h.Sum_Price", ColumnKind::Money),
        GridColumn::of("Sum_Tax", QStringLiteral("جمع ماليات"), "h.Sum_Tax", ColumnKind::Money),
        GridColumn::of("Sum_Takhfif", QStringLiteral("جمع تخفيف"), "h.Sum_Takhfif",
                       ColumnKind::Money),
        GridColumn::of("Tot_Price", QStringLiteral("جمع فاکتور :"), "h.Tot_Price",
                       ColumnKind::Money),
        GridColumn::of("TDesc", QStringLiteral("توضيح :"), "h.TDesc", ColumnKind::Text),
        GridColumn::of("Note", QStringLiteral("شرح :"), "h.Note", ColumnKind::Text),
        GridColumn::of("Items", QStringLiteral("تعداد کالا ها :"), "h.Items", ColumnKind::Integer),
    };
    return s;
}

// The lines of a header; TmpDB has no goods or warehouse tables, its lines keep the goods
// name and the warehouse code.
GridSource invoiceLines(qint64 header, bool withPackages, bool local)
{
    GridSource s;
    // The joins are LEFT so that a line whose goods or warehouse code has no match still appears,
    // with an empty name. An inner join would drop it, and SelectClick could then take the invoice
    // for one without lines.
    s.from = local ? db::SqlFragment("TmpDFactor d")
                   : db::SqlFragment("TmpDFactor d LEFT JOIN KalaId k ON k.K_Code = d.K_Code "
                                     "LEFT JOIN AnbarId a ON a.A_Code = d.A_Code");
    s.where = db::SqlFragment("d.Id = :Header");
    s.key = db::SqlFragment("d.RowID");
    s.params = {{QStringLiteral("Header"), header}};
    s.columns = {
        local ? GridColumn::of("A_Name", QStringLiteral("نام انبار"), "d.A_Code", ColumnKind::Text)
              : GridColumn::of("A_Name", QStringLiteral("نام انبار"), "a.A_Name", ColumnKind::Text),
        local
            ? GridColumn::of("K_Name1", QStringLiteral("نام كالا"), "d.K_Name1", ColumnKind::Text)
            : GridColumn::of("K_Name1", QStringLiteral("نام كالا"), "k.K_Name1", ColumnKind::Text),
        GridColumn::of("K_Qty1", QStringLiteral("تعداد "), "d.K_Qty1", ColumnKind::Quantity),
    };
    // The goods name takes the width the list has to spare at 1024x768.
    s.columns[1].width = 330;
    // The order of these appends is the order on screen: the package quantity, when wanted, stands
    // right after K_Qty1 and before the price. Appending leaves the goods name at index 1, which
    // the width above relies on.
    if (withPackages)
        s.columns.push_back(GridColumn::of("K_Qty2", QStringLiteral("تعداد در جعبه"), "d.K_Qty2",
                                           ColumnKind::Quantity));
    s.columns.push_back(
        GridColumn::of("Price", QStringLiteral("قيمت"), "d.Price", ColumnKind::Money));
    s.columns.push_back(
        GridColumn::of("Takhfif", QStringLiteral("تخفيف"), "d.Takhfif", ColumnKind::Money));
    s.columns.push_back(
        GridColumn::of("K_Tax", QStringLiteral("ماليات"), "d.K_Tax", ColumnKind::Money));
    s.columns.push_back(
        GridColumn::of("Sum_Price", QStringLiteral("جمع مبلغ"), "d.Sum_Price", ColumnKind::Money));
    return s;
}

GridSource receiptLines(qint64 header)
{
    GridSource s;
    s.from = db::SqlFragment("TmpDVajh d");
    s.where = db::SqlFragment("d.V_ID = :Header");
    s.key = db::SqlFragment("d.RowId");
    s.params = {{QStringLiteral("Header"), header}};
    // The CASE shows a stored kind as a word, so '2' reads عودتي; a code outside 0 to 3 shows as
    // it is stored.
    s.columns = {
        GridColumn::of(
            "V_kind", QStringLiteral("نوع وجه"),
            "CASE d.V_kind WHEN '0' THEN 'نقد' WHEN '1' THEN 'مدتي' WHEN '2' THEN 'عودتي' "
            "WHEN '3' THEN 'وصولي' ELSE d.V_kind END",
            ColumnKind::Text),
        GridColumn::of("Date", QStringLiteral("تاريخ"), "d.V_Date", ColumnKind::Date),
        GridColumn::of("V_Price", QStringLiteral("مبلغ"), "d.V_Price", ColumnKind::Money),
        GridColumn::of("V_Desc", QStringLiteral("شرح"), "d.V_Desc", ColumnKind::Text),
        GridColumn::of("Ch_Jary", QStringLiteral("شماره جاري"), "d.Ch_Jary", ColumnKind::Text),
    };
    return s;
}

} // namespace

// Builds the controls only. The lists wait for the first show, because the kind and the filters
// are fields that the opener sets after construction. Without a given connection the one of FDM1
// is used; if that is missing too, m_conn stays null and the lists are not loaded.
TFNCAction::TFNCAction(QWidget* AOwner, db::Connection* connection)
    : QDialog(AOwner), m_conn(connection ? connection
                              : FDM1     ? &FDM1->MSConnection1
                                         : nullptr)
{
    setObjectName(QStringLiteral("FNCAction"));
    setLayoutDirection(Qt::RightToLeft);
    resize(960, 540); // goods names whole in the line list, within a 1024x768 screen
    auto* lay = new QVBoxLayout(this);
    Lbl_Heading = new QLabel(this);
    Lbl_Heading->setObjectName(QStringLiteral("Lbl_Heading"));
    lay->addWidget(Lbl_Heading);
    cxGridHeader = new tavrik::ui::GridView(this);
    cxGridHeader->setObjectName(QStringLiteral("cxGridHeader"));
    lay->addWidget(cxGridHeader, 2);
    cxGridLines = new tavrik::ui::GridView(this);
    cxGridLines->setObjectName(QStringLiteral("cxGridLines"));
    lay->addWidget(cxGridLines, 1);
    auto* buttons = new QHBoxLayout;
    Btn_Select = new QPushButton(QStringLiteral("تائید"), this);
    Btn_Select->setObjectName(QStringLiteral("Btn_Select"));
    Btn_Delete = new QPushButton(QStringLiteral("حذف"), this);
    Btn_Delete->setObjectName(QStringLiteral("Btn_Delete"));
    Btn_Cancel = new QPushButton(QStringLiteral("انصراف  Esc"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    buttons->addStretch();
    // Push buttons in a QDialog are auto-default, so Enter pressed elsewhere could click one of
    // them; this is turned off because Enter on the header list means pick.
    for (QPushButton* b : {Btn_Select, Btn_Delete, Btn_Cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    connect(Btn_Select, &QPushButton::clicked, this, &TFNCAction::SelectClick);
    connect(Btn_Delete, &QPushButton::clicked, this, &TFNCAction::DeleteClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(cxGridHeader, &QAbstractItemView::doubleClicked, this, &TFNCAction::SelectClick);
    // Keys go to the widget with the focus, so the filter sits on each child for Esc and F3 to
    // work wherever the focus is. This must follow the creation of the controls: a widget made
    // later is not covered.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    ApplyDefaultGridStyle(this);
}

// Call it before the first show, since the models are built on m_conn there. The address is kept,
// so the connection must outlive its use by the dialog. The flag selects the local form of the
// headers as well as of the lines.
void TFNCAction::SetInvoiceStore(db::Connection& c, bool linesInTmpDB)
{
    m_conn = &c;
    m_linesInTmpDB = linesInTmpDB;
}

void TFNCAction::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A window can get several show events, for example when it is hidden and shown again; the
    // lists are loaded on the first one only, so the user's place is kept.
    if (m_opened)
        return;
    m_opened = true;
    // Any kind other than NCA_Factor is treated as receipts, here and in the other methods.
    const bool invoices = TypeNCA == NCA_Factor;
    setWindowTitle(invoices ? N::FactorCaption : N::ResidCaption);
    Lbl_Heading->setText(invoices ? N::FactorHeading : N::ResidHeading);
    OpenUnfinishedLists();
    cxGridHeader->setFocus();
}

void TFNCAction::OpenUnfinishedLists()
{
    if (!m_conn)
        return;
    // The old model is deleted only after the grid has the new one, so the view never points at a
    // deleted model. On the first call it is null, which delete accepts.
    auto* old = m_headers;
    m_headers = new tavrik::ui::PagedTableModel(
        *m_conn,
        TypeNCA == NCA_Factor ? invoiceHeaders(m_linesInTmpDB, CashCode, CashierCode, ExcludeIds)
                              : receiptHeaders(Taraf_AccCode, TVajh),
        this);
    cxGridHeader->setGridModel(m_headers);
    delete old;
    m_headers->goFirst();
    if (m_headers->rowCount() > 0)
        cxGridHeader->setCurrentIndex(m_headers->index(0, 0));
    // The selection model belongs to the model just set, so the connection has to be made after
    // setGridModel. The first row was chosen before it, hence the direct call below, which also
    // serves an empty list where no row change comes.
    connect(cxGridHeader->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TFNCAction::followHeader);
    followHeader();
}

// Gives no value before the lists are loaded or when the header list is empty. Otherwise it is the
// key column of the header source, the same id that the line sources and the deletes filter on.
std::optional<qint64> TFNCAction::currentHeader() const
{
    if (!m_headers || m_headers->rowCount() == 0)
        return std::nullopt;
    return cxGridHeader->currentKey();
}

void TFNCAction::followHeader()
{
    if (!m_conn)
        return;
    auto* old = m_lines;
    // With no current header the id becomes 0, so the grid gets a fresh model with its columns
    // instead of keeping the lines of a header that is gone.
    const qint64 header = currentHeader().value_or(0);
    m_lines = new tavrik::ui::PagedTableModel(
        *m_conn,
        TypeNCA == NCA_Factor ? invoiceLines(header, Opt.P_WithR2, m_linesInTmpDB)
                              : receiptLines(header),
        this);
    cxGridLines->setGridModel(m_lines);
    delete old;
    m_lines->goFirst();
}

void TFNCAction::SelectClick()
{
    const auto id = currentHeader();
    // Set before the checks, so Action_Id can hold an id although nothing was picked; it counts
    // only when the dialog ended with mrOk.
    Action_Id = id.value_or(0);
    if (!id) {
        ShowInfoMessage(N::NothingToIssue);
        return;
    }
    if (m_lines && m_lines->rowCount() > 0) {
        done(mrOk);
        return;
    }
    // A header without lines cannot be picked, only deleted. DeleteClick asks its own question, so
    // the user confirms twice before anything is removed.
    if (ShowQuestionMessage(N::NoLines, mtConfirmation, mbYes | mbNo) == mrYes)
        DeleteClick();
}

// Deletes the current document after a question. The lines go before their header, and for an
// invoice the payment headers linked to it follow, where that table exists in the store.
void TFNCAction::DeleteClick()
{
    const auto id = currentHeader();
    if (!id || !m_conn)
        return;
    if (ShowQuestionMessage(N::DeleteSure, mtConfirmation, mbYes | mbNo) != mrYes)
        return;
    db::Connection& conn = *m_conn;
    {
        // One transaction covers the deletes, so they are committed together. It ends before the
        // message below, so it is not held open while the box waits for the user.
        db::Transaction t(conn);
        const bool invoices = TypeNCA == NCA_Factor;
        db::Query lines(conn, invoices ? QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :I")
                                       : QStringLiteral("DELETE FROM TmpDVajh WHERE V_ID = :I"));
        lines.bind(QStringLiteral("I"), *id).exec();
        db::Query head(conn, invoices ? QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :I")
                                      : QStringLiteral("DELETE FROM TmpHVajh WHERE Id_Vajh = :I"));
        head.bind(QStringLiteral("I"), *id).exec();
        // An invoice's working payment goes with it (its lines by the header's trigger).
        if (invoices && db::tableExists(conn, QStringLiteral("TmpHVajh")))
            db::Query(conn, QStringLiteral("DELETE FROM TmpHVajh WHERE TmpHFoID = :I"))
                .bind(QStringLiteral("I"), *id)
                .exec();
        t.commit();
    }
    ShowInfoMessage(N::Deleted);
    m_headers->refresh();
    if (m_headers->rowCount() > 0)
        cxGridHeader->setCurrentIndex(m_headers->index(0, 0));
    // Called directly because the row signal may not come: the list may now be empty, or the
    // current index may still be row 0 with another document in it.
    followHeader();
}

// Returning true stops a key here, so neither the grid nor QDialog handles it again. Esc thus ends
// with the same result as Btn_Cancel, and Enter picks only from the header list, not from the
// lines or a button.
bool TFNCAction::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Escape) {
            done(mrCancel);
            return true;
        }
        if (k->key() == Qt::Key_F3) {
            DeleteClick();
            return true;
        }
        // Enter on the list picks, as a double click does.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && watched == cxGridHeader) {
            SelectClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace tavrik::app
