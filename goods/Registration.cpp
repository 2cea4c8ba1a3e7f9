// The entries this library owns, listed by name (see database/Registration.cpp). The goods'
// tables, the goods list's procedures (the demo steps post opening stock through them), the
// warehouses' procedures (the personnel save calls them) and the sale rules' price procedures
// (app/ calls them) are database/'s.
#include "goods/Registration.h"

#include "platform/db/StoredProc.h"

// The single list behind both the declarations and the calls below, so a procedure added here gets
// both. Each line but the last must end in a backslash, or the list is cut short. A listed name
// whose function is not defined anywhere fails at link time, not when the procedure is first used.
#define TAVRIK_GOODS_PROCEDURES(X)                                                                 \
    X(Last_Kala_Code)                                                                              \
    X(FnFindKala)                                                                                  \
    X(New_Kala)                                                                                    \
    X(Edit_Kala)                                                                                   \
    X(New_Kala_Group)                                                                              \
    X(New_Kala_Item)                                                                               \
    X(Edit_Kala_Group)                                                                             \
    X(Del_GI_Kala)                                                                                 \
    X(Create_Kala_Model)                                                                           \
    X(RemoveAssignModel)                                                                           \
    X(Create_Model_Color)                                                                          \
    X(RemoveAssignColorFromModel)                                                                  \
    X(New_Model)                                                                                   \
    X(New_Color)                                                                                   \
    X(UpdateKPriceByGroup)                                                                         \
    X(AssignKalaSector)                                                                            \
    X(RemoveAssignSector)                                                                          \
    X(New_Unit)                                                                                    \
    X(Del_Unit)                                                                                    \
    X(Sabte_TabdilKala)                                                                            \
    X(New_KProp1)                                                                                  \
    X(New_KProp2)                                                                                  \
    X(New_KProp3)                                                                                  \
    X(New_KProp4)                                                                                  \
    X(New_KProp5)                                                                                  \
    X(New_RetailDiscount)                                                                          \
    X(Del_RetailDiscount)

// The semicolon belongs to the macro because the list puts no separator between its entries.
#define TAVRIK_DECLARE_GOODS_PROCEDURE(name) void TAVRIK_PROCEDURE_FN(name)();
extern "C" {
// C linkage and global scope must match the definitions; declared inside the namespace with C++
// linkage, these would name other functions and the calls would not link.
TAVRIK_GOODS_PROCEDURES(TAVRIK_DECLARE_GOODS_PROCEDURE)
}

namespace tavrik::goods {

// May be called repeatedly: the first call runs the whole list, later ones do nothing.
void registerGoods()
{
    // The initialiser of a local static runs once even when several threads arrive together; the
    // others wait until it is done. If an entry throws, the static stays uninitialised and the
    // next call starts again from the top of the list.
    static const bool registered = [] {
#define TAVRIK_CALL_GOODS_PROCEDURE(name) TAVRIK_PROCEDURE_FN(name)();
        // Expands to one call per name, in list order. Calling the functions directly also makes
        // the linker bring in their definitions.
        TAVRIK_GOODS_PROCEDURES(TAVRIK_CALL_GOODS_PROCEDURE)
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::goods
