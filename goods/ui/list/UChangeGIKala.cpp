/*
 * Asks for a goods group and then for a section inside it, and hands the section's code back
 * through SelectedGiCode. Choosing a group reads its sections and moves the user on to the second
 * box; ConfirmClick insists on a section, asks once more, and only then stores the code and ends
 * with mrOk. Callers must therefore read SelectedGiCode only after an mrOk result. Nothing is
 * written to the database here; the change itself is the caller's work.
 */
#include "goods/ui/list/UChangeGIKala.h"

#include "common/Dialogs.h"
#include "common/ui/WidgetFactory.h"
#include "goods/list/GoodsOperations.h"
#include "goods/master/GoodsGroups.h"
#include "goods/ui/warehouses/KeyPreview.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace tavrik::goods::ui {

namespace T = list::OpTexts;

TFChangeGIKala::TFChangeGIKala(QWidget* owner, db::Connection& c) : QDialog(owner), m_conn(c)
{
    setObjectName(QStringLiteral("FChangeGIKala"));
    setWindowTitle(T::GroupCaption);
    setLayoutDirection(Qt::RightToLeft);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(T::GroupHeading, this));
    auto* f = new QFormLayout();
    CxGroup = new QComboBox(this);
    CxGroup->setObjectName(QStringLiteral("CxGroup"));
    for (const master::GroupRow& g : master::ReadGroups(m_conn))
        CxGroup->addItem(g.name + QStringLiteral("  ") + g.code, g.code);
    // A combo box selects its first item by itself when it is filled, so that choice is taken back
    // here. The change handler is connected further down, so none of this reads sections.
    CxGroup->setCurrentIndex(-1);
    CxItem = new QComboBox(this);
    CxItem->setObjectName(QStringLiteral("CxItem"));
    CxItem->setEnabled(false);
    f->addRow(QStringLiteral("انتخاب &گروه کالا :"), CxGroup);
    f->addRow(QStringLiteral("انتخاب &بخش کالا :"), CxItem);
    v->addLayout(f);
    auto* b = new QHBoxLayout();
    BtnOk = tavrik::ui::MakeButton(this, "BtnOk", QStringLiteral("تاييد  Ctrl+S"));
    BtnCancel = tavrik::ui::MakeButton(this, "BtnCancel", QStringLiteral("انصراف  Esc"));
    b->addWidget(BtnOk);
    b->addWidget(BtnCancel);
    v->addLayout(b);
    connect(CxGroup, &QComboBox::currentIndexChanged, this, [this] {
        openSections();
        if (CxGroup->currentIndex() >= 0) {
            CxItem->setFocus();
            CxItem->showPopup();
        }
    });
    connect(BtnOk, &QPushButton::clicked, this, &TFChangeGIKala::ConfirmClick);
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    PreviewKeys(this);
}

// Refills the section box for the chosen group. Leaving no section chosen matters: ConfirmClick
// recognises a missing choice by the negative index, so a preselected first section could be
// confirmed unseen.
void TFChangeGIKala::openSections()
{
    CxItem->clear();
    const QString group = CxGroup->currentIndex() >= 0 ? CxGroup->currentData().toString() : "";
    if (!group.isEmpty())
        for (const master::GroupRow& s : master::ReadSections(m_conn, group))
            CxItem->addItem(s.name + QStringLiteral("  ") + s.code, s.code);
    CxItem->setCurrentIndex(-1);
    CxItem->setEnabled(!group.isEmpty());
}

void TFChangeGIKala::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    CxGroup->setFocus();
}

void TFChangeGIKala::ConfirmClick()
{
    // Confirming is possible before any group was chosen, when the section box is still empty and
    // disabled; the index is negative then too.
    if (CxItem->currentIndex() < 0) {
        ShowInfoMessage(T::NoSection);
        CxItem->setFocus();
        return;
    }
    if (ShowQuestionMessage(T::SureGroup, mtConfirmation) != mrYes)
        return;
    SelectedGiCode = CxItem->currentData().toString();
    done(mrOk);
}

bool TFChangeGIKala::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (IsKey(k, Qt::Key_P, Qt::ControlModifier)) {
            ConfirmClick();
            return true;
        }
        if (IsKey(k, Qt::Key_S, Qt::ControlModifier))
            return true;
        if (IsKey(k, Qt::Key_Escape)) {
            done(mrCancel);
            return true;
        }
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter walks from group to section to the confirm button, and skips the section box while
        // it is disabled.
        if (enter && o == CxGroup) {
            if (CxItem->isEnabled())
                CxItem->setFocus();
            else
                BtnOk->setFocus();
            return true;
        }
        if (enter && o == CxItem) {
            BtnOk->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace tavrik::goods::ui
