#pragma once

// Back-office rights granted to a cashier group: the login reads the group's rows and sets the
// named fields of the access-rights record, on top of what the group's capability text gives.

#include "app/Access.h"

#include <QString>
#include <QStringList>

namespace tavrik::app {

// Sets the field `name` of `access`: a set field takes the listed members (names such as
// "TI_Create" of its enumeration, comma-separated; an empty list grants every member), a
// Boolean field true (members must be empty), a form field the one named level ("FullAccess",
// "ReadOnly"; empty: FullAccess). Unknown names and members are refused with a message naming
// them, and nothing changes. "ExtraUserRights" (members ER_Export, ER_ChangeParty; empty: both)
// sets bits of `extra` (only checked when it is null).
bool GrantAccessRight(TAccess& access, const QString& name, const QString& members,
                      QString* error = nullptr, quint8* extra = nullptr);

// Every field name GrantAccessRight takes.
QStringList GrantableAccessRights();

} // namespace tavrik::app
