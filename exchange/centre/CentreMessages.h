/*
 * Expands one table, CentreTable.def, again and again, each time with the TAVRIK_CENTRE_ macros
 * defined differently, to produce the structs, their member visitors, the operation list and the
 * operation loop. The passes depend on their order: rows come before the responses that hold lists
 * of them, responses before the requests that name them, and requests before kOperations, which
 * reads their kCredentials. A member added to the table therefore reaches both its struct and its
 * visitor without further edits here. The table mixes rows and operations, so every pass must
 * define all eight macros, leaving empty those it does not use.
 */
#pragma once

// The centre's messages and rows as C++ types, made from CentreTable.def: a struct per row
// type (in `rows`, as a row and a request may share a name), per request (named like its
// operation, `Response` its answer's type) and per response; visitMembers() walks a record's
// members in wire order for the writer and the reader; kOperations lists the port type's
// operations in order.

#include "exchange/centre/CentreTypes.h"

#include <array>

namespace tavrik::exchange::centre {

namespace rows {
// Opens a struct that stays open over the field lines that follow in the table and is closed by
// the matching ROW_END.
#define TAVRIK_CENTRE_ROW(name)                                                                    \
    struct name                                                                                    \
    {                                                                                              \
        static constexpr const char* kTypeName = #name;
// A table line with (X, String, Nil, 40) would become Member<wire::String> X; here. The nil and
// width arguments are dropped in this pass and used later by visitMembers().
#define TAVRIK_CENTRE_FIELD(member, type, nil, width) Member<wire::type> member;
#define TAVRIK_CENTRE_ROW_END(name)                                                                \
    }                                                                                              \
    ;
// Operations expand to nothing inside namespace rows; they get their structs in the two passes
// below, outside it.
#define TAVRIK_CENTRE_OP(no, name, creds)
#define TAVRIK_CENTRE_IN(member, type, nil, width)
#define TAVRIK_CENTRE_OUT(member, type, nil, width)
#define TAVRIK_CENTRE_OUT_LIST(member, row)
#define TAVRIK_CENTRE_OP_END(name)
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_ROW
#undef TAVRIK_CENTRE_FIELD
#undef TAVRIK_CENTRE_ROW_END
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END
} // namespace rows

// Responses first: each request names its response type.
#define TAVRIK_CENTRE_ROW(name)
#define TAVRIK_CENTRE_FIELD(member, type, nil, width)
#define TAVRIK_CENTRE_ROW_END(name)
// The row macros defined empty just above stay in force for the request pass as well; only the
// operation macros are undefined and redefined between the two. The type name is built by joining
// adjacent literals, so an operation X gives the struct XResponse and the text "XResponse".
#define TAVRIK_CENTRE_OP(no, name, creds)                                                          \
    struct name##Response                                                                          \
    {                                                                                              \
        static constexpr const char* kTypeName = #name "Response";
#define TAVRIK_CENTRE_IN(member, type, nil, width)
#define TAVRIK_CENTRE_OUT(member, type, nil, width) Member<wire::type> member;
// The rows:: qualifier picks the row struct even where an operation has the same name.
#define TAVRIK_CENTRE_OUT_LIST(member, row) Member<QList<rows::row>> member;
#define TAVRIK_CENTRE_OP_END(name)                                                                 \
    }                                                                                              \
    ;
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END

// Expanded inside the request struct's opening, so these three members stand ahead of the
// operation's own ones.
#define TAVRIK_CENTRE_CREDS_Credentials                                                            \
    static constexpr bool kCredentials = true;                                                     \
    Member<wire::Short> BRCode;                                                                    \
    Member<wire::String> BrUser;                                                                   \
    Member<wire::String> BrPass;
#define TAVRIK_CENTRE_CREDS_NoCredentials static constexpr bool kCredentials = false;
// The table's third argument is pasted onto TAVRIK_CENTRE_CREDS_ to choose one of the two macros
// above: Credentials brings in the login members, NoCredentials just the false flag. Any other
// word in the table leaves an unknown identifier and stops the build.
#define TAVRIK_CENTRE_OP(no, name, creds)                                                          \
    struct name                                                                                    \
    {                                                                                              \
        static constexpr int kNumber = no;                                                         \
        static constexpr const char* kTypeName = #name;                                            \
        using Response = name##Response;                                                           \
        TAVRIK_CENTRE_CREDS_##creds
// Only the IN lines become members of a request; the OUT lines of the same operation were used up
// by its response struct.
#define TAVRIK_CENTRE_IN(member, type, nil, width) Member<wire::type> member;
#define TAVRIK_CENTRE_OUT(member, type, nil, width)
#define TAVRIK_CENTRE_OUT_LIST(member, row)
#define TAVRIK_CENTRE_OP_END(name)                                                                 \
    }                                                                                              \
    ;
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END
#undef TAVRIK_CENTRE_CREDS_Credentials
#undef TAVRIK_CENTRE_CREDS_NoCredentials
#undef TAVRIK_CENTRE_ROW
#undef TAVRIK_CENTRE_FIELD
#undef TAVRIK_CENTRE_ROW_END

// What a visitor is told of each member besides its name and value.
struct MemberInfo
{
    // Taken from the table's nil argument, which must spell an enumerator of Nillable, such as Nil
    // or NotNil.
    Nillable nil;
    int width; // the longest text kept (texts only; 0 for other types)
};

// visitMembers(record, visitor): visitor(name, member, info) for each member in wire order; a
// list member is visited as Member<QList<Row>> (its items' element name is Row::kTypeName).
#define TAVRIK_CENTRE_ROW(name)                                                                    \
    template <class V> void visitMembers([[maybe_unused]] rows::name& r, [[maybe_unused]] V& v)    \
    {
// The name handed to the visitor is the C++ member name turned into text, so renaming a member in
// the table also changes the name on the wire. The record is taken by non-const reference because
// the reader fills members through the same function; a const record cannot be passed.
#define TAVRIK_CENTRE_FIELD(member, type, nil, width)                                              \
    v(#member, r.member, MemberInfo{Nillable::nil, width});
#define TAVRIK_CENTRE_ROW_END(name) }
#define TAVRIK_CENTRE_OP(no, name, creds)
#define TAVRIK_CENTRE_IN(member, type, nil, width)
#define TAVRIK_CENTRE_OUT(member, type, nil, width)
#define TAVRIK_CENTRE_OUT_LIST(member, row)
#define TAVRIK_CENTRE_OP_END(name)
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_ROW
#undef TAVRIK_CENTRE_FIELD
#undef TAVRIK_CENTRE_ROW_END
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END

#define TAVRIK_CENTRE_ROW(name)
#define TAVRIK_CENTRE_FIELD(member, type, nil, width)
#define TAVRIK_CENTRE_ROW_END(name)
// Overloads on the response type. An operation without OUT lines gets an empty body, which is why
// both parameters are marked maybe_unused.
#define TAVRIK_CENTRE_OP(no, name, creds)                                                          \
    template <class V>                                                                             \
    void visitMembers([[maybe_unused]] name##Response& r, [[maybe_unused]] V& v)                   \
    {
#define TAVRIK_CENTRE_IN(member, type, nil, width)
#define TAVRIK_CENTRE_OUT(member, type, nil, width)                                                \
    v(#member, r.member, MemberInfo{Nillable::nil, width});
// The table gives a list neither a nil nor a width argument, so each list is visited as nillable
// with width 0.
#define TAVRIK_CENTRE_OUT_LIST(member, row) v(#member, r.member, MemberInfo{Nillable::Nil, 0});
#define TAVRIK_CENTRE_OP_END(name) }
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END

// The same macro names as in the struct pass, now expanding to visitor calls. The login members
// are not in the table's IN lines, so their names are spelled out here and must be kept in step
// with the struct pass by hand.
#define TAVRIK_CENTRE_CREDS_Credentials                                                            \
    v("BRCode", r.BRCode, MemberInfo{Nillable::NotNil, 0});                                        \
    v("BrUser", r.BrUser, MemberInfo{Nillable::Nil, 0});                                           \
    v("BrPass", r.BrPass, MemberInfo{Nillable::Nil, 0});
#define TAVRIK_CENTRE_CREDS_NoCredentials
// The login calls come first in the body, which puts BRCode, BrUser and BrPass before the
// operation's own members on the wire, matching the order of the struct.
#define TAVRIK_CENTRE_OP(no, name, creds)                                                          \
    template <class V> void visitMembers([[maybe_unused]] name& r, [[maybe_unused]] V& v)          \
    {                                                                                              \
        TAVRIK_CENTRE_CREDS_##creds
#define TAVRIK_CENTRE_IN(member, type, nil, width)                                                 \
    v(#member, r.member, MemberInfo{Nillable::nil, width});
#define TAVRIK_CENTRE_OUT(member, type, nil, width)
#define TAVRIK_CENTRE_OUT_LIST(member, row)
#define TAVRIK_CENTRE_OP_END(name) }
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END
#undef TAVRIK_CENTRE_CREDS_Credentials
#undef TAVRIK_CENTRE_CREDS_NoCredentials
#undef TAVRIK_CENTRE_ROW
#undef TAVRIK_CENTRE_FIELD
#undef TAVRIK_CENTRE_ROW_END

// The port type's operations in their fixed order.
struct OperationInfo
{
    // The number the table gives the operation, not its index in kOperations.
    int number;
    const char* name;
    bool credentials;
};
// The array's size is deduced from the number of operation lines, so a new operation needs no
// count changed. A line (7, X, NoCredentials) would add {7, "X", false}; the trailing comma after
// the last entry is allowed in the list.
inline constexpr std::array kOperations = {
#define TAVRIK_CENTRE_ROW(name)
#define TAVRIK_CENTRE_FIELD(member, type, nil, width)
#define TAVRIK_CENTRE_ROW_END(name)
#define TAVRIK_CENTRE_OP(no, name, creds) OperationInfo{no, #name, name::kCredentials},
#define TAVRIK_CENTRE_IN(member, type, nil, width)
#define TAVRIK_CENTRE_OUT(member, type, nil, width)
#define TAVRIK_CENTRE_OUT_LIST(member, row)
#define TAVRIK_CENTRE_OP_END(name)
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_ROW
#undef TAVRIK_CENTRE_FIELD
#undef TAVRIK_CENTRE_ROW_END
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END
};

// forEachOperation(f): f.template operator()<Op>() for each operation's request type, in order.
template <class F> void forEachOperation(F&& f)
{
#define TAVRIK_CENTRE_ROW(name)
#define TAVRIK_CENTRE_FIELD(member, type, nil, width)
#define TAVRIK_CENTRE_ROW_END(name)
// The operation is passed as an explicit template argument because there is no function argument
// to deduce it from; a lambda of the form []<class Op>() { ... } fits. f is called as an lvalue
// each time and never forwarded, since it is used once per operation.
#define TAVRIK_CENTRE_OP(no, name, creds) f.template operator()<name>();
#define TAVRIK_CENTRE_IN(member, type, nil, width)
#define TAVRIK_CENTRE_OUT(member, type, nil, width)
#define TAVRIK_CENTRE_OUT_LIST(member, row)
#define TAVRIK_CENTRE_OP_END(name)
#include "exchange/centre/CentreTable.def"
#undef TAVRIK_CENTRE_ROW
#undef TAVRIK_CENTRE_FIELD
#undef TAVRIK_CENTRE_ROW_END
#undef TAVRIK_CENTRE_OP
#undef TAVRIK_CENTRE_IN
#undef TAVRIK_CENTRE_OUT
#undef TAVRIK_CENTRE_OUT_LIST
#undef TAVRIK_CENTRE_OP_END
}

// The branch's login at the centre, put first into every request that takes it.
struct Credentials
{
    // These three have the names of the request members they fill.
    qint16 BRCode = 0;
    QString BrUser;
    QString BrPass;
};
// Meant to be callable for any request type, so generic code need not ask whether the operation
// takes a login.
template <class Request> void setCredentials(Request& r, const Credentials& c)
{
    // Must stay if constexpr: a request without credentials has no BRCode, BrUser or BrPass, and a
    // plain if would still compile the assignments and fail.
    if constexpr (Request::kCredentials) {
        r.BRCode = c.BRCode;
        r.BrUser = c.BrUser;
        r.BrPass = c.BrPass;
    }
}

} // namespace tavrik::exchange::centre
