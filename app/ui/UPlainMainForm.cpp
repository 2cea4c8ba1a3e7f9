/*
 * Fills a bare frame with the company data FDM0 holds at construction, while the factory beside it
 * hands out a TMainForm instead of that frame.
 */
#include "app/ui/UPlainMainForm.h"

#include "app/AppGlobals.h"
#include "app/UDM0.h"
#include "app/ui/UMainForm.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tavrik::app::ui {

// FDM0 may still be null here; the labels and status bar are then empty. The texts are read once,
// so later changes in FDM0 don't show.
TPlainMainForm::TPlainMainForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(ApplicationTitle);
    auto* central = new QWidget(this);
    auto* box = new QVBoxLayout(central);
    LCompany = new QLabel(FDM0 ? FDM0->Co_Name : QString(), central);
    LCompany->setObjectName(QStringLiteral("LCompany"));
    LYear = new QLabel(FDM0 ? QStringLiteral("سال مالی ") + FDM0->Co_A_Year : QString(), central);
    LYear->setObjectName(QStringLiteral("LYear"));
    QFont big = LCompany->font();
    big.setPointSize(big.pointSize() + 6);
    LCompany->setFont(big);
    for (QLabel* l : {LCompany, LYear}) {
        l->setAlignment(Qt::AlignCenter);
        box->addWidget(l);
    }
    setCentralWidget(central);
    statusBar()->showMessage(FDM0 ? FDM0->Co_Tel : QString());
    // A stored width or height of zero or less falls back to 1024 or 700, each on its own.
    resize(FormClassWidth > 0 ? FormClassWidth : 1024, FormClassHeight > 0 ? FormClassHeight : 700);
}

QWidget* CreateMainForm()
{
    // The counter's main window (app/ui/UMainForm.h) in place of the plain one.
    auto* w = new TMainForm();
    // Closing only hides the window. It has no parent, so whoever receives the pointer owns it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    return w;
}

} // namespace tavrik::app::ui
