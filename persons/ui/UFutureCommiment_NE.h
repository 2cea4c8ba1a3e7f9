#pragma once

// TFFutureCommiment_NE: the editor of one commitment of a person (registration and run dates,
// the side, the kind, the amount and the description). Its checks are CheckCommitmentInput's;
// the statement window saves what it gives.

#include "persons/Commitments.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tavrik::ui {
class MaskedDateEdit;
class NumberEdit;
} // namespace tavrik::ui

namespace tavrik::persons::ui {

class TFFutureCommiment_NE : public QDialog
{
    Q_OBJECT
public:
    TFFutureCommiment_NE(QWidget* owner, db::Connection& year);

    tavrik::ui::MaskedDateEdit* CX_Date = nullptr;
    QLineEdit* BE_GCode = nullptr;
    QLineEdit* Cx_GName = nullptr;
    QRadioButton *Rz_TU = nullptr, *RZ_TO = nullptr;
    tavrik::ui::MaskedDateEdit* Cx_RunDate = nullptr;
    QComboBox* L_Kind = nullptr;
    tavrik::ui::NumberEdit* Cx_Price = nullptr;
    QPlainTextEdit* Cx_Desc = nullptr;
    QPushButton *dxButton2 = nullptr, *dxButton1 = nullptr;

    // Fills the boxes; an edited commitment keeps its registration date, a new one gets today.
    void Fill(const CommitmentFields& f, bool edit);
    CommitmentFields fields() const;
    // The checks of the confirm button: false with the message and the focus on the box.
    bool CheckCommitmentInput();
    void dxButton2Click();
    // The keypad plus in the code box: a person of any kind through the account-party picker.
    void BE_GCodePropertiesButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    db::Connection& m_year;
};

} // namespace tavrik::persons::ui
