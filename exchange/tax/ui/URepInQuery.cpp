/*
 * Lists the stored tax reports in a paged grid coloured by status, with a filter, an error panel,
 * an online inquiry and the removal of failed reports. reportSource defines the query; its hidden
 * columns carry raw values that the row colours, ShowErrors and DeleteCurrent rely on. InQuery
 * collects the open reference numbers from the year's database, sends them through a short-lived
 * TaxClient and, when that succeeds, calls reload. Filter changes and deletions end in reload too,
 * which replaces the model only after the new one has loaded.
 */
#include "exchange/tax/ui/URepInQuery.h"

#include "app/UDM2.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

// Warnings and above pass by default; the informational lines of this window need a logging rule
// to appear.
Q_LOGGING_CATEGORY(lcTaxInquiry, "tavrik.exchange.tax", QtWarningMsg)

namespace tavrik::exchange::tax::ui {

using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;
using tavrik::ui::GridView;
using tavrik::ui::PagedTableModel;

namespace {

// Builds the grid's query for one filter. The filter changes only the WHERE clause, never the
// columns, so a column index found for one filter holds for the others. Pending reports and those
// with no status appear only in the unfiltered list.
GridSource reportSource(ReportFilter filter)
{
    GridSource s;
    // The left join keeps a report in the list even when no LinkNumber row matches; its NuFO is
    // then null.
    s.from = "LinkNumberTax LT LEFT JOIN LinkNumber L ON LT.IdLinkNumber = L.LinkId";
    s.key = "LT.RowId";
    // The filters are fixed texts of the program.
    if (filter == ReportFilter::Success)
        s.where = "LT.IQ_Status = 'SUCCESS'";
    else if (filter == ReportFilter::Failed)
        s.where = "LT.IQ_Status = 'FAILED'";
    auto col = [&](const char* name, const char* title, db::SqlFragment expr,
                   ColumnKind kind = ColumnKind::Text, int width = 110, bool visible = true) {
        GridColumn c = GridColumn::of(name, QString::fromUtf8(title), expr, kind);
        c.width = width;
        c.visible = visible;
        s.columns.push_back(c);
    };
    // A constant text that acts as a button. It must stay the first column, because the click
    // handler recognises it by index 0.
    col("View", "مشاهده", "'مشاهده'", ColumnKind::Text, 55);
    col("InVoice_RefUID", "شماره مالیاتی مرجع", "LT.InVoice_RefUID", ColumnKind::Text, 125);
    // Shows the status in words, while the raw code stays available in the hidden IQ_Status
    // column. A null or unlisted status falls to the ELSE branch.
    col("Status", "وضعیت ثبت",
        "CASE LT.IQ_Status WHEN 'SUCCESS' THEN 'موفق' WHEN 'FAILED' THEN 'ناموفق' "
        "WHEN 'PENDING' THEN 'در حال بررسی' ELSE 'نامشخص' END",
        ColumnKind::Text, 85);
    // A missing SR_ErCode counts as sent, just like '1'; any other code is shown as failed.
    col("ErCode", "وضعیت ارسال",
        "CASE WHEN LT.SR_ErCode IS NULL OR LT.SR_ErCode = '1' THEN 'موفق' ELSE 'ناموفق' END",
        ColumnKind::Text, 92);
    col("IQ_ShDate", "تاریخ استعلام", "LT.IQ_Date", ColumnKind::Date, 80);
    col("ErsalShDate", "تاریخ ارسال", "LT.SendDate", ColumnKind::Date, 80);
    col("InvoiceUid", "شماره مالیاتی", "LT.InvoiceUid", ColumnKind::Text, 195);
    col("Kind", "نوع",
        "CASE LT.InVoiceKind WHEN 'P' THEN 'اصلی' WHEN 'D' THEN 'ابطال شده' "
        "WHEN 'E' THEN 'ویرایش شده' ELSE '' END",
        ColumnKind::Text, 70);
    col("NuFO", "شماره فاکتور", "L.NuFO", ColumnKind::Integer, 85);
    // From here on the columns are hidden. They are still fetched, so currentValue and the row
    // delegate can read the stored values by name or index.
    col("IQ_WarList", "IQ_WarList", "LT.IQ_WarList", ColumnKind::Text, 100, false);
    col("IQ_ErrorList", "IQ_ErrorList", "LT.IQ_ErrorList", ColumnKind::Text, 100, false);
    col("IQ_Conf_RefId", "IQ_Conf_RefId", "LT.IQ_Conf_RefId", ColumnKind::Text, 100, false);
    col("IQ_Status", "IQ_Status", "LT.IQ_Status", ColumnKind::Text, 100, false);
    col("SR_ErDetail", "SR_ErDetail", "LT.SR_ErDetail", ColumnKind::Text, 100, false);
    return s;
}

// Succeeded reports light green, failed ones light red, both in black Tahoma of 13 pixels.
class StatusRowDelegate : public QStyledItemDelegate
{
public:
    // statusColumn is the index of the raw IQ_Status column, not of the translated Status column
    // beside it.
    StatusRowDelegate(QObject* parent, int statusColumn)
        : QStyledItemDelegate(parent), m_status(statusColumn)
    {
    }

protected:
    // The base call comes first, as it fills in the text and default style that the lines below
    // partly override. Rows with another status, such as PENDING, and models of another type keep
    // the default look.
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(o, index);
        const auto* m = qobject_cast<const PagedTableModel*>(index.model());
        if (!m)
            return;
        const QString status = m->rawValue(index.row(), m_status).toString();
        QColor back;
        if (status == u"SUCCESS")
            back = QColor(217, 253, 230);
        else if (status == u"FAILED")
            back = QColor(255, 217, 217);
        else
            return;
        o->backgroundBrush = back;
        o->palette.setColor(QPalette::Text, Qt::black);
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(13);
        o->font = f;
    }

private:
    int m_status;
};

} // namespace

// Builds the filter buttons, the grid, the command buttons and the hidden error panel, then loads
// the list. The settings are kept as a function and asked for at each inquiry, so they are not
// fixed when the window is created.
TFRepInQuery::TFRepInQuery(QWidget* owner, db::Connection& year,
                           std::function<TaxClientSettings()> settings)
    : QWidget(owner), m_year(year), m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("FRepInQuery"));
    setWindowTitle(QStringLiteral("استعلام صورت حساب های ثبت شده در سامانه مودیان"));
    setLayoutDirection(Qt::RightToLeft);

    auto* filters = new QGroupBox(this);
    filters->setObjectName(QStringLiteral("RG_Filter"));
    auto* fl = new QHBoxLayout(filters);
    RG_All = new QRadioButton(QStringLiteral("تمامی صورت حساب ها"), filters);
    RG_Success = new QRadioButton(QStringLiteral("صورت حساب های ثبت شده با وضعیت موفق"), filters);
    RG_Failed = new QRadioButton(QStringLiteral("صورت حساب های ثبت شده با وضعیت ناموفق"), filters);
    RG_All->setObjectName(QStringLiteral("RG_All"));
    RG_Success->setObjectName(QStringLiteral("RG_Success"));
    RG_Failed->setObjectName(QStringLiteral("RG_Failed"));
    // Checked before the signals are connected, so it starts no load; the first list comes from
    // the reload() at the end of the constructor.
    RG_All->setChecked(true);
    for (QRadioButton* b : {RG_All, RG_Success, RG_Failed})
        fl->addWidget(b);
    fl->addStretch(1);
    // A switch from one button to another sends two toggled signals, one for each button. The test
    // on "on" lets only the newly checked one set the filter, so the list is loaded once.
    connect(RG_All, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setFilter(ReportFilter::All);
    });
    connect(RG_Success, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setFilter(ReportFilter::Success);
    });
    connect(RG_Failed, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setFilter(ReportFilter::Failed);
    });

    cxGrid2 = new GridView(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    // setItemDelegate does not take ownership, so the grid is given as the delegate's parent. The
    // index is taken from the unfiltered source, whose columns are the same as those of the other
    // filters.
    cxGrid2->setItemDelegate(
        new StatusRowDelegate(cxGrid2, reportSource(ReportFilter::All).columnIndex("IQ_Status")));
    // The row's "مشاهده" cell, and Enter on any row, show its errors.
    connect(cxGrid2, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == 0)
            ShowErrors();
    });
    // The key is not needed here: ShowErrors reads the current row.
    connect(cxGrid2, &GridView::rowActivated, this, [this](qint64) { ShowErrors(); });

    BtnInQuery = new QPushButton(QStringLiteral("استعلام وضعیت  F5"), this);
    BtnInQuery->setObjectName(QStringLiteral("BtnInQuery"));
    BtnPrint = new QPushButton(QStringLiteral("  چاپ گزارش  Ctrl+P"), this);
    BtnPrint->setObjectName(QStringLiteral("BtnPrint"));
    BtnDelete = new QPushButton(QStringLiteral("حذف تراکنش جهت ارسال مجدد"), this);
    BtnDelete->setObjectName(QStringLiteral("BtnDelete"));
    BtnClose = new QPushButton(QStringLiteral("بازگشت   Esc"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    connect(BtnInQuery, &QPushButton::clicked, this, [this] { InQuery(); });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { close(); });
    for (QPushButton* b : {BtnInQuery, BtnPrint, BtnDelete, BtnClose})
        b->setFocusPolicy(Qt::TabFocus);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnInQuery);
    buttons->addWidget(BtnPrint);
    buttons->addStretch(1);
    buttons->addWidget(BtnDelete);
    buttons->addWidget(BtnClose);
    auto* main = new QVBoxLayout(this);
    main->addWidget(filters);
    main->addWidget(cxGrid2, 1);
    main->addLayout(buttons);

    // The panel is in no layout; it floats above the grid, and centrePanel sets its place and
    // size.
    PnlErrors = new QFrame(this);
    PnlErrors->setObjectName(QStringLiteral("PnlErrors"));
    PnlErrors->setFrameShape(QFrame::Box);
    PnlErrors->setAutoFillBackground(true);
    PnlErrors->resize(620, 320);
    auto* pl = new QVBoxLayout(PnlErrors);
    m_errorsTitle = new QLabel(QStringLiteral("لیست خطاهای پیش آمده در ثبت فاکتور"), PnlErrors);
    m_errorsTitle->setAlignment(Qt::AlignCenter);
    cxGridErrors = new QTableWidget(0, 2, PnlErrors);
    cxGridErrors->setObjectName(QStringLiteral("cxGridErrors"));
    cxGridErrors->setHorizontalHeaderLabels({QStringLiteral("شرح خظا"), QStringLiteral("کد خطا")});
    cxGridErrors->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridErrors->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The description takes the width that is left and wraps, and the row heights follow the
    // content, so a long message can be read in full.
    cxGridErrors->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    cxGridErrors->setColumnWidth(1, 110);
    cxGridErrors->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGridErrors->setWordWrap(true);
    BtnErrorsBack = new QPushButton(QStringLiteral("بازگشت"), PnlErrors);
    BtnErrorsBack->setObjectName(QStringLiteral("BtnErrorsBack"));
    connect(BtnErrorsBack, &QPushButton::clicked, this, [this] {
        PnlErrors->hide();
        cxGrid2->setFocus();
    });
    pl->addWidget(m_errorsTitle);
    pl->addWidget(cxGridErrors, 1);
    pl->addWidget(BtnErrorsBack, 0, Qt::AlignLeft);
    PnlErrors->hide();

    app::ApplyDefaultGridStyle(this);
    reload();
    cxGrid2->setFocus();
}

TFRepInQuery::~TFRepInQuery() = default;

// Gives 0 as long as no load has succeeded.
int TFRepInQuery::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

// Loads the list for m_filter into a new model and swaps it in only when the first page has
// arrived; after an error the old rows stay. The current row is remembered by key, because row
// numbers can shift between loads.
void TFRepInQuery::reload()
{
    const std::optional<qint64> current = cxGrid2->currentKey();
    auto* model = new PagedTableModel(m_year, reportSource(m_filter), this);
    try {
        model->goFirst();
    } catch (const std::exception& e) {
        delete model;
        app::ReportUnhandledException(e);
        return;
    }
    // The grid lets go of the old model before it is deleted.
    cxGrid2->setGridModel(model);
    delete m_model;
    m_model = model;
    // Only when no row was current does the selection go to the first one, on the column next to
    // the "مشاهده" cell.
    if (current)
        cxGrid2->setCurrentKey(*current);
    else if (model->rowCount() > 0)
        cxGrid2->setCurrentIndex(model->index(0, 1));
    qCInfo(lcTaxInquiry).noquote() << "listed" << model->rowCount() << "reports";
}

// Choosing the active filter again does nothing once a list is loaded. Without a model the load is
// attempted even for the same filter.
void TFRepInQuery::setFilter(ReportFilter filter)
{
    if (filter == m_filter && m_model)
        return;
    m_filter = filter;
    reload();
}

// Moves the grid to the report with this InvoiceUid within the present filter. It returns false
// for an empty number, when no list is loaded or when the grid does not find it.
bool TFRepInQuery::locateInvoice(const QString& invoiceUid)
{
    const int c = m_model ? m_model->source().columnIndex(QStringLiteral("InvoiceUid")) : -1;
    return c >= 0 && !invoiceUid.isEmpty() && cxGrid2->locate(c, invoiceUid);
}

// Raw value of the current row by column name, hidden columns included. With no model, row or such
// column the QVariant is invalid and reads as an empty string, which ShowErrors and DeleteCurrent
// treat as nothing to do.
QVariant TFRepInQuery::currentValue(const char* column) const
{
    if (!m_model)
        return {};
    const QModelIndex i = cxGrid2->currentIndex();
    const int c = m_model->source().columnIndex(QString::fromLatin1(column));
    return i.isValid() && c >= 0 ? m_model->rawValue(i.row(), c) : QVariant();
}

// Asks about all the open reports of the year, whatever filter the grid shows. With no open
// reference numbers it ends without a message.
void TFRepInQuery::InQuery()
{
    QString refs;
    try {
        refs = OpenReferenceNumbers(m_year);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    if (refs.isEmpty())
        return;
    // A new client is made for each inquiry with the settings of that moment and released at the
    // end. showError is set before the first call, so messages from GetServerDate can already
    // reach the user.
    TaxObject = std::make_unique<TaxClient>(m_settings());
    TaxObject->showError = [](const QString& t) { ShowInfoMessage(t); };
    // Fetching the server date comes first; when the answer is empty, the inquiry is not sent.
    if (!TaxObject->GetServerDate(QStringLiteral("Date")).isEmpty()) {
        // The numbers are joined by commas, so "A,B,C" has two commas and counts as 3 reports.
        qCInfo(lcTaxInquiry).noquote() << "inquiring" << refs.count(u',') + 1 << "reports";
        const int result = TaxObject->InQueryByRefNum(refs, TaxResultText);
        qCInfo(lcTaxInquiry).noquote() << "inquiry answered" << result;
        // Only the answer 1 is success and reloads the list. For any other answer TaxResultText is
        // shown and the grid stays as it is.
        if (result == 1) {
            ShowInfoMessage(QStringLiteral("استعلام از سامانه مودیان بدرستی انجام شد "));
            reload();
        } else {
            ShowInfoMessage(TaxResultText);
        }
    }
    TaxObject.reset();
}

// Splits the stored error list of the current row into messages and shows them in the panel. A row
// with no stored errors opens nothing.
void TFRepInQuery::ShowErrors()
{
    const QString stored = currentValue("IQ_ErrorList").toString();
    if (stored.isEmpty())
        return;
    const QList<ReportMessage> list = ParseReportMessages(stored);
    // Going down to zero rows first removes the items of the report shown before.
    cxGridErrors->setRowCount(0);
    cxGridErrors->setRowCount(int(list.size()));
    for (int r = 0; r < list.size(); ++r) {
        cxGridErrors->setItem(r, 0, new QTableWidgetItem(list[r].desc));
        cxGridErrors->setItem(r, 1, new QTableWidgetItem(list[r].code));
    }
    qCInfo(lcTaxInquiry).noquote() << "errors shown" << list.size();
    centrePanel();
    PnlErrors->show();
    PnlErrors->raise();
    BtnErrorsBack->setFocus();
}

// Deletes the current report after a confirmation, and only if its raw status is FAILED; for any
// other status it returns without a message. The list is reloaded before the success message, so
// the row is already gone when the user reads it.
void TFRepInQuery::DeleteCurrent()
{
    if (currentValue("IQ_Status").toString() != u"FAILED")
        return;
    // The key is fixed before the question is asked, so the row deleted is the one that was
    // current when the command was given.
    const std::optional<qint64> key = cxGrid2->currentKey();
    if (!key)
        return;
    if (ShowQuestionMessage(QStringLiteral("آیا مطمئن به حذف تراکنش هستید ؟"), mtConfirmation,
                            mbYes | mbNo) != mrYes)
        return;
    try {
        DeleteFailedReport(m_year, *key);
    } catch (const std::exception& e) {
        app::ReportUnhandledException(e);
        return;
    }
    reload();
    ShowInfoMessage(QStringLiteral("تراکنش با موفقیت حذف شد ."));
}

// A plain QWidget has no Esc handling of its own, so it is done here: the first press closes the
// error panel if it is open, otherwise the window closes.
void TFRepInQuery::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F5) {
        InQuery();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        if (PnlErrors->isVisible()) {
            PnlErrors->hide();
            cxGrid2->setFocus();
        } else {
            close();
        }
        return;
    }
    QWidget::keyPressEvent(e);
}

// Puts the focus on the grid each time the window is shown, not just when it is created.
void TFRepInQuery::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    cxGrid2->setFocus();
}

// Keeps the panel centred and within the window, also while it is hidden.
void TFRepInQuery::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    centrePanel();
}

// At most 620 by 320, with 20 pixels kept free in each direction: a window of 500 by 300 gives a
// panel of 480 by 280.
void TFRepInQuery::centrePanel()
{
    QRect r(QPoint(), QSize(qMin(620, width() - 20), qMin(320, height() - 20)));
    r.moveCenter(rect().center());
    PnlErrors->setGeometry(r);
}

} // namespace tavrik::exchange::tax::ui
