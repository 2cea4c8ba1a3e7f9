#pragma once

// The rights of a definitions list for the list window: the create, edit and delete items of
// one AccessToTaarif field of the user's rights, read each time a command runs.

#include "app/Access.h"
#include "platform/ui/widgets/ListWindow.h"

namespace tavrik::app::ui {

inline std::function<bool(tavrik::ui::ListAction)> TaarifRights(AccessToTaarif TAccess::*field)
{
    return [field](tavrik::ui::ListAction a) {
        const TypeItem item = a == tavrik::ui::ListAction::Create ? TI_Create
                              : a == tavrik::ui::ListAction::Edit ? TI_Edit
                                                                  : TI_Delete;
        return (UserAccess.*field).contains(item);
    };
}

} // namespace tavrik::app::ui
