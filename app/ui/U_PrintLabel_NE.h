#pragma once

// TF_PrintLabel_NE: the editor of one label-sheet model (page and label sizes in millimetres,
// gaps, offsets, labels per row, fonts). It closes with OK only after CheckLabelModel passed;
// EditLabelModel stores the change.

#include "app/ShareForm.h"

#include <QDialog>
#include <QFont>
#include <QHash>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::app {

class TF_PrintLabel_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TF_PrintLabel_NE(QWidget* AOwner);

    void setModel(const TLabelModel& m);
    // The boxes as a model (Row_Id as set).
    TLabelModel model() const;

    // The system font dialog; replaceable (tests).
    static std::function<std::optional<QFont>(QWidget* owner, const QFont& initial)> FontPicker;

    QLineEdit* name = nullptr;
    tavrik::ui::NumberEdit *W_Page = nullptr, *H_Page = nullptr, *Num_Row = nullptr,
                           *Dis_Row = nullptr, *Dis_Col = nullptr, *H_Label = nullptr,
                           *W_Label = nullptr, *T_Label = nullptr, *L_Label = nullptr;
    QLineEdit *KFont = nullptr, *KSize = nullptr, *FBlabel = nullptr, *SBLabel = nullptr,
              *FPlabel = nullptr, *SPLabel = nullptr;
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Back = nullptr;

public Q_SLOTS:
    void ConfirmClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void pickFont(QLineEdit* nameBox, QLineEdit* sizeBox, bool sizeOnly, QWidget* next);
    void closeWith(int result);
    QWidget* boxOf(LabelField f) const;

    qint64 m_rowId = 0;
    QHash<QWidget*, std::function<void()>> m_enter;
};

// Opens the editor on the model; on OK refuses a name another model has, else stores every
// column and says so. Answers true when the model was stored.
bool EditLabelModel(QWidget* owner, db::Connection& c, qint64 rowId);

} // namespace tavrik::app
