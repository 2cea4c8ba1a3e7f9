/*
 * Takes one document line's tracking dialog from opening to close. The caller's line arrives
 * through setArgs or the public fields, store() turns it into a TrackingStore on first use, and
 * the subclass's refresh() answers the tracked total that is compared with the requested quantity.
 * A complete line closes the dialog with Accepted, at first show as well as on the OK path; an
 * incomplete one leaves the decision to the subclass's question. The line must be set before
 * store() is first called, since later changes of the fields do not reach a store already built.
 */
#include "documents/ui/TrackingDialog.h"

#include "common/Dialogs.h"
#include "common/NumberText.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

namespace tavrik::documents::ui {

// Text that does not parse gives zero as well, so the result alone does not tell an empty box from
// a typed 0.
Quantity TypedQuantity(const QString& text)
{
    return ParseQuantityText(text.trimmed()).value_or(Quantity());
}

TrackingDialog::TrackingDialog(QWidget* owner, db::Connection& year) : QDialog(owner), m_year(year)
{
    setLayoutDirection(Qt::RightToLeft);
}

TrackingDialog::~TrackingDialog() = default;

// The reference is valid until the next setArgs, which discards the store so that the new line
// gets its own.
TrackingStore& TrackingDialog::store()
{
    if (!m_store) {
        TrackingLine l;
        l.TmpFactorId = TmpFactorId;
        l.TmpDetailRowID = TmpDetailRowID;
        l.A_Code = Selected_ACode;
        l.K_Code = Selected_KCode;
        l.A_Name = LAnbarName;
        l.K_Name = LKalaName;
        l.EdRequest = EdRequest;
        l.pointFlag = pointFlag;
        m_store = std::make_unique<TrackingStore>(m_year, context, l);
    }
    return *m_store;
}

void TrackingDialog::setArgs(const app::TrackingArgs& a)
{
    TmpFactorId = a.headerId;
    TmpDetailRowID = a.lineRowId;
    Selected_ACode = a.warehouseCode;
    Selected_KCode = a.goodsCode;
    LAnbarName = a.warehouseName;
    LKalaName = a.goodsName;
    EdRequest = a.request;
    pointFlag = a.pointFlag;
    // A fresh context drops what an earlier caller set. A kind outside 0 to SF_PishFactor_KH, such
    // as -1, leaves the default kind.
    context = TrackingContext{};
    if (a.documentKind >= 0 && a.documentKind <= int(SF_kind::SF_PishFactor_KH))
        context.S_F_K = SF_kind(a.documentKind);
    m_requestedPage = a.page;
    m_store.reset();
}

QString TrackingDialog::quantityText(Quantity q) const
{
    return q.toString();
}

void TrackingDialog::activate()
{
    // The zero timer puts the close off until the show event has ended; done() called here would
    // hide a dialog that is still being shown.
    if (TrackingComplete(refresh(), EdRequest))
        QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

void TrackingDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A second show neither centres the dialog again nor runs activate().
    if (m_activated)
        return;
    m_activated = true;
    // Centred on the window that opened it, inside the screen.
    if (QWidget* owner = parentWidget()) {
        QRect r = frameGeometry();
        r.moveCenter(owner->window()->frameGeometry().center());
        // Only the top edge is clamped: a computed top of -40 on a screen starting at 0 becomes 0.
        if (const QScreen* screen = owner->screen())
            r.moveTop(std::max(r.top(), screen->availableGeometry().top()));
        move(r.topLeft());
    }
    if (QLabel* names = findChild<QLabel*>(QStringLiteral("LNames")))
        names->setText(QStringLiteral("نام انبار : ") + LAnbarName +
                       QStringLiteral("    نام کالا : ") + LKalaName);
    activate();
}

void TrackingDialog::OkPath()
{
    // The question is asked only when the total is incomplete; an answer other than Yes keeps the
    // dialog open.
    if (TrackingComplete(refresh(), EdRequest) ||
        ShowQuestionMessage(leaveQuestion(), mtConfirmation, mbYes | mbNo) == mrYes)
        done(QDialog::Accepted);
}

void TrackingDialog::reject()
{
    OkPath();
}

void TrackingDialog::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_S && e->modifiers() & Qt::ControlModifier) {
        OkPath();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TrackingDialog::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_rows && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_F4:
            editRow();
            return true;
        case Qt::Key_F3:
            deleteRow();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_ok)
                m_ok->setFocus();
            // Taking the key keeps Enter from going on to the dialog's default button.
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(o, e);
}

QTableWidget* TrackingDialog::makeRowsGrid(const QStringList& headers, const QString& editSection,
                                           const QString& deleteSection)
{
    auto* t = new QTableWidget(0, headers.size(), this);
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->installEventFilter(this);
    t->setToolTip(editSection + QStringLiteral("   ") + deleteSection);
    // The first two header sections edit and delete, as their captions say.
    connect(t->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
        if (s == 0)
            editRow();
        else if (s == 1)
            deleteRow();
    });
    m_rows = t;
    return t;
}

} // namespace tavrik::documents::ui
