#pragma once

// TFChangeGIKala: the new group and section of the marked goods. Ctrl+P (or the confirm
// button) asks and closes with OK and the section in SelectedGiCode; Ctrl+S does nothing.

#include "platform/db/Connection.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace tavrik::goods::ui {

class TFChangeGIKala : public QDialog
{
    Q_OBJECT
public:
    TFChangeGIKala(QWidget* owner, db::Connection& c);

    QString SelectedGiCode;
    QComboBox *CxGroup = nullptr, *CxItem = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    void ConfirmClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void openSections();
    db::Connection& m_conn;
};

} // namespace tavrik::goods::ui
