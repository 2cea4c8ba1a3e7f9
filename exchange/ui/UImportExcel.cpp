/*
 * Imports rows from a spreadsheet file into the company-year database through a dialog with one
 * page per kind of data. The page's object name decides the kind: setArgs selects the page,
 * ConfirmClick checks the file and maps the name to an import kind, and run calls the importer.
 * The import runs on the window's own thread, and the Observer pumps events during it so the
 * window can paint and take a cancel. Since handlers can therefore run in the middle of an import,
 * m_running guards them and m_cancel carries the request to stop.
 */
#include "exchange/ui/UImportExcel.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcImportExcel, "tavrik.exchange.import")

namespace tavrik::exchange::ui {

using import::ImportKind;
using import::ImportResult;
namespace L = import::ImportTexts;

namespace {

const QString kHeaderNote = QStringLiteral(
    "تصوير بالا فقط براي تعيين ستون هاست ،در فايل اکسل نياز به ايجاد سطر عنوان ها نمي باشد.");
const QString kPriceNote =
    QStringLiteral("لطفا فرمت ستون هاي مورد نظر را تغيير ندهيد .\r از وارد کردن کاراکترهاي غير "
                   "عددي در ستون هاي قيمت خودداري کنيد.");
const QString kPhoneNote =
    QStringLiteral("لطفا فرمت ستون هاي مورد نظر را تغيير ندهيد .\rاز وارد کردن کاراکترهاي غير "
                   "عددي در ستون هاي شماره تماس خودداري کنيد.");
const QString kDiscountNote = QStringLiteral(
    "براي نوع تخفيف عدد صفر (به ازاي کلمه مبلغ) و يا عدد يک ( به ازاي کلمه درصد) وارد نمائيد.");
// Must stay above the voucher and bank notes, which are built from it: constants of one source
// file are initialised in the order they are written, and a later one would still be unset.
const QString kFormatLine = QStringLiteral("لطفا فرمت ستون هاي مورد نظر را تغيير ندهيد .");
const QString kVoucherNote =
    kFormatLine +
    QStringLiteral(
        "\rتوجه نمایید که در هر سطر باید ، فقط یکی از کدهای بدهکار یا بستانکار درج شود. ");
const QString kBankNote =
    kFormatLine +
    QStringLiteral(
        " برای مشخص شدن ماهیت حساب بانک در هر آرتیکل از علامت + و - قبل از مبلغ استفاده "
        "نمایید.\rتاریخ را به فرمت yyyy/MM/dd وارد نمایید.\rدر صورت نبود سند مطابق با "
        "تاریخ های ورودی و ایجاد سند ، آخرین سند ایجاد شده به عنوان سند پیش فرض در سیستم "
        "در نظر گرفته می شود");

// The name becomes the page's object name, which setActivePage and ConfirmClick compare as text,
// so a renamed page must be changed in those places too.
struct PageDef
{
    const char* name;
    QStringList columns;
    QString note;
};

// Order here is only the order in the stack; pages are found by name. A page with an empty note,
// such as Tb_card, shows the header note alone.
QList<PageDef> pageDefs()
{
    return {
        {"Tb_Kala",
         {QStringLiteral("نام کالا"), QStringLiteral("بارکد"), QStringLiteral("کد کاربر"),
          QStringLiteral("قيمت خريد"), QStringLiteral("قيمت فروش"), QStringLiteral("قيمت تکي"),
          QStringLiteral("کد بخش (5 رقم، اختياري)")},
         kPriceNote},
        {"Tb_Guy",
         {QStringLiteral("نام شخص"), QStringLiteral("تلفن"), QStringLiteral("موبايل"),
          QStringLiteral("فکس"), QStringLiteral("آدرس"), QStringLiteral("کد ملي"),
          QStringLiteral("کد اقتصادي"), QStringLiteral("کد پستي"), QStringLiteral("نوع شخص")},
         kPhoneNote + QStringLiteral("\rنوع شخص : 0 مشتري ، 1 تامين کننده ، 2 همکار")},
        {"Tb_Sanad",
         {QStringLiteral("کد حساب بدهکار"), QStringLiteral("کد حساب بستانکار"),
          QStringLiteral("مبلغ"), QStringLiteral("شرح"), QStringLiteral("توضیحات حسابدار")},
         kVoucherNote},
        {"Tb_Bank",
         {QStringLiteral("کد حساب بانک"), QStringLiteral("کد حساب طرف حساب"),
          QStringLiteral("تاریخ"), QStringLiteral("مبلغ (+/-)"), QStringLiteral("شرح")},
         kBankNote},
        {"Tb_card",
         {QStringLiteral("شماره کارت"), QStringLiteral("مبلغ شارژ"), QStringLiteral("تاريخ انقضا")},
         QString()},
        {"Tb_CntPrice",
         {QStringLiteral("کد کالا"), QStringLiteral("قيمت فروش عمده"),
          QStringLiteral("قيمت فروش تکي"), QStringLiteral("قيمت مصرف کننده")},
         kPriceNote},
        {"Tb_Discount",
         {QStringLiteral("کد کالا"), QStringLiteral("نام کالا"), QStringLiteral("نوع تخفيف"),
          QStringLiteral("مبلغ تخفيف")},
         kDiscountNote},
    };
}

// Builds one page as a child of the parent given, which owns it: a row of column headings, then
// the note.
QWidget* makePage(const PageDef& d, QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QString::fromLatin1(d.name));
    auto* v = new QVBoxLayout(page);
    if (!d.columns.isEmpty()) {
        // The layout of the sheet, column by column, in place of a picture.
        auto* grid = new QHBoxLayout();
        grid->setSpacing(0);
        for (int i = 0; i < d.columns.size(); ++i) {
            // Columns are numbered from 1 as the user counts them, so index 0 of Tb_Sanad reads 1
            // above its heading.
            auto* cell = new QLabel(QStringLiteral("%1\n%2").arg(i + 1).arg(d.columns[i]), page);
            cell->setAlignment(Qt::AlignCenter);
            cell->setWordWrap(true);
            cell->setFrameShape(QFrame::Box);
            cell->setMinimumHeight(48);
            // Equal stretch gives all columns the same share of the width, whatever the length of
            // their headings.
            grid->addWidget(cell, 1);
        }
        v->addLayout(grid);
    }
    QString note = d.note;
    // The notes mark their line breaks with a carriage return; the label gets line feeds instead.
    note.replace(u'\r', u'\n');
    // The separating line break is added only when the page has a note of its own, so the text
    // never starts with an empty line.
    if (!d.columns.isEmpty())
        note += (note.isEmpty() ? QString() : QStringLiteral("\n")) + kHeaderNote;
    auto* label = new QLabel(note, page);
    label->setObjectName(QStringLiteral("LblNote"));
    label->setWordWrap(true);
    v->addWidget(label);
    v->addStretch();
    return page;
}

} // namespace

// Links a running import to the window: it shows the current row and the percentage, and passes
// the user's cancel back. It holds the window by reference and lives on the stack of run, so it
// never outlasts the window's import.
class TFImportExcel::Observer : public import::ImportObserver
{
public:
    explicit Observer(TFImportExcel& w) : m_w(w) { m_clock.start(); }
    void rowStarted(int, const QString& firstCell) override
    {
        // Remembered for each row even when it is not shown, so the next refresh displays the
        // latest row. With the 50 ms limit below, rows alone cause at most about 20 refreshes a
        // second.
        m_status = firstCell;
        // The window answers keys and paints a few times a second, not once a row.
        if (m_clock.elapsed() >= 50)
            refresh();
    }
    void progressed(int percent) override
    {
        // A change of percentage refreshes without looking at the clock; the restart in refresh
        // then holds back the next row update for another 50 ms.
        m_w.ProgressBar->setValue(percent);
        refresh();
    }
    // The flag can change during an import only because refresh lets the window handle keys and
    // clicks.
    bool cancelRequested() override { return m_w.m_cancel; }

private:
    void refresh()
    {
        m_w.EdStatus->setText(m_status);
        // Handlers of the window may run inside this call, including ConfirmClick, CancelClick and
        // reject, which is why they test m_running.
        QApplication::processEvents();
        m_clock.restart();
    }
    TFImportExcel& m_w;
    QElapsedTimer m_clock;
    QString m_status;
};

TFImportExcel::TFImportExcel(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FImportExcel"));
    setWindowTitle(L::Caption);
    setLayoutDirection(Qt::RightToLeft);
    resize(800, 380);
    auto* v = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    for (const PageDef& d : pageDefs())
        Pages->addWidget(makePage(d, Pages));
    v->addWidget(Pages, 1);

    auto* fileRow = new QHBoxLayout();
    auto* fileLabel = new QLabel(QStringLiteral("انتخاب فايل اکسل : "), this);
    EdFile = new QLineEdit(this);
    EdFile->setObjectName(QStringLiteral("EdFile"));
    EdFile->setLayoutDirection(Qt::LeftToRight);
    fileLabel->setBuddy(EdFile);
    BtnBrowse = new QToolButton(this);
    BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
    BtnBrowse->setText(QStringLiteral("..."));
    BtnBrowse->setToolTip(QStringLiteral("انتخاب فايل  F4"));
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(EdFile, 1);
    fileRow->addWidget(BtnBrowse);
    v->addLayout(fileRow);

    EdStatus = new QLineEdit(this);
    EdStatus->setObjectName(QStringLiteral("EdStatus"));
    EdStatus->setEnabled(false);
    v->addWidget(EdStatus);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    v->addWidget(ProgressBar);

    auto* buttons = new QHBoxLayout();
    BtnOk =
        tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("تاييد"), QStringLiteral("Ctrl+S"));
    BtnCancel =
        tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    buttons->addStretch();
    v->addLayout(buttons);

    connect(BtnOk, &QPushButton::clicked, this, &TFImportExcel::ConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFImportExcel::CancelClick);
    connect(BtnBrowse, &QToolButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, L::Caption, EdFile->text());
        // An empty path means the file dialog was cancelled; the file chosen before is kept.
        if (!path.isEmpty())
            EdFile->setText(path);
        EdFile->setFocus();
    });
    auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this);
    connect(save, &QShortcut::activated, this, [this] {
        if (!m_running)
            ConfirmClick();
    });
    // F4 goes through the button rather than opening the dialog itself, so it does nothing while
    // run has the button disabled.
    auto* browse = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(browse, &QShortcut::activated, BtnBrowse, &QToolButton::click);
    connect(EdFile, &QLineEdit::returnPressed, this, &TFImportExcel::ConfirmClick);
    // The goods page is the default for a window opened without arguments; setArgs may change it
    // afterwards.
    setActivePage(QStringLiteral("Tb_Kala"));
}

// A name that matches no page leaves the current page showing.
void TFImportExcel::setActivePage(const QString& page)
{
    for (int i = 0; i < Pages->count(); ++i)
        if (Pages->widget(i)->objectName() == page) {
            Pages->setCurrentIndex(i);
        }
}

void TFImportExcel::setArgs(const app::ImportArgs& args)
{
    switch (args.page) {
    case app::ImportArgs::Page::Goods:
        setActivePage(QStringLiteral("Tb_Kala"));
        break;
    case app::ImportArgs::Page::Persons:
        setActivePage(QStringLiteral("Tb_Guy"));
        break;
    case app::ImportArgs::Page::CountPrices:
        setActivePage(QStringLiteral("Tb_CntPrice"));
        break;
    case app::ImportArgs::Page::Discounts:
        setActivePage(QStringLiteral("Tb_Discount"));
        break;
    case app::ImportArgs::Page::Vouchers:
        setActivePage(QStringLiteral("Tb_Sanad"));
        break;
    case app::ImportArgs::Page::Bank:
        setActivePage(QStringLiteral("Tb_Bank"));
        break;
    }
    // The voucher key is kept for every page and handed to the importer in the options of run.
    H_A_Num = args.voucherKey;
}

QString TFImportExcel::activePage() const
{
    // The constructor fills the stack before anything can ask, so there is always a current
    // widget.
    return Pages->currentWidget()->objectName();
}

void TFImportExcel::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    EdFile->setFocus();
}

void TFImportExcel::ConfirmClick()
{
    // Stops a second import from starting inside the first, as Return or a click can be delivered
    // while events are pumped.
    if (m_running)
        return;
    const QString page = activePage();
    // The card page has no import kind, so it is answered before the file checks and closes the
    // window as accepted without needing a path.
    if (page == u"Tb_card") {
        accept();
        return;
    }
    const QString path = EdFile->text().trimmed();
    if (path.isEmpty()) {
        ShowInfoMessage(L::NoFile);
        EdFile->setFocus();
        return;
    }
    // Refuses a folder as well as a path that does not exist.
    if (!QFileInfo(path).isFile()) {
        ShowInfoMessage(L::FileMissing);
        EdFile->setFocus();
        return;
    }
    if (page == u"Tb_Kala")
        run(ImportKind::Goods);
    else if (page == u"Tb_Guy")
        run(ImportKind::Persons);
    else if (page == u"Tb_CntPrice")
        run(ImportKind::Prices);
    else if (page == u"Tb_Discount")
        run(ImportKind::Discounts);
    else if (page == u"Tb_Sanad")
        run(ImportKind::VoucherArticles);
    else if (page == u"Tb_Bank")
        run(ImportKind::BankStatement);
}

void TFImportExcel::run(ImportKind kind)
{
    m_running = true;
    // Reset for each run; otherwise a cancel of the previous import would stop the new one at
    // once.
    m_cancel = false;
    for (QWidget* w : {static_cast<QWidget*>(EdFile), static_cast<QWidget*>(BtnBrowse),
                       static_cast<QWidget*>(BtnOk)})
        w->setEnabled(false);
    // The inputs have just been disabled, so the focus moves to the one button that is still of
    // use during the import.
    BtnCancel->setFocus();
    Observer o(*this);
    import::ImportOptions options;
    options.voucherKey = H_A_Num;
    const ImportResult r = import::ImportFile(kind, m_conn, EdFile->text().trimmed(), &o, options);
    // Only voucher imports are counted, and the count adds up over the files tried in this window:
    // 3 errors and then 2 give 5.
    if (kind == ImportKind::VoucherArticles)
        ErrorCount += r.errorCount();
    m_running = false;
    for (QWidget* w : {static_cast<QWidget*>(EdFile), static_cast<QWidget*>(BtnBrowse),
                       static_cast<QWidget*>(BtnOk)})
        w->setEnabled(true);
    EdStatus->clear();
    // Set but not cleared here: if one file created 10 rows and the next none, closing the window
    // still reports a change.
    if (r.created > 0)
        m_changed = true;
    qCInfo(lcImportExcel).noquote() << "import ended" << int(r.end) << "rows" << r.rows << "created"
                                    << r.created << "refused" << r.refused.size();
    // An empty sheet is a failure without a message: the window stays for another file.
    if (r.end != ImportResult::End::Empty)
        ShowInfoMessage(import::SummaryText(kind, r), L::Caption);
    // Only a successful import closes the window. After any other end the inputs are enabled again
    // and the user can correct the file or choose another.
    if (r.success()) {
        accept();
        return;
    }
    EdFile->setFocus();
}

// During an import this only raises the flag; the window stays until the importer returns.
// Otherwise it goes through the reject below, which chooses the dialog's result.
void TFImportExcel::CancelClick()
{
    if (m_running) {
        m_cancel = true;
        return;
    }
    reject();
}

// Overridden because Esc and the title bar's close button arrive here without CancelClick; closing
// in the middle of an import would take the window away from under run and its Observer.
void TFImportExcel::reject()
{
    if (m_running) {
        m_cancel = true;
        return;
    }
    // Rows a stopped or cancelled run created stay: the caller re-reads its list.
    if (m_changed)
        accept();
    else
        QDialog::reject();
}

} // namespace tavrik::exchange::ui
