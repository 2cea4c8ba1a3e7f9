#pragma once

// TFSelectKalaS: the values of one service invoice line (quantity, unit price, discount, a
// short note with completion from the kind's predefined notes, and a long description). The
// caller fills the service's identity and prices, shows it modally and writes the line itself
// when it closes with OK.

#include "common/Money.h"
#include "documents/ServiceInvoice.h"
#include "platform/db/Connection.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::documents::ui {

class TFSelectKalaS : public QDialog
{
    Q_OBJECT
public:
    TFSelectKalaS(QWidget* owner, db::Connection& c, SelectedFSKind kind);

    qint64 TmpFactorSId = 0;
    double RecordSId = 0;

    QLineEdit* Ks_Code = nullptr;
    QLineEdit* Ks_Name = nullptr;
    QLineEdit* Ks_Unit = nullptr;
    tavrik::ui::NumberEdit* Ks_PrKh = nullptr;
    tavrik::ui::NumberEdit* Ks_PrFo = nullptr;
    tavrik::ui::NumberEdit* Ks_Qty = nullptr;
    tavrik::ui::NumberEdit* Ks_Price = nullptr;
    tavrik::ui::NumberEdit* Ks_Takhfif = nullptr;
    QLineEdit* T_MABLAGH_KOL = nullptr;
    QLineEdit* Ks_Note = nullptr;
    QPushButton* BtnNotes = nullptr;
    QPlainTextEdit* Ks_Desc = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

    // The values to start from and, after OK, the values typed.
    void SetValues(Quantity qty, Currency price, Currency discount, const QString& note,
                   const QString& desc);
    Quantity qty() const;
    Currency price() const;
    Currency discount() const;
    QString note() const;
    QString desc() const;

    // OK: the checks of the line; the dialog closes with OK when they pass.
    void ValidateServiceLine();
    // Insert in the note box: a number becomes the predefined note of that number.
    void NoteInsert();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void updateAmount();
    void noteChanged(const QString& text);
    void openNotesPicker();

    db::Connection& m_c;
    SelectedFSKind m_kind;
    bool edFromCode = false;
};

} // namespace tavrik::documents::ui
