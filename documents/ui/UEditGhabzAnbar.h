#pragma once

// TFEditGhabzAnbar: the warehouse document editor. One stored receipt or issue of the kind the
// opener set (TFDM1.Selected_EditGhabzKala) is loaded by its number, viewed, navigated and
// printed; its note and, for an issue, "dispatched completely" change in place. Edit (Insert)
// makes a working copy on the server whose lines are added through the goods search and the
// line dialog, changed (F4) and deleted (F3); Save (Ctrl+S) hands the copy to the correction
// procedure, Cancel (Del) has the cancellation procedure delete the document. The steps are
// logged under tavrik.documents.warehouse.

#include "documents/WarehouseDoc.h"
#include "documents/ui/DocumentEditor.h"
#include "platform/db/Connection.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrik::app::ui {
class TFSelectTarafHesab;
}

namespace tavrik::documents::ui {

class TFSelectKalaToGhabz;

class TFEditGhabzAnbar : public DocumentEditor
{
    Q_OBJECT
public:
    TFEditGhabzAnbar(QWidget* owner, db::Connection& c, SlipKind kind);

    // The opener's step: the number written into the box and Enter.
    void EdGhabzNuKeyDown();

    void BtnEslahClick();
    void BtnEbtalClick();
    void SaveSlipCorrection(bool print);
    void PrintSlip();
    void ReturnClick();
    void ChooseParty();
    void NoteClick();
    void ErsalKamelClicked(bool on);
    // Line editing.
    void SearchGoods(const QString& prefill = {});
    void EnterGoodsCode();
    void ChangeCurrentLine();
    void DeleteCurrentLine();
    void ShowDetail(int which); // 0 models, 1 batches, 2 serials

    // Header.
    QLineEdit* EdGhabzNu = nullptr;
    QLabel *LbTarikh = nullptr, *Label16 = nullptr, *Label4 = nullptr, *Label27 = nullptr,
           *Label12 = nullptr, *Label17 = nullptr;
    QLineEdit *EdSender = nullptr, *EdReciver = nullptr, *EdNote = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QCheckBox* cxCheckBox1 = nullptr;
    QComboBox* cxLookupAnbar = nullptr;
    QLineEdit* EdSearchKala = nullptr;
    LineTableView* TvKala = nullptr;
    // The command bar's sections: 0 serials, 1 batches, 2 models, 3 change, 4 delete, 5 search.
    QPushButton* Section[6] = {};
    QPushButton *BtnEbtal = nullptr, *BtnEslah = nullptr, *BtnSave = nullptr, *BtnPrint = nullptr,
                *dxButton1 = nullptr, *dxButton6 = nullptr;

    SlipKind kind() const { return m_kind; }
    bool changed() const;
    bool editing() const override { return TmpGhabzID != 0; }
    qint64& TmpGhabzID = m_copyId;
    bool ChangedTmpGhabz = false;
    int FID = 0;

    // How the line dialog is shown (modally by default); tests replace it.
    std::function<int(TFSelectKalaToGhabz&)> runLineDialog;
    // How the goods search picks a goods in a warehouse: its code, empty for none (the goods
    // search window by default).
    std::function<QString(const QString& A_Code, const QString& prefill)> pickGoods;
    // How the party picker is shown (modally by default); tests replace it.
    std::function<bool(app::ui::TFSelectTarafHesab&)> runPartyPicker;
    // Opens the shortage list of a kind ("LK_OnCorrection" ...) for a working copy or a
    // document: ShowShortageList over this window by default, as the counter's windows do.
    std::function<void(const QString& kindName, qint64 tempId, const QString& function, int docNu)>
        showShortageList;

protected:
    void numberEntered() override { EdGhabzNuKeyDown(); }
    bool acceptNumber(int number) override;
    bool loadStored(int number) override;
    void notFound(int number) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void ClearSlipForm();
    void LoadStoredSlip(const SlipHeader& h);
    void showLines(const QList<SlipLine>& lines, qint64 keepRow = 0);
    void refreshCopy(qint64 keepRow = 0);
    void EnterSlipEditMode();
    void markChanged();
    bool CheckSlipEditable();
    bool ValidateSlipBeforeSave();
    void offerShortage(const SlipAnswer& a, bool deleting);
    void prepareLineDialog(const SlipGoods& g);
    void applyLineDialog(TFSelectKalaToGhabz& d, const SlipGoods& g, bool repeat);
    void setViewing(bool on);
    qint64 currentRowId() const;
    int currentRow() const;
    QString warehouse() const;

    SlipKind m_kind;
    SlipHeader m_loaded;
    bool m_hasLoaded = false;
    bool m_settingHeader = false;
    QString m_partyAcc;
    LineTable<SlipLine>* m_lines = nullptr;
};

// Which kind the next editor made by class name opens (TFDM1.Selected_EditGhabzKala).
SlipKind NextSlipEditorKind();

// The opening protocol: the view right of the kind, one editor at a time (an open editor is
// brought to the front with the message; one with unsaved changes is never freed, and one
// without them is freed first when `freeOpenEditor`), the kind set, the editor made in the
// main window, the number written into its box and looked up. Answers the editor, or nullptr.
TFEditGhabzAnbar* OpenSlipEditor(SlipKind kind, int number, bool freeOpenEditor);

} // namespace tavrik::documents::ui
