/*
 * Shows the warehouses in a grid and carries out the changes the user asks for. Creating, editing
 * and deleting each check the user's right first, take their values from a dialog or the current
 * row, write them through a stored procedure or a helper, and end by loading the list again with
 * Reopen. A write can fail in two ways, a DbError or an answer that is a refusal, and each has its
 * own messages. The shared table app::FDM1->TAnbarID is refreshed after a successful change and
 * once more on closing.
 */
#include "goods/ui/warehouses/UAnbarId.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/ui/ListExport.h"
#include "app/ui/ListRights.h"
#include "app/ui/UShareForm.h"
#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/warehouses/KeyPreview.h"
#include "goods/ui/warehouses/UAnbarid_NE.h"
#include "goods/ui/warehouses/U_AnbarPart.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/CaughtError.h"
#include "platform/ui/widgets/GridView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// The threshold is QtWarningMsg, so the qCInfo lines below write nothing until a logging rule
// turns on info for this category.
Q_LOGGING_CATEGORY(lcWarehouses, "tavrik.goods.warehouses", QtWarningMsg)

namespace tavrik::goods::ui {

using tavrik::ui::GridView;
using tavrik::ui::MakeButton;
using tavrik::ui::PagedTableModel;

namespace {

const QString kSource = QStringLiteral("FAnbarId");

// Hands the right back unchanged and shows the refusal on the way, so the caller only has to
// return on false. PartClick needs it because sections have their own right, F_SectionAnbar, apart
// from the F_Anbar rights given to setRights.
bool right(bool granted)
{
    if (!granted)
        ShowInfoMessage(WarehouseTexts::NoRight);
    return granted;
}

} // namespace

// Builds the controls first and settles the permissions last: setChangesAllowed has to come before
// BtnPart is enabled, which reads changesAllowed(). No rows are loaded here; that waits for the
// first showEvent.
TFAnbarId::TFAnbarId(QWidget* owner, db::Connection& c) : tavrik::ui::ListWindow(owner, c)
{
    setObjectName(QStringLiteral("FAnbarId"));
    setWindowTitle(QStringLiteral("تعريف انبار ها"));
    setModal(true);
    setCloseResult(QDialog::Rejected);

    EdName = makeSearchBox(QStringLiteral("نام انبار :"), "EdName", 51, 0,
                           tavrik::ui::ListSearch::Words);
    cxGrid1 = makeGrid("cxGrid1");
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Searching and exporting (with the export right) work on a branch too.
    BtnExport = app::ui::MakeListExportButton(this, cxGrid1, QStringLiteral("لیست انبارها"));
    searchRow()->addWidget(BtnExport);
    const Buttons bar = makeBar({{},
                                 {"BtnNew", QStringLiteral("جديد    F2")},
                                 {"BtnEdit", QStringLiteral("اصلاح  F4")},
                                 {"BtnDelete", QStringLiteral("حذف  F3")},
                                 {"BtnBack", QStringLiteral("بازگشت  Esc ")}});
    BtnNew = bar.create;
    BtnEdit = bar.edit;
    BtnDelete = bar.remove;
    BtnBack = bar.back;
    BtnPart =
        MakeButton(this, "BtnPart", QStringLiteral(" ايجاد  قفسه"), QStringLiteral("Ctrl+f2"));
    // The stretch goes in right behind the section button, so whatever stood at place 3 or later
    // moves to the far end of the row.
    buttonRow()->insertWidget(3, BtnPart);
    buttonRow()->insertStretch(4, 1);
    resize(720, 460);

    connect(BtnPart, &QPushButton::clicked, this, &TFAnbarId::PartClick);
    // Activating a row opens nothing; it only moves the focus to the create button.
    connect(cxGrid1, &GridView::rowActivated, this, [this] { BtnNew->setFocus(); });

    // Warehouses of a branch come from the central office: no key or button changes them.
    setChangesAllowed(!app::Installation.IsBranch);
    setRights(app::ui::TaarifRights(&app::TAccess::F_Anbar), WarehouseTexts::NoRight);
    BtnPart->setEnabled(changesAllowed());
    app::ApplyDefaultGridStyle(this);
}

TFAnbarId::~TFAnbarId() = default;

void TFAnbarId::showEvent(QShowEvent* e)
{
    ListWindow::showEvent(e);
    // The rows are loaded on the first showing only, so a later show event does not reload the
    // list and lose the user's place in it.
    if (m_shown)
        return;
    m_shown = true;
    Reopen();
    cxGrid1->setFocus();
}

void TFAnbarId::done(int r)
{
    // Comes before the closing, so that code reading the shared table after exec returns can see
    // the changes made here. A failed refresh is only logged and does not hold the window open.
    refreshShared();
    QDialog::done(r);
}

int TFAnbarId::RowCount() const
{
    return model() ? model()->rowCount() : 0;
}

void TFAnbarId::Reopen(const QString& name, const QString& code)
{
    // The visibility is parsed again at each call and the columns are looked up by name in the
    // source it leads to, so no column number is taken for granted.
    const WarehouseVisibility visible = WarehouseVisibility::parse(WarehouseListInForce());
    const auto source = WarehouseListSource(visible);
    const int nameColumn = source.columnIndex(QStringLiteral("A_Name"));
    const int codeColumn = source.columnIndex(QStringLiteral("A_Code"));
    try {
        setSource(source, std::nullopt, nameColumn, true);
    } catch (const db::DbError& e) {
        // A failed load ends the method here, so the search and cursor steps below do not run
        // after it.
        app::ReportUnhandledException(e);
        return;
    }
    // Words still standing in the search box are applied to the new list before the cursor is
    // placed.
    if (!EdName->text().trimmed().isEmpty())
        cxGrid1->setSearch(EdName->text().trimmed());
    // The name wins when both are given. NewClick passes the name just typed; EditClick passes the
    // code, because the dialog may have changed the name.
    if (!name.isEmpty())
        cxGrid1->locate(nameColumn, name, tavrik::ui::Match::Equals);
    else if (!code.isEmpty())
        cxGrid1->locate(codeColumn, code, tavrik::ui::Match::Equals);
    else
        goFirstRow();
    qCInfo(lcWarehouses).noquote() << "list rows" << model()->rowCount();
}

std::optional<WarehouseRow> TFAnbarId::Current() const
{
    if (!model() || model()->rowCount() == 0)
        return std::nullopt;
    // Without a current cell row() is -1, which becomes 0, so the first row is taken.
    const int row = std::max(0, cxGrid1->currentIndex().row());
    const QString code =
        model()->rawValue(row, model()->source().columnIndex(QStringLiteral("A_Code"))).toString();
    try {
        // Only the code comes from the grid; the rest is read from the database now, so a dialog
        // starts from the stored values and not from those loaded with the list. A read error is
        // reported and then looks to the caller like having no row.
        return ReadWarehouse(m_conn, code);
    } catch (const db::DbError& e) {
        app::ReportUnhandledException(e);
        return std::nullopt;
    }
}

void TFAnbarId::refreshShared()
{
    // With no FDM1 or a closed table there is nothing to refresh. An error is logged without a
    // message, because the caller's own work does not depend on this step.
    if (app::FDM1 && app::FDM1->TAnbarID.active()) {
        try {
            app::FDM1->TAnbarID.refresh();
        } catch (const std::exception& e) {
            app::LogFormError(kSource, e);
        }
    }
}

void TFAnbarId::addToLists(const QString& code)
{
    if (app::Installation.BusinessKind <= 1 || !app::Opt.VisUserIsActive)
        return;
    // Only the first letter counts, in either case, and a blank setting means A; " q" gives Q. A
    // adds to every user's list, N to the current user's alone, Q lets the answer choose between
    // those two, and another letter adds to none.
    const QChar how = app::Opt.VAnbarDef.trimmed().isEmpty()
                          ? QChar(u'A')
                          : app::Opt.VAnbarDef.trimmed().at(0).toUpper();
    // Every user's list, or the current user's alone; without a user code nobody's list is
    // the current user's, so none is touched then.
    bool every = false;
    if (how == u'A')
        every = true;
    else if (how == u'Q')
        every = ShowQuestionMessage(WarehouseTexts::AskOthers, mtConfirmation) == mrYes;
    else if (how != u'N')
        return;
    // An empty user means every user in the call below. An empty ActiveUserCode must therefore
    // stop here, or the current user's case would widen to all.
    const QString user = every ? QString() : app::ActiveUserCode;
    if (!every && user.isEmpty())
        return;
    AddAnbarToUserLists(m_conn, code, user, app::ActiveUserCode, app::ViAnbar);
}

void TFAnbarId::NewClick()
{
    if (!mayDo(tavrik::ui::ListAction::Create))
        return;
    TFAnbarId_NE dlg(this, m_conn);
    if (dlg.exec() != mrOk)
        return;
    const QString name = dlg.Name();
    db::StoredProc sp(m_conn, QStringLiteral("Create_Anbar;1"));
    sp.param(QStringLiteral("A_Name")) = name;
    // The code goes in as null; after the call the same parameter is read for the code of the new
    // warehouse.
    sp.param(QStringLiteral("A_Code")) = db::Value::null(db::Value::Type::Text);
    sp.param(QStringLiteral("Ctrl")) = dlg.Control();
    sp.param(QStringLiteral("PCode_IM")) =
        dlg.Keeper().isEmpty() ? db::Value::null(db::Value::Type::Text) : db::Value(dlg.Keeper());
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        // The key that was violated picks the message: PK_AnbarId for the code, IX_AnbarId for the
        // name, and a general insert error for the rest.
        ShowInfoMessage(e.isDuplicate(QStringLiteral("PK_AnbarId")) ? WarehouseTexts::DuplicateCode
                        : e.isDuplicate(QStringLiteral("IX_AnbarId"))
                            ? WarehouseTexts::DuplicateName
                            : WarehouseTexts::InsertError);
        return;
    }
    const int rv = sp.returnValue();
    const QString code = sp.param(QStringLiteral("A_Code")).asString();
    qCInfo(lcWarehouses).noquote() << "created" << code << "answer" << rv;
    // 1 is the answer for success. Other numbers are refusals without an exception, and one that
    // has no text is passed over silently. The list is reopened in either case.
    if (rv != 1) {
        const QString text = WarehouseTexts::CreateAnswer(rv);
        if (!text.isEmpty())
            ShowInfoMessage(text);
    } else {
        refreshShared();
        try {
            const bool goods =
                db::Query(m_conn, QStringLiteral("SELECT 1 FROM KalaId LIMIT 1")).first();
            // Putting all goods into the new warehouse is offered only when KalaId has at least
            // one row; otherwise the plain confirmation is shown.
            if (!goods) {
                ShowInfoMessage(WarehouseTexts::Created);
            } else if (ShowQuestionMessage(WarehouseTexts::AskAllGoods, mtConfirmation) == mrYes) {
                db::StoredProc all(m_conn, QStringLiteral("Create_All_Kala_in_Anbar;1"));
                all.param(QStringLiteral("A_Code")) = code;
                all.execProc();
                const QString text = WarehouseTexts::CreateAllGoodsAnswer(all.returnValue());
                if (!text.isEmpty())
                    ShowInfoMessage(text);
            }
        } catch (const db::DbError& e) {
            app::LogFormError(kSource, e);
            ShowInfoMessage(WarehouseTexts::OperationError);
            return;
        }
        addToLists(code);
    }
    Reopen(name);
    cxGrid1->setFocus();
}

void TFAnbarId::EditClick()
{
    if (!mayDo(tavrik::ui::ListAction::Edit))
        return;
    const std::optional<WarehouseRow> row = Current();
    if (!row)
        return;
    TFAnbarId_NE dlg(this, m_conn);
    dlg.SetValues(row->A_Name, row->CtrlMojodi, row->M_PCode);
    if (dlg.exec() != mrOk)
        return;
    // The stock test runs only when the control choice differs from the stored one, so a new name
    // or keeper alone passes without it.
    if (dlg.Control() != row->CtrlMojodi && !mojodICHK(row->A_Code))
        return;
    WarehouseEdit result = WarehouseEdit::Gone;
    try {
        result = EditWarehouse(m_conn, row->A_Code, dlg.Name(), dlg.Control(), dlg.Keeper());
    } catch (const db::DbError& e) {
        // A name another warehouse has, for one: the row keeps what it had.
        app::ReportUnhandledException(e);
        Reopen({}, row->A_Code);
        return;
    }
    switch (result) {
    case WarehouseEdit::Gone:
        // The row went away between reading and writing, so the list is loaded again before the
        // message appears.
        Reopen();
        ShowInfoMessage(app::Installation.Role == app::InstallRole::SingleUser
                            ? WarehouseTexts::GoneSingle
                            : WarehouseTexts::GoneNetwork);
        return;
    case WarehouseEdit::NegativeStock:
        // A negative row came in since the test: the same refusal.
        ShowInfoMessage(WarehouseTexts::NegativeStock);
        cxGrid1->setFocus();
        return;
    case WarehouseEdit::Saved:
        break;
    }
    refreshShared();
    Reopen({}, row->A_Code);
    ShowInfoMessage(WarehouseTexts::Changed);
    cxGrid1->setFocus();
}

bool TFAnbarId::mojodICHK(const QString& code)
{
    bool negative = false;
    try {
        negative = HasNegativeStock(m_conn, code);
    } catch (const db::DbError& e) {
        // A test that could not be made counts as a refusal, so the control is not changed without
        // knowing the stock.
        app::ReportUnhandledException(e);
        return false;
    }
    if (negative) {
        ShowInfoMessage(WarehouseTexts::NegativeStock);
        cxGrid1->setFocus();
    }
    return !negative;
}

void TFAnbarId::DeleteClick()
{
    if (!mayDo(tavrik::ui::ListAction::Delete))
        return;
    const std::optional<WarehouseRow> row = Current();
    if (!row)
        return;
    if (ShowQuestionMessage(WarehouseTexts::AskDelete, mtWarning) != mrYes)
        return;
    bool withGoods = false;
    // Runs at most twice. The first call sends Del_Kala as false; if the answer asks about the
    // goods and the user agrees, the second sends true. Once withGoods is set, the same answer is
    // no longer a question: its text is shown and the loop ends.
    for (;;) {
        db::StoredProc sp(m_conn, QStringLiteral("Del_AnberID;1"));
        sp.param(QStringLiteral("A_Code")) = row->A_Code;
        sp.param(QStringLiteral("Del_Kala")) = withGoods;
        try {
            sp.execProc();
        } catch (const db::DbError& e) {
            tavrik::ui::ReportCaughtError(kSource, e, WarehouseTexts::DeleteError, {},
                                          QStringLiteral("\r"));
            return;
        }
        qCInfo(lcWarehouses).noquote()
            << "delete" << row->A_Code << "with goods" << withGoods << "answer" << sp.returnValue();
        const DelAnberIdReaction r = DelAnberIdAnswer(sp.returnValue());
        if (r.kind == DelAnberIdReaction::AskWithGoods && !withGoods) {
            if (ShowQuestionMessage(r.text, mtWarning) != mrYes)
                break;
            withGoods = true;
            continue;
        }
        if (!r.text.isEmpty())
            ShowInfoMessage(r.text);
        if (r.kind == DelAnberIdReaction::Deleted)
            refreshShared();
        break;
    }
    Reopen();
    cxGrid1->setFocus();
}

void TFAnbarId::PartClick()
{
    if (!right(app::UserAccess.F_SectionAnbar))
        return;
    const std::optional<WarehouseRow> row = Current();
    if (!row) {
        ShowInfoMessage(WarehouseTexts::NoWarehouse);
        return;
    }
    TF_AnbarPart parts(this, m_conn);
    parts.ShowCreatePage();
    // The code and name are handed over before exec, which returns only when the section window is
    // closed.
    parts.AnbarId = row->A_Code;
    parts.AnbarName = row->A_Name;
    parts.exec();
}

bool TFAnbarId::listKey(QObject*, QKeyEvent* e)
{
    // IsKey wants Ctrl alone, so Ctrl+Shift+F2 is not taken. On a branch the key is still reported
    // as handled, though nothing opens.
    if (!IsKey(e, Qt::Key_F2, Qt::ControlModifier))
        return false;
    // Ignored on a branch, as the other keys that change warehouses are.
    if (changesAllowed())
        PartClick();
    return true;
}

} // namespace tavrik::goods::ui
