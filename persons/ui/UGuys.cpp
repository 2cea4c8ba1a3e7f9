/*
 * Shows the persons list with its search boxes, a details page and the buttons for creating,
 * editing, deleting, printing and importing persons. The grid reads through m_model, a paged model
 * over the database limited by ViGuys, and the actions find their person through CurrentCode.
 * Buttons, grid requests and function keys lead to the same handlers. These check the user's right
 * where one is needed and pass the work to free functions such as NewGuyThroughEditor, which take
 * an owner and a connection and so do not depend on this window. After a change the handlers
 * reload or reposition the list.
 */
#include "persons/ui/UGuys.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "app/ui/ListExport.h"
#include "app/ui/UMainForm.h"
#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/NumberText.h"
#include "common/ui/WidgetFactory.h"
#include "persons/GuyList.h"
#include "persons/GuyRecord.h"
#include "persons/PhoneBook.h"
#include "persons/ui/GuyPrint.h"
#include "persons/ui/UGuyTafzil.h"
#include "persons/ui/UNGuys.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/ui/GridLayout.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <memory>

namespace tavrik::persons::ui {

namespace {

// Shared by the export button and ExportGrid, so both export under the same name.
const QString kExportName = QStringLiteral("ليست اشخاص و شرکت ها");
// The threshold is warning, so the info lines of this window stay silent until a logging rule
// turns them on for this category.
Q_LOGGING_CATEGORY(lcGuys, "tavrik.persons.list", QtWarningMsg)

const QString kWildcards = QStringLiteral("*");
} // namespace

// Order matters here: the visibility is read before the model is built with it, and the model
// exists before the grid, the export button and the search handlers that use it. The connection is
// kept by reference and must outlive the window.
TFGuys::TFGuys(QWidget* owner, db::Connection& c) : QWidget(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FGuys"));
    setWindowTitle(QStringLiteral("معرفي اشخاص و شرکتها"));
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout();
    bar->addWidget(new QLabel(QStringLiteral("جستجوي نام :"), this));
    EdSearchName = new QLineEdit(this);
    EdSearchName->setObjectName(QStringLiteral("EdSearchName"));
    bar->addWidget(EdSearchName, 2);
    bar->addWidget(new QLabel(QStringLiteral("جستجوي کد :"), this));
    EdSearchCode = new QLineEdit(this);
    EdSearchCode->setObjectName(QStringLiteral("EdSearchCode"));
    EdSearchCode->setLayoutDirection(Qt::LeftToRight);
    bar->addWidget(EdSearchCode, 1);
    BtnExport = nullptr; // made with the list, whose rows its items write
    // An empty layout that holds the export button's place in the bar until the grid exists.
    auto* exportAt = new QHBoxLayout();
    bar->addLayout(exportAt);
    BtnPrintList = tavrik::ui::MakeButton(this, "BtnPrintList", QStringLiteral("چاپ لیست اشخاص"));
    BtnPrintAddr = tavrik::ui::MakeButton(this, "BtnPrintAddr", QStringLiteral("چاپ آدرس "));
    BtnImport = tavrik::ui::MakeButton(this, "BtnImport", QStringLiteral("اکسل"), {},
                                       QStringLiteral("فراخواني ليست اشخاص از فايل اکسل"));
    bar->addWidget(BtnPrintList);
    bar->addWidget(BtnPrintAddr);
    bar->addWidget(BtnImport);
    v->addLayout(bar);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    Grid2 = new tavrik::ui::GridView(PageControl);
    Grid2->setObjectName(QStringLiteral("Grid2"));
    PageControl->addTab(Grid2, QStringLiteral("مشاهده اطلاعات"));
    Details = new QLabel(PageControl);
    Details->setObjectName(QStringLiteral("Details"));
    Details->setAlignment(Qt::AlignTop | Qt::AlignRight);
    Details->setWordWrap(true);
    PageControl->addTab(Details, QStringLiteral("جزئيات              "));
    v->addWidget(PageControl, 1);

    auto* buttons = new QHBoxLayout();
    BitBtn4 = tavrik::ui::MakeButton(this, "BitBtn4", QStringLiteral("F2   جــديد "));
    auto* newMenu = new QMenu(BitBtn4);
    newMenu->addAction(QStringLiteral("ايجاد يک شخص / شرکت جديد   F2"), this, &TFGuys::NewGuy);
    newMenu->addAction(QStringLiteral("ايجاد شخص / شرکت بصورت متوالي   Ctrl+F2"), this,
                       &TFGuys::NewGuysContinuous);
    dxButton3 = tavrik::ui::MakeButton(this, "dxButton3", QStringLiteral(" اصلاح     F4"));
    dxButton2 = tavrik::ui::MakeButton(this, "dxButton2", QStringLiteral("حذف    F3"));
    dxButton4 =
        tavrik::ui::MakeButton(this, "dxButton4", QStringLiteral("ايجاد تفضيل براي ساير حسابها"));
    dxButton1 = tavrik::ui::MakeButton(this, "dxButton1", QStringLiteral("بازگشت    Esc"));
    for (QPushButton* b : {BitBtn4, dxButton3, dxButton2, dxButton4, dxButton1})
        buttons->addWidget(b);
    buttons->addStretch();
    v->addLayout(buttons);

    try {
        ViGuys = GuyVisibility(m_conn, app::ActiveUserCode);
    } catch (const db::DbError&) {
        ViGuys = QStringLiteral("ALL");
    }
    m_model = new tavrik::ui::PagedTableModel(m_conn, GuyListSource(m_conn.engine(), ViGuys), this);
    // The column is looked up by its name, so the list's query can reorder its columns. The code
    // filter below captures this index.
    const int codeCol = m_model->source().columnIndex(GuyCols::Code);
    try {
        // Sorting may query the database. A failure is reported and the window is still built.
        m_model->setSort(codeCol, Qt::AscendingOrder);
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
    }
    Grid2->setGridModel(m_model);
    Grid2->setExportAllowed(true);
    // The grid is handed a raw pointer to this store, so m_layouts has to stay alive as long as
    // the grid may use it.
    m_layouts = std::make_unique<tavrik::ui::GridLayoutStore>(app::RepositoryFolder);
    // The layout is stored under "FGuyscxGrid1". Changing the object name or the suffix would lose
    // the layouts users have saved.
    Grid2->setLayoutStorage(m_layouts.get(), objectName() + QStringLiteral("cxGrid1"));
    // The grid's popup menu: the phone book first, then the columns and the layout's save.
    ActPhoneBook = new QAction(QStringLiteral("ارسال اطلاعات شخص به دفترچه تلفن"), this);
    ActPhoneBook->setObjectName(QStringLiteral("ActPhoneBook"));
    Grid2->addPopupAction(ActPhoneBook);
    // The persons list asks for no export right of its own.
    BtnExport = app::ui::MakeListExportButton(this, Grid2, kExportName, false);
    exportAt->addWidget(BtnExport);
    // Made after the list, it keeps its place in the top bar's Tab order.
    QWidget::setTabOrder(EdSearchCode, BtnExport);
    QWidget::setTabOrder(BtnExport, BtnPrintList);

    // Changes only while the year accepts them, the next year is not made and this is no branch.
    m_changesAllowed = app::ActiveYearEditable &&
                       !app::ActiveYearFlags.testFlag(app::Create_Next_Year) &&
                       !app::Installation.IsBranch;
    // These buttons follow the state of the year and the installation, taken once at construction.
    // User rights are not part of it: NewGuy, EditGuy, DeleteGuy and ImportFromExcel check theirs
    // when they run. Printing and export stay enabled.
    for (QPushButton* b : {BitBtn4, dxButton3, dxButton2, dxButton4, BtnImport})
        b->setEnabled(m_changesAllowed);
    connect(BtnImport, &QPushButton::clicked, this, &TFGuys::ImportFromExcel);

    connect(BitBtn4, &QPushButton::clicked, this, &TFGuys::NewGuy);
    connect(dxButton3, &QPushButton::clicked, this, &TFGuys::EditGuy);
    connect(dxButton2, &QPushButton::clicked, this, &TFGuys::DeleteGuy);
    connect(dxButton1, &QPushButton::clicked, this, &QWidget::close);
    connect(dxButton4, &QPushButton::clicked, this, &TFGuys::OtherAccounts);
    connect(ActPhoneBook, &QAction::triggered, this, &TFGuys::SendToPhoneBook);
    connect(BtnPrintList, &QPushButton::clicked, this, &TFGuys::PrintList);
    connect(BtnPrintAddr, &QPushButton::clicked, this, &TFGuys::PrintAddress);
    // textEdited fires for the user's typing but not for clear() or setText(), so code that
    // empties the box must reset the search itself, as eventFilter does.
    connect(EdSearchName, &QLineEdit::textEdited, this, [this](const QString& t) {
        Grid2->setSearch(t);
        // The row count and the current code are worked out only when info logging is on, because
        // the macro skips its arguments otherwise.
        qCInfo(lcGuys).noquote() << "search" << t << "rows" << m_model->rowCount() << "first"
                                 << CurrentCode();
    });
    connect(EdSearchCode, &QLineEdit::textEdited, this, [this, codeCol](const QString& t) {
        try {
            // The code is matched from its start: typing 12 keeps 12, 120 and 1205 but not 312.
            m_model->setColumnFilter(codeCol, tavrik::ui::Match::StartsWith, t.trimmed());
        } catch (const db::DbError& e) {
            ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
        }
    });
    connect(Grid2, &tavrik::ui::GridView::rowActivated, this, [this](qint64) {
        showDetails();
        PageControl->setCurrentIndex(1);
    });
    // The grid's own requests do not pass through the buttons, so a disabled button would not stop
    // them. Each of the three handlers therefore tests m_changesAllowed itself.
    connect(Grid2, &tavrik::ui::GridView::addRequested, this, [this] {
        if (m_changesAllowed && !app::Installation.IsBranch)
            NewGuy();
    });
    // The row number that comes with the signal is ignored, since EditGuy takes its person from
    // CurrentCode.
    connect(Grid2, &tavrik::ui::GridView::changeRequested, this, [this](qint64) {
        if (m_changesAllowed)
            EditGuy();
    });
    connect(Grid2, &tavrik::ui::GridView::deleteRequested, this, [this](qint64) {
        if (m_changesAllowed)
            DeleteGuy();
    });
    // Fills the details page when the user reaches it by its tab instead of by activating a row.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            showDetails();
    });
    for (QWidget* w : {static_cast<QWidget*>(EdSearchName), static_cast<QWidget*>(EdSearchCode),
                       static_cast<QWidget*>(Grid2)})
        w->installEventFilter(this);
    EdSearchName->setFocus();
    qCInfo(lcGuys) << "persons list opened rows" << m_model->rowCount();
}

// Without a current row the first row counts as current. The result is empty when the list has no
// rows, and callers such as showDetails and OtherAccounts test for that.
QString TFGuys::CurrentCode() const
{
    const QModelIndex i = Grid2->currentIndex();
    const int row = i.isValid() ? i.row() : (m_model->rowCount() ? 0 : -1);
    if (row < 0)
        return {};
    return m_model->rawValue(row, m_model->source().columnIndex(GuyCols::Code)).toString();
}

// A database error counts as "not found", so a failed lookup after a save does not disturb the
// user.
bool TFGuys::LocateCode(const QString& code)
{
    try {
        return Grid2->locate(m_model->source().columnIndex(GuyCols::Code), code);
    } catch (const db::DbError&) {
        return false;
    }
}

void TFGuys::ImportFromExcel()
{
    if (!app::UserAccess.Guy_ImportFromExcel) {
        ShowNoRightMessage();
        return;
    }
    // The spreadsheet import of the exchange subsystem, on its page of persons.
    QWidget* w = app::CreateChildWindow(QStringLiteral("TFImportExcel"), this, true,
                                        app::ImportArgs{.page = app::ImportArgs::Page::Persons});
    // Only a QDialog can be run with exec(). For a window of another class the cast gives null, ok
    // stays false and the list is not reloaded.
    auto* d = qobject_cast<QDialog*>(w);
    const bool ok = d && d->exec() == QDialog::Accepted;
    w->deleteLater();
    if (ok)
        RefreshGuysLists();
}

void TFGuys::RefreshGuysLists()
{
    try {
        m_model->refresh();
    } catch (const db::DbError& e) {
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
    }
}

// Reads the person afresh by code on each call, so the page shows the stored values and not those
// held by the list.
void TFGuys::showDetails()
{
    const QString code = CurrentCode();
    if (code.isEmpty()) {
        Details->clear();
        return;
    }
    // The left join keeps persons without a region, who would drop out of an inner join.
    db::Query q(m_conn, QStringLiteral("SELECT g.Guy_Code, g.G_Name, g.Tax_Code, g.Addr, g.Fax, "
                                       "g.Mobile, g.Tel, g.National_Code, g.Postal_Code, "
                                       "g.BYPrice, g.BYKind, g.G_Credit, g.Mail, g.Web, g.Note, "
                                       "r.GR_Name FROM Guys g LEFT JOIN Guy_Region r ON r.GR_Id = "
                                       "g.G_Region WHERE g.Guy_Code = :C"));
    q.bind(QStringLiteral("C"), code);
    if (!q.first())
        return;
    const auto s = [&q](const char* n) { return q[QString::fromLatin1(n)].toString(); };
    // The credit is handled as text. If it does not parse as an amount, the stored text is shown
    // unchanged below.
    const std::optional<Currency> credit = ParseCurrencyText(s("G_Credit").trimmed());
    // The first arg call fills %1 to %9 with its nine values. The second fills the lowest markers
    // left, %10 to %16, with its seven. A new field therefore needs its marker and its value at
    // the same position.
    Details->setText(
        QStringLiteral("  مشخصات شخص  \nکد: %1   نام: %2   کد اقتصادی: %3\n"
                       "  آدرس و شماره تلفن  شخص  \nناحيه: %4   آدرس: %5   فاکس: %6   همراه: %7"
                       "   تلفن: %8   کد ملی: %9   کد پستی: %10\n"
                       "اعتبار و مانده حساب اوليه   \nمانده: %11   نوع: %12   اعتبار: %13\n"
                       "سایر موارد\nپست الکترونيک: %14   وب سايت: %15   توضيحات: %16")
            .arg(s("Guy_Code"), s("G_Name"), s("Tax_Code"), s("GR_Name"), s("Addr"), s("Fax"),
                 s("Mobile"), s("Tel"), s("National_Code"))
            .arg(s("Postal_Code"), MoneyText(q[u"BYPrice"].toCurrency()),
                 OpeningSideText(q[u"BYPrice"].toCurrency().toString(), q[u"BYKind"].toInt() != 0),
                 credit ? MoneyText(*credit) : s("G_Credit"), s("Mail"), s("Web"), s("Note")));
}

// Returns an editor that is set up but not yet shown. Its parent is owner, but the callers here
// delete it as soon as they are done, so editors do not pile up under a window that stays open.
TFGuys_NE* MakeGuyEditor(QWidget* owner, db::Connection& c, bool creating,
                         const QString& visibility)
{
    auto* ne = new TFGuys_NE(owner, c);
    // Wide enough for the six pages' tabs, never wider or taller than the screen.
    const QRect screen =
        owner && owner->screen() ? owner->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    // On an available area of 1366 by 768 this gives 1000 by 660. On 800 by 600 it gives 780 by
    // 560.
    const int w = std::min(1000, screen.width() - 20);
    const int h = std::min(660, screen.height() - 40);
    // Bounded by w, so the minimum can never exceed the width that fits the screen: 900 for a
    // width of 1000, but 780 for 780.
    ne->setMinimumWidth(std::min(w, 900));
    ne->resize(w, h);
    ne->setWindowTitle(creating ? QStringLiteral("ايجاد اشخاص") : QStringLiteral("اصلاح اشخاص"));
    ne->SetMode(creating);
    ne->Visibility = visibility;
    return ne;
}

// Returns the new person's code, or an empty text when the right is missing, the editor is
// cancelled or the save is refused. Callers need no other sign of failure.
QString NewGuyThroughEditor(QWidget* owner, db::Connection& c, const QString& visibility)
{
    if (!MayCreateGuy()) {
        ShowNoRightMessage();
        return {};
    }
    std::unique_ptr<TFGuys_NE> ne(MakeGuyEditor(owner, c, true, visibility));
    if (ne->exec() != QDialog::Accepted)
        return {};
    const GuyFields f = ne->Fields();
    // One copy of the settings serves the save and the steps after it, so they all work from the
    // same values.
    const SaveSettings s = SaveSettings::current();
    const SaveResult r = CreateGuy(c, f, s);
    if (!r.ok())
        return {};
    // From here on the person exists. The steps below use r.code, the code reported by the save,
    // and not the one in the fields.
    AddGuyToPhoneBook(c, f, r.code);
    try {
        NewMakerFromGuy(c, f, r.code, s.businessKind);
    } catch (const db::DbError& e) {
        // A failure here is reported but does not undo the creation. The visibility update still
        // runs and the code is still returned.
        ShowInfoMessage(GuyTexts::DbError + u'\r' + e.message());
    }
    UpdateVisibilityAfterCreate(c, r.code, s);
    return r.code;
}

// True means the change was saved. A missing right, an empty code, a failed load, a cancelled
// editor and a refused save all give false.
bool EditGuyThroughEditor(QWidget* owner, db::Connection& c, const QString& code,
                          const QString& visibility)
{
    if (!MayEditGuy()) {
        ShowNoRightMessage();
        return false;
    }
    if (code.isEmpty())
        return false;
    std::unique_ptr<TFGuys_NE> ne(MakeGuyEditor(owner, c, false, visibility));
    // The editor is not opened when the person cannot be loaded, because the left side of the ||
    // already ends the method.
    if (!ne->LoadGuy(code) || ne->exec() != QDialog::Accepted)
        return false;
    GuyFields f = ne->Fields();
    // The change goes to the person that was opened, whatever code the editor's fields carry.
    f.code = code;
    if (!ChangeGuy(c, f, SaveSettings::current()).ok())
        return false;
    UpdateGuyPhoneBookEntry(c, f);
    return true;
}

// The right is checked before the question, so a user without it is never asked to confirm. Any
// answer but Yes leaves the person untouched.
bool DeleteGuyAsked(db::Connection& c, const QString& code)
{
    if (!MayDeleteGuy()) {
        ShowNoRightMessage();
        return false;
    }
    if (code.isEmpty() || ShowQuestionMessage(GuyTexts::SureDelete, mtConfirmation) != mrYes)
        return false;
    return persons::DeleteGuy(c, code, SaveSettings::current()).ok();
}

QWidget* TFGuys::makeEditor(bool creating)
{
    return MakeGuyEditor(this, m_conn, creating, ViGuys);
}

void TFGuys::NewGuy()
{
    // NewGuyThroughEditor makes the same check for its other callers. Testing here first keeps the
    // window on its current page when the right is missing.
    if (!MayCreateGuy()) {
        ShowNoRightMessage();
        return;
    }
    PageControl->setCurrentIndex(0);
    const QString code = NewGuyThroughEditor(this, m_conn, ViGuys);
    if (!code.isEmpty()) {
        // The reload has to come first, so that the new row is in the list when LocateCode looks
        // for it.
        RefreshGuysLists();
        LocateCode(code);
    }
    PageControl->setCurrentIndex(0);
}

void TFGuys::NewGuysContinuous()
{
    if (!MayCreateGuy()) {
        ShowNoRightMessage();
        return;
    }
    PageControl->setCurrentIndex(0);
    auto* ne = static_cast<TFGuys_NE*>(makeEditor(true));
    ne->CreateGuysContinuous = true;
    // The result of exec is not used and nothing is saved here. The list is reloaded however the
    // editor was closed.
    ne->exec();
    RefreshGuysLists();
    delete ne;
}

void TFGuys::EditGuy()
{
    if (!MayEditGuy()) {
        ShowNoRightMessage();
        return;
    }
    PageControl->setCurrentIndex(0);
    // The code is taken before the editor opens and kept, because the reload can move the current
    // row. LocateCode then returns to the same person.
    const QString code = CurrentCode();
    if (EditGuyThroughEditor(this, m_conn, code, ViGuys)) {
        RefreshGuysLists();
        LocateCode(code);
    }
}

// The confirmation and the deletion are in DeleteGuyAsked; this method adds the page switch and
// the move to the first row.
void TFGuys::DeleteGuy()
{
    if (!MayDeleteGuy()) {
        ShowNoRightMessage();
        return;
    }
    PageControl->setCurrentIndex(0);
    if (!DeleteGuyAsked(m_conn, CurrentCode()))
        return;
    try {
        // An error in this jump is swallowed, since the deletion itself has already succeeded.
        m_model->goFirst();
    } catch (const db::DbError&) {
    }
}

// Finds a person by the card on the reader. Without a reader object it does nothing. An empty card
// number and an unknown card get separate messages.
void TFGuys::CardLookup()
{
    if (!app::FDM1 || !app::FDM1->MyCreditCard)
        return;
    const QString id = app::FDM1->MyCreditCard->GetCardID().trimmed();
    if (id.isEmpty()) {
        ShowInfoMessage(QStringLiteral("کارت پيدا نشد"));
        return;
    }
    // Stays false when the lookup throws, so a database error ends in the same message as an
    // unknown card.
    bool found = false;
    try {
        found = Grid2->locate(m_model->source().columnIndex(GuyCols::Rfid), id);
    } catch (const db::DbError&) {
    }
    if (found)
        Grid2->setFocus();
    else
        ShowInfoMessage(QStringLiteral("کارت نامعتبر است"));
}

void TFGuys::SendToPhoneBook()
{
    const QString code = CurrentCode();
    if (!code.isEmpty())
        SendRowToPhoneBook(m_conn, code);
}

void TFGuys::ExportGrid(int tag)
{
    app::ui::ExportListItem(Grid2, tag, kExportName, false);
}

void TFGuys::OtherAccounts()
{
    const QString code = CurrentCode();
    if (code.isEmpty())
        return;
    const QModelIndex i = Grid2->currentIndex();
    // Falls back to row 0 just as CurrentCode does, so that the name and the code passed to the
    // dialog belong to the same person.
    const int row = i.isValid() ? i.row() : 0;
    TFGuyTafzil dlg(this, m_conn);
    dlg.SetGuy(code,
               m_model->rawValue(row, m_model->source().columnIndex(GuyCols::Name)).toString());
    dlg.exec();
    // Reloaded however the dialog was closed, because accounts are created and detached while it
    // is open.
    RefreshGuysLists();
}

void TFGuys::PrintList()
{
    // Stays 0 when counting fails, and PrintGuyList is called with that value.
    qint64 rows = 0;
    try {
        rows = m_model->rowCount();
    } catch (const db::DbError&) {
    }
    PrintGuyList(rows);
}

void TFGuys::PrintAddress()
{
    PrintGuyAddress(CurrentCode());
}

// Also called directly by eventFilter for keys pressed in the grid and the search boxes, so the
// function keys are decided in one place.
void TFGuys::keyPressEvent(QKeyEvent* e)
{
    // Esc works in two steps: from the details page it returns to the list, and from the list it
    // closes the window.
    if (e->key() == Qt::Key_Escape) {
        if (PageControl->currentIndex() == 1)
            PageControl->setCurrentIndex(0);
        else
            close();
        return;
    }
    // A branch leaves every key but Esc to the controls.
    if (app::Installation.IsBranch)
        return QWidget::keyPressEvent(e);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    case Qt::Key_F2:
        // The key follows the button's enabled state, so it is blocked whenever the button is. It
        // is still consumed in that case.
        if (BitBtn4->isEnabled())
            ctrl ? NewGuysContinuous() : NewGuy();
        return;
    case Qt::Key_Insert:
        if (BitBtn4->isEnabled())
            NewGuy();
        return;
    case Qt::Key_F3:
    case Qt::Key_Delete:
        if (dxButton2->isEnabled())
            DeleteGuy();
        return;
    case Qt::Key_F4:
        if (dxButton3->isEnabled())
            EditGuy();
        return;
    // The card lookup only moves within the list, so unlike the keys above it depends on no
    // button.
    case Qt::Key_F6:
        CardLookup();
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

bool TFGuys::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool branch = app::Installation.IsBranch;
        if (watched == Grid2 && !branch &&
            (k->key() == Qt::Key_F2 || k->key() == Qt::Key_F3 || k->key() == Qt::Key_F4 ||
             k->key() == Qt::Key_Insert || k->key() == Qt::Key_Delete || k->key() == Qt::Key_F6)) {
            // Handled before the grid sees the key. Returning true keeps the grid from acting on
            // the same press again.
            keyPressEvent(k);
            return true;
        }
        if (watched == EdSearchName || watched == EdSearchCode) {
            auto* box = static_cast<QLineEdit*>(watched);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            // Moves from a search box to the matches, which are already filtered because the
            // search runs while typing.
            if (enter || k->key() == Qt::Key_Down) {
                Grid2->setFocus();
                return true;
            }
            if (k->key() == Qt::Key_Delete) {
                // The deletion's question for the current row, then the box is emptied.
                if (!branch && dxButton2->isEnabled())
                    DeleteGuy();
                box->clear();
                // clear() does not emit textEdited, so the search handlers do not run and the
                // filter has to be dropped by hand. Without this the box would be empty over a
                // list that is still filtered.
                if (box == EdSearchName)
                    Grid2->setSearch(QString());
                else
                    m_model->clearFilters();
                // The deletion's question may have taken the focus, so it is put back into the
                // box.
                box->setFocus();
                return true;
            }
            // Insert is left out here, unlike in the grid, and stays with the line edit.
            if (!branch && (k->key() == Qt::Key_F2 || k->key() == Qt::Key_F3 ||
                            k->key() == Qt::Key_F4 || k->key() == Qt::Key_F6)) {
                keyPressEvent(k);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Defined here, where GridLayoutStore is a complete type, as the unique_ptr in m_layouts needs for
// deleting it.
TFGuys::~TFGuys() = default;

void TFGuys::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // The stored layout is applied at the first show only. Applying it again after a hide and show
    // would overwrite column changes the user has made since.
    if (!m_shown) {
        m_shown = true;
        Grid2->restoreLayout();
    }
}

void TFGuys::closeEvent(QCloseEvent* e)
{
    qCInfo(lcGuys) << "persons list closed";
    QWidget::closeEvent(e);
}

} // namespace tavrik::persons::ui
