// The persons' and personnel's editors and saves as the account-party picker runs them from
// its F2, F3 and F4: the same paths as the persons list's and the personnel editor's own.
#include "persons/ui/PickerRecords.h"

#include "accounting/ui/USelectTarafHesab.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "common/Dialogs.h"
#include "persons/GuyList.h"
#include "persons/GuyRecord.h"
#include "persons/Personnel.h"
#include "persons/ui/UGuys.h"
#include "persons/ui/UPersonnel_NE.h"

namespace tavrik::persons::ui {

namespace {

// It holds no state: each override passes the picker's connection, and the owner where a window
// needs a parent, on to the persons module's functions, so the picker depends on the PartyRecords
// interface alone.
class PickerRecords final : public app::ui::PartyRecords
{
public:
    QString createGuy(QWidget* owner, db::Connection& c) override
    {
        // The visibility is worked out anew on each call, because this object lives as long as the
        // process and must not keep the answer for an earlier active user.
        return NewGuyThroughEditor(owner, c, GuyVisibility(c, app::ActiveUserCode));
    }
    bool editGuy(QWidget* owner, db::Connection& c, const QString& code) override
    {
        return EditGuyThroughEditor(owner, c, code, GuyVisibility(c, app::ActiveUserCode));
    }
    bool deleteGuy(QWidget*, db::Connection& c, const QString& code) override
    {
        return DeleteGuyAsked(c, code);
    }
    QString createPersonnel(QWidget* owner, db::Connection& c) override
    {
        return TFPersonnel_NE::CreateNew(owner, c);
    }
    bool editPersonnel(QWidget* owner, db::Connection& c, const QString& code) override
    {
        // The right is tested before the editor is built, so a refused user gets only the message
        // and the picker gets false.
        if (!app::UserAccess.F_Personnel.contains(app::P_Edit)) {
            ShowNoRightMessage();
            return false;
        }
        return TFPersonnel_NE::Correct(owner, c, code);
    }
    bool deletePersonnel(QWidget*, db::Connection& c, const QString& code) override
    {
        if (!app::UserAccess.F_Personnel.contains(app::P_Delete)) {
            ShowNoRightMessage();
            return false;
        }
        // An empty code short-circuits before the question is asked, and any answer other than yes
        // ends here too, ahead of the delete.
        if (code.isEmpty() || ShowQuestionMessage(QStringLiteral("مطمئن به حذف اين پرسنل هستيد؟"),
                                                  mtConfirmation) != mrYes)
            return false;
        return DeletePersonnel(c, code, QStringLiteral("FSelectTarafHesab"));
    }
};

} // namespace

void InstallPickerRecords()
{
    // Static because install takes a bare address that must stay valid after this function
    // returns; a repeated call passes the same object.
    static PickerRecords records;
    app::ui::PartyRecords::install(&records);
}

} // namespace tavrik::persons::ui
