#pragma once

// TFGroupItem_NE: the name (and picture) of a new group or section, or the new name of one.
// It stores nothing: on OK the opener reads the trimmed name, the chosen group and the picture.
// A group's code may be proposed with Ctrl and a click on the name's caption (or Ctrl+P).

#include "goods/master/GoodsPicture.h"
#include "platform/db/Connection.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrik::goods::ui {

enum TFormType
{
    ft_NewGroup,
    ft_NewItem
};

class TFGroupItem_NE : public QDialog
{
    Q_OBJECT
public:
    explicit TFGroupItem_NE(QWidget* AOwner, db::Connection& connection);

    TFormType FormType = ft_NewGroup;
    QString NewGCode; // the proposed group code; empty for none
    // A rename: the row keeps its code, so neither the proposal nor the code check applies.
    bool Renaming = false;

    QLabel* Lbl_Group = nullptr;
    QComboBox* LookupGroup = nullptr;
    QLineEdit* cxGIName = nullptr;
    QLabel* Lbl_Name = nullptr;
    QLabel* Lbl_Note = nullptr;
    QLabel* Lbl_Title = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Btn_SelectPic = nullptr;
    QPushButton* Btn_DelPic = nullptr;
    QPushButton* Btn_Ok = nullptr;
    QPushButton* Btn_Cancel = nullptr;

    // The chosen group's code; empty when none.
    QString groupCode() const;
    void setGroupCode(const QString& code);
    QString name() const;
    const master::GoodsPicture& picture() const { return m_picture; }
    void setPicture(const master::GoodsPicture& p);

public Q_SLOTS:
    void Btn_OkClick();
    void SelectPictureClick();
    void DeletePictureClick();
    // The code proposal (Ctrl with a click on the name's caption).
    void ProposeCode();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void showPicture();

    db::Connection& m_conn;
    master::GoodsPicture m_picture;
};

} // namespace tavrik::goods::ui
