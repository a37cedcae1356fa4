#pragma once

namespace teldrum {

// Names of the program's message catalogue (phone/ui/catalogue.h) that the
// program's own code raises, in the order of the codes; a type of its own,
// so that a bare number never compiles as a message.
enum class Msg : int
{
    CannotSave = 1, // "امکان ثبت اطلاعات وجود ندارد."
    FillAllDetails = 3, // "قبل از ثبت پرونده ابتدا کليه مشخصات آن را وارد نمائيد"
    InBackUp = 6, // "سيستم در حال استفاده از اطلاعات پشتيبان مي باشد"
    PasswordsDiffer = 8,    // "کلمه هاي عبور يکسان نمي باشد."
    SaveQuestion = 11,      // "آيا اطلاعات ثبت شود؟"
    DeleteAllQuestion = 12, // question: "آيا تمامي اطلاعات حذف شود ؟"
    CopyIntoQuestion = 33, // question: "آيا كپي اطلاعات درون " + Text + " ذخيره شود؟"
    WrongLogin = 43,       // "کلمه عبور يافت نشد."
    DuplicateName = 44,    // "نام اپراتوري وارد شده موجود مي باشد."
    ModemFailed = 45, // "امکان راه اندازي مودم شماره " + Text + " " + "وجود ندارد"
    CannotDeleteFile = 47, // "حذف فايل مورد نظر مقدور نمي باشد ."
    Done = 48,             // "عمليات با موفقيت انجام شد ."
};

} // namespace teldrum
