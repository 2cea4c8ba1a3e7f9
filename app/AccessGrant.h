#pragma once

// Back-office rights granted to a cashier group: the login reads the group's rows and sets the
// named fields of the access-rights record, on top of what the group's capability text gives.

#include "app/Access.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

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

// One right as an administrator chooses it: its name, the members it takes (none for a switch)
// and, in Persian, what it opens in this program.
struct AccessRightEntry
{
    QString name;
    QStringList members;
    QString opens;
};

// Every right GrantAccessRight takes, in the record's order.
QList<AccessRightEntry> AccessRightCatalogue();

// The named sets of rights, each a list of (right, members) to grant; "back-office-manager"
// holds every right a back-office window or command of this program reads, all its members.
QStringList AccessRightSetNames();
std::optional<QList<std::pair<QString, QString>>> AccessRightSet(const QString& name);

} // namespace tavrik::app
