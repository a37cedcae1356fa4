#pragma once

namespace teldrum {

// Codes of the program's message catalogue (TMainForm::CreateError) that the
// program's own code raises.
namespace Msg {
constexpr int CannotSave = 1; // "امکان ثبت اطلاعات وجود ندارد."
constexpr int FillAllDetails = 3; // "قبل از ثبت پرونده ابتدا کليه مشخصات آن را وارد نمائيد"
constexpr int InBackUp = 6; // "سيستم در حال استفاده از اطلاعات پشتيبان مي باشد"
constexpr int PasswordsDiffer = 8; // "کلمه هاي عبور يکسان نمي باشد."
constexpr int SaveQuestion = 11;   // "آيا اطلاعات ثبت شود؟"
constexpr int WrongLogin = 43;     // "کلمه عبور يافت نشد."
constexpr int DuplicateName = 44;  // "نام اپراتوري وارد شده موجود مي باشد."
constexpr int ModemFailed = 45; // "امکان راه اندازي مودم شماره " + Text + " " + "وجود ندارد"
} // namespace Msg

} // namespace teldrum
