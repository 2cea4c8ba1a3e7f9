#pragma once

// The stock-shortage list: a small modal tool window, centred on its owner, that shows one
// read-only list of a kind (TLess_Type) for the document its caller names. It changes nothing
// and always closes with OK (Esc or its button).

#include "common/Money.h"
#include "documents/ShortageList.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <QHash>

class QPushButton;
class QStackedWidget;

namespace tavrik::ui {
class GridView;
class PagedTableModel;
} // namespace tavrik::ui

namespace tavrik::documents::ui {

class TFLessMojodi : public QDialog
{
    Q_OBJECT
public:
    TFLessMojodi(QWidget* owner, db::Connection& year);
    ~TFLessMojodi() override;

    // Set by the caller before the window is shown.
    TLess_Type Less_Type = LK_OnForosh;
    qint64 TempId = 0;
    QString K_Code;
    QString T_Code;
    Currency QtyOfKala;
    qint64 Tmp_CSC_ID = 0;
    qint64 Tmp_VajhID = 0;
    // Kinds 5 to 14: the shortage function of the deleted or corrected document
    // (LessK_OD_ResidAnbar, LessK_OC_R ...) and the document's number; TempId is the corrected
    // copy's id.
    QString LessFunction;
    int DocNu = 0;

    QStackedWidget* PageControl1 = nullptr;
    QPushButton* dxButton1 = nullptr;

    // The grid of a kind's page (created with the window for the kinds it builds), else null.
    tavrik::ui::GridView* gridOf(TLess_Type kind) const { return m_grids.value(kind); }
    // The rows the shown list holds.
    int rowCount() const;

    void FormShow();
    void FormKeyDown(QKeyEvent* e);
    void dxButton1Click();

    // Esc and the window's close button close with OK as well.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void centreOnOwner();

    db::Connection& m_year;
    QHash<int, tavrik::ui::GridView*> m_grids;
    QHash<int, QWidget*> m_pages;
    QWidget* m_emptyPage = nullptr;
    tavrik::ui::PagedTableModel* m_model = nullptr;
    bool m_shown = false;
};

// The callers' path after a refusal for short stock: opens the list of the kind named
// ("LK_OnForosh"...) for temporary invoice `tempId` modally over `owner` and frees it. A name
// that is no kind is logged and opens nothing.
void ShowShortageList(QWidget* owner, db::Connection& year, const QString& kindName, qint64 tempId);

// The same for the shortages a delete or a correction of warehouse document `docNu` would
// cause (kinds LK_OnDel to LS_OnCorrection): `function` names the list (LessK_OD_ResidAnbar,
// LessM_OC_R, LessS_OC_H ...), `tempId` is the corrected copy (0 for a delete). A kind and
// function that do not match, or a name that is neither, open nothing.
void ShowShortageList(QWidget* owner, db::Connection& year, const QString& kindName, qint64 tempId,
                      const QString& function, int docNu);

} // namespace tavrik::documents::ui
