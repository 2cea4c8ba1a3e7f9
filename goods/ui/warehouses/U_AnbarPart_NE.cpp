/*
 * Asks for the name of a section or a shelf on one of two stacked pages and checks the input, but
 * writes nothing to the database. The caller picks the page with ShowSectionPage or ShowPartPage
 * before running the dialog, and after OK reads TypedName and, for a new shelf, ChosenSection. The
 * save buttons, Ctrl+S and Enter in a filled name all go through SaveClick, so the checks are the
 * same on every way to OK.
 */
#include "goods/ui/warehouses/U_AnbarPart_NE.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/ui/warehouses/KeyPreview.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavrik::goods::ui {

using tavrik::ui::MakeButton;
using tavrik::ui::MakeTextBox;

// The warehouse is a constructor argument because the section box is filled here, before
// ShowPartPage looks up the proposed section in it.
TF_AnbarPart_NE::TF_AnbarPart_NE(QWidget* owner, db::Connection& c, const QString& warehouse,
                                 const QString& warehouseName)
    : QDialog(owner), m_conn(c), m_warehouse(warehouse)
{
    setObjectName(QStringLiteral("F_AnbarPart_NE"));
    setWindowTitle(PartTexts::Caption);
    setLayoutDirection(Qt::RightToLeft);
    setModal(true);

    EdAnbarName = new QLineEdit(warehouseName, this);
    EdAnbarName->setObjectName(QStringLiteral("EdAnbarName"));
    EdAnbarName->setReadOnly(true);
    EdAnbarName->setFocusPolicy(Qt::NoFocus);

    PageControl1 = new QStackedWidget(this);
    TB_Section = new QWidget(PageControl1);
    TB_Section->setObjectName(QStringLiteral("TB_Section"));
    EdSection = MakeTextBox(TB_Section, "EdSection", 100);
    BtnSaveSection =
        MakeButton(TB_Section, "BtnSaveSection", QStringLiteral("ثبت"), QStringLiteral("Ctrl+S"));
    BtnCancelSection =
        MakeButton(TB_Section, "BtnCancelSection", QStringLiteral("انصراف"), QStringLiteral("Esc"));
    {
        auto* f = new QFormLayout;
        f->addRow(QStringLiteral("بخش انبـــار :"), EdSection);
        auto* b = new QHBoxLayout;
        b->addStretch(1);
        b->addWidget(BtnSaveSection);
        b->addWidget(BtnCancelSection);
        auto* v = new QVBoxLayout(TB_Section);
        v->addLayout(f);
        v->addLayout(b);
    }
    TB_Part = new QWidget(PageControl1);
    TB_Part->setObjectName(QStringLiteral("TB_Part"));
    CbSection = new QComboBox(TB_Part);
    CbSection->setObjectName(QStringLiteral("CbSection"));
    EdPart = MakeTextBox(TB_Part, "EdPart", 100);
    BtnSavePart =
        MakeButton(TB_Part, "BtnSavePart", QStringLiteral("ثبت "), QStringLiteral("Ctrl+S"));
    BtnCancelPart =
        MakeButton(TB_Part, "BtnCancelPart", QStringLiteral("انصراف "), QStringLiteral("Esc"));
    {
        auto* f = new QFormLayout;
        f->addRow(QStringLiteral("انتخاب بخش:"), CbSection);
        f->addRow(QStringLiteral("قفسه انبــــار :"), EdPart);
        auto* b = new QHBoxLayout;
        b->addStretch(1);
        b->addWidget(BtnSavePart);
        b->addWidget(BtnCancelPart);
        auto* v = new QVBoxLayout(TB_Part);
        v->addLayout(f);
        v->addLayout(b);
    }
    PageControl1->addWidget(TB_Section);
    PageControl1->addWidget(TB_Part);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("نام انبار :"), EdAnbarName);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(PageControl1);
    resize(420, 170);

    // The sections a shelf can belong to.
    CbSection->addItem(QString(), QVariant());
    // Only parts without AP_Under are offered, so a shelf cannot be placed under another shelf.
    // The blank entry added first stays at index 0 and carries no id, which is how "no section
    // chosen" is represented.
    for (const PartNode& n : ReadWarehouseParts(m_conn, m_warehouse))
        if (!n.AP_Under)
            CbSection->addItem(n.AP_Name, n.AP_ID);

    for (QPushButton* b : {BtnSaveSection, BtnSavePart})
        connect(b, &QPushButton::clicked, this, &TF_AnbarPart_NE::SaveClick);
    // The cancel buttons end the dialog directly and so skip the question that reject asks about a
    // typed name.
    for (QPushButton* b : {BtnCancelSection, BtnCancelPart})
        connect(b, &QPushButton::clicked, this, [this] { done(mrCancel); });
    PreviewKeys(this);
}

void TF_AnbarPart_NE::ShowSectionPage(const QString& name)
{
    PageControl1->setCurrentWidget(TB_Section);
    EdSection->setText(name);
}

void TF_AnbarPart_NE::ShowPartPage(std::optional<qint64> section, const QString& name,
                                   bool sectionEnabled)
{
    PageControl1->setCurrentWidget(TB_Part);
    // findData gives -1 for an id that is not in the box, and the maximum with 0 turns that into
    // the blank entry. A section found at index 2 stays 2; an unknown or absent one becomes 0.
    const int i = section ? CbSection->findData(*section) : -1;
    CbSection->setCurrentIndex(std::max(i, 0));
    CbSection->setEnabled(sectionEnabled);
    EdPart->setText(name);
}

bool TF_AnbarPart_NE::OnPartPage() const
{
    return PageControl1->currentWidget() == TB_Part;
}

// The text is returned untrimmed, spaces at the ends included; trimming is used only to test for
// an empty name.
QString TF_AnbarPart_NE::TypedName() const
{
    return OnPartPage() ? EdPart->text() : EdSection->text();
}

// Empty for the blank entry, whose data is an invalid QVariant, and also when the box has no
// current entry.
std::optional<qint64> TF_AnbarPart_NE::ChosenSection() const
{
    const QVariant v = CbSection->currentData();
    if (!v.isValid())
        return std::nullopt;
    return v.toLongLong();
}

// The focus is set at show time because page, section and name are filled in after construction.
void TF_AnbarPart_NE::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A shelf whose section is already given starts at its own name; the section box only
    // while no section is chosen.
    if (!OnPartPage())
        EdSection->setFocus();
    else if (CbSection->isEnabled() && !ChosenSection())
        CbSection->setFocus();
    else
        EdPart->setFocus();
}

// Checks the active page only. The first check that fails shows its message, moves the focus to
// the field concerned and leaves the dialog open; on the shelf page the section comes before the
// name.
void TF_AnbarPart_NE::SaveClick()
{
    if (!OnPartPage()) {
        if (EdSection->text().trimmed().isEmpty()) {
            ShowInfoMessage(PartTexts::EnterSection);
            EdSection->setFocus();
            return;
        }
        done(mrOk);
        return;
    }
    if (!ChosenSection()) {
        ShowInfoMessage(PartTexts::ChooseSection);
        CbSection->setFocus();
        return;
    }
    if (EdPart->text().trimmed().isEmpty()) {
        ShowInfoMessage(PartTexts::EnterShelf);
        EdPart->setFocus();
        return;
    }
    done(mrOk);
}

// Also reached when the window is closed, since QDialog turns that into a reject. A name filled in
// by the caller counts as typed, so a rename asks even if nothing was changed. Any answer but yes
// keeps the dialog open.
void TF_AnbarPart_NE::reject()
{
    if (!TypedName().trimmed().isEmpty() &&
        ShowQuestionMessage(PartTexts::Unsaved, mtConfirmation) != mrYes)
        return;
    done(mrAbort);
}

void TF_AnbarPart_NE::keyPressEvent(QKeyEvent* e)
{
    if (IsKey(e, Qt::Key_S, Qt::ControlModifier))
        SaveClick();
    else
        QDialog::keyPressEvent(e);
}

// Handles keys before the watched field gets them; keyPressEvent covers Ctrl+S when it reaches the
// dialog itself.
bool TF_AnbarPart_NE::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress &&
        IsKey(static_cast<QKeyEvent*>(e), Qt::Key_S, Qt::ControlModifier)) {
        SaveClick();
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on to the name only once a section is chosen. It is consumed in both
            // cases, or QDialog could take it as a click on its default button.
            if (o == CbSection) {
                if (ChosenSection())
                    EdPart->setFocus();
                return true;
            }
            // Enter in a filled name saves; in an empty one the focus stays.
            if (o == EdSection || o == EdPart) {
                // The cast holds because o has just been compared with the two line edits.
                if (!static_cast<QLineEdit*>(o)->text().trimmed().isEmpty())
                    SaveClick();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
