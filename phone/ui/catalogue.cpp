/*
 * Holds the telephone program's message table and finds an entry by the number
 * korvalis::messageNumber gives for a Msg. CreateError hands that entry, with any extra text, to
 * the shared message box, whose answer it returns. Entries are looked up by number, not by
 * position, because the numbers skip: 12 is followed by 33.
 */
#include "phone/ui/catalogue.h"

#include "common/ui/tmb.h"

namespace teldrum {

namespace {

using korvalis::CatalogueEntry;
using korvalis::MessageKind;

// One-letter aliases keep each table row on a single line.
constexpr MessageKind M = MessageKind::Message;
constexpr MessageKind Q = MessageKind::Question;

// Entries 33 and 45 are the only ones with a true fourth field and a closing text, and the text
// passed to CreateError goes between their two parts. The questions carry a caption; the messages
// leave it empty.
const CatalogueEntry kCatalogue[] = {
    {1, M, u"امکان ثبت اطلاعات وجود ندارد.", false, u"", u"", false},
    {2, M, u"دستگاه مورد نظر قبلا انتخاب شده است", false, u"", u"", false},
    {3, M, u"قبل از ثبت پرونده ابتدا کليه مشخصات آن را وارد نمائيد", false, u"", u"", false},
    {4, Q, u"آيا رديف انتخاب شده حذف شود؟", false, u"", u"توجه", false},
    {5, Q, u"آيا تغييرات پرونده جاري ثبت شود؟", false, u"", u"توجه", true},
    {6, M, u"سيستم در حال استفاده از اطلاعات پشتيبان مي باشد", false, u"", u"", false},
    {7, M, u"پرونده مورد نظر يافت نشد", false, u"", u"", false},
    {8, M, u"کلمه هاي عبور يکسان نمي باشد.", false, u"", u"", false},
    {9, Q, u"آيا اطلاعات ثبت شود؟", false, u"", u"توجه", true},
    {10, M, u"امکان ثبت اطلاعات وجود ندارد", false, u"", u"", false},
    {11, Q, u"آيا اطلاعات ثبت شود؟", false, u"", u"توجه", true},
    {12, Q, u"آيا تمامي اطلاعات حذف شود ؟", false, u"", u"اخطار", false},
    {33, Q, u"آيا كپي اطلاعات درون ", true, u" ذخيره شود؟", u"تاييد", true},
    {38, M, u"براي اعمال تغييرات بايد از برنامه خارج شده و دوباره وارد برنامه شويد.", false, u"", u"", false},
    {43, M, u"کلمه عبور يافت نشد.", false, u"", u"", false},
    {44, M, u"نام اپراتوري وارد شده موجود مي باشد.", false, u"", u"", false},
    {45, M, u"امکان راه اندازي مودم شماره ", true, u" وجود ندارد", u"", false},
    {46, M, u"امکان برقراري ارتباط با بانک اطلاعاتي مرکز وجود ندارد", false, u"", u"", false},
    {47, M, u"حذف فايل مورد نظر مقدور نمي باشد .", false, u"", u"", false},
    {48, M, u"عمليات با موفقيت انجام شد .", false, u"", u"", false},
    {49, M, u"عمليات با موفقيت انجام نشد .", false, u"", u"", false},
};

} // namespace

const CatalogueEntry *phoneCatalogueEntry(Msg message)
{
    return korvalis::entryNumbered(kCatalogue, korvalis::messageNumber(message));
}

bool CreateError(Msg message, const QString &text)
{
    // Shows nothing and returns false while no message box exists, that is before createMB or
    // after destroyMB.
    return korvalis::MB && korvalis::MB->showEntry(phoneCatalogueEntry(message), text);
}

} // namespace teldrum
