#pragma once

// TFScale_NE: the name, network address, port and place of a Radin scale. Enter moves name ->
// address -> port -> place -> accept; Ctrl+S accepts after the checks (CheckScaleInput), Esc
// cancels.

#include "devices/scales/ScaleRecords.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavrik::ui {
class NumberEdit;
}

namespace tavrik::devices::ui {

class TFScale_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TFScale_NE(QWidget* AOwner);

    QLineEdit* Cx_Name = nullptr;
    QLineEdit* Cx_IP = nullptr; // mask 000.000.000.000, literals kept
    tavrik::ui::NumberEdit* Cx_port = nullptr;
    QLineEdit* Cx_Location = nullptr;
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    void setRecord(const ScaleRecord& r);
    // The dialog's values; Scale_IP as the mask gives it, each group three digits.
    ScaleRecord record() const;
    // The mask's text with each group zero-padded to three digits.
    static QString maskedAddress(const QString& text);

public Q_SLOTS:
    void OkClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tavrik::devices::ui
