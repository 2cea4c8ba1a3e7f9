#pragma once

// The answers of the service invoice procedures (service_invoice.cpp and
// service_invoice_items.cpp), for the windows that map them to messages and for the tests.

namespace tavrik::database {

// Create_View_FS: a positive answer is the working copy's id.
namespace ServiceViewAnswer {
inline constexpr int NoInvoice = -1;
inline constexpr int NoLines = -2;
inline constexpr int VoucherFixed = -3;
inline constexpr int Failed = -5;
} // namespace ServiceViewAnswer

// N_TmpBillS_Record: 1 with Id_NIR the new line's row id.
namespace ServiceLineAnswer {
inline constexpr int Added = 1;
inline constexpr int Failed = -1;
} // namespace ServiceLineAnswer

// Correction_F_S and Sodore_F_S: a positive answer is the voucher number (M_Num).
namespace ServiceCorrectionAnswer {
inline constexpr int NoInvoice = -1;
inline constexpr int VoucherFixed = -2;
inline constexpr int NoLines = -3;
inline constexpr int NoHeadings = -5;
inline constexpr int ZeroLine = -6;
inline constexpr int Failed = -10;
} // namespace ServiceCorrectionAnswer

// Del_F_S.
namespace ServiceDeleteAnswer {
inline constexpr int Deleted = 1;
inline constexpr int NoInvoice = -1;
inline constexpr int VoucherFixed = -2;
inline constexpr int Failed = -5;
} // namespace ServiceDeleteAnswer

// New_KalaS.
namespace ServiceItemAnswer {
inline constexpr int Created = 1;
inline constexpr int Failed = -1;
inline constexpr int DuplicateName = -2;
inline constexpr int DuplicateCode = -3;
inline constexpr int DuplicateUserCode = -4;
} // namespace ServiceItemAnswer

// New_KalaS_Group.
namespace ServiceGroupAnswer {
inline constexpr int Created = 1;
inline constexpr int DuplicateCode = -1;
inline constexpr int DuplicateName = -2;
inline constexpr int TooMany = -3;
inline constexpr int Failed = -5;
} // namespace ServiceGroupAnswer

// Last_KalaS_Code answers this when every six-digit code is taken.
inline constexpr const char* kNoServiceCodeLeft = "000000";

} // namespace tavrik::database
