/*
 * Holds the client's own catalogue of messages and shows its entries through the message box MB.
 * Each row of the table holds a message number, whether it is a plain message or a question, its
 * texts and two flags. Rows are found by their number: clientCatalogueEntry does the lookup for
 * one ClientMessage, and ClientCreateError shows that row. AnyCreateError takes either a client or
 * a shared message and sends it to the matching catalogue. messageNumber turns either kind of
 * message into its number.
 */
#include "client/shell/clientcatalogue.h"

#include "common/ui/tmb.h"

namespace korvalis {

namespace {

// Codes 1 to 126; 55, 56 and 115 have no row. A line break inside an entry
// is the three characters CR CR LF.
const CatalogueEntry kClientCatalogue[] = {
    {1, MessageKind::Message, u"امكان ثبت اطلاعات وجود ندارد", false, u"", u"", false},
    {2, MessageKind::Message, u"كالاي مورد نظر موجود است", false, u"", u"", false},
    {3, MessageKind::Message, u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.", false, u"", u"",
     false},
    {4, MessageKind::Question, u"آيا اطلاعات ", true, u" ثبت شود؟", u"تاييد", true},
    {5, MessageKind::Message, u"طرف حساب مورد نظر موجود است", false, u"", u"", false},
    {6, MessageKind::Message, u"كد طرف حساب به ", true, u" تغيير يافت", u"", false},
    {7, MessageKind::Message, u"حساب مورد نظر قبلاً معرفي شده است", false, u"", u"", false},
    {8, MessageKind::Question, u"آيا اطلاعات حساب ", true, u" ثبت شود؟", u"تاييد", true},
    {9, MessageKind::Message, u"واحد شمارش اول ودوم يكسان مي باشد نسبت موجود اشتباه مي باشد", false, u"", u"",
     false},
    {10, MessageKind::Question, u"چك مورد نظر هم اكنون موجود است. آيا ادامه مي دهيد؟", false, u"", u"توجه",
     false},
    {11, MessageKind::Question, u"آيا اطلاعات ثبت شود؟", false, u"", u"تاييد", true},
    {12, MessageKind::Message, u"موجودي ", true, u" كافي نيست", u"", false},
    {13, MessageKind::Question, u"آيا چك شماره ", true, u" فروخته شده است؟", u"تاييد", true},
    {14, MessageKind::Message, u"امكان فروش چك وجود ندارد", false, u"", u"", false},
    {15, MessageKind::Question, u"آيا چك شماره ", true, u" مرجوع شده است؟", u"تاييد", true},
    {16, MessageKind::Message, u"امكان برگشت چك وجود ندارد", false, u"", u"", false},
    {17, MessageKind::Question, u"آيا چك انتخاب شده وصول شود؟", false, u"", u"تاييد", true},
    {18, MessageKind::Message, u"امكان وصول چك وجود ندارد", false, u"", u"", false},
    {19, MessageKind::Message, u"امكان استفاده از  ", true, u" وجود ندارد", u"", false},
    {20, MessageKind::Message, u"طرف حساب معرفي شده ناشناخته است", false, u"", u"", false},
    {21, MessageKind::Question, u"كالاي مورد نظر ناشناخته است\r\r\nآيا مشخصات آنرا وارد مي كنيد؟", false, u"",
     u"تاييد", true},
    {22, MessageKind::Question, u"آيا اطلاعات فاكتور جاري حذف شود؟", false, u"", u"توجه", true},
    {23, MessageKind::Question, u"موجودي اين جنس بيش از حد مجاز است\r\r\nآيا ادامه ميدهيد؟", false, u"",
     u"توجه", false},
    {24, MessageKind::Message, u"رديف مورد نظر هم اكنون موجود است", false, u"", u"", false},
    {25, MessageKind::Question, u"آيا ", true, u" انتخاب شده مرجوع شده است؟", u"توجه", true},
    {26, MessageKind::Message,
     u"امكان مرجوع نمودن اين چك وجود ندارد\r\r\nجهت مرجوع نمودن اين چك از منوي \"برگشت چكهاي "
     u"پرداختي\"استفاده نمائيد",
     false, u"", u"", false},
    {27, MessageKind::Message, u"پرونده مورد نظر يافت نشد", false, u"", u"", false},
    {28, MessageKind::Message,
     u"امكان مرجوع نمودن اين چك وجود ندارد\r\r\nجهت مرجوع نمودن اين چك از منوي \"فروش چك\"استفاده نمائيد",
     false, u"", u"", false},
    {29, MessageKind::Message, u"شماره فاکتور مورد نظر هم اکنون موجود است\r\r\nشماره فاكتور به ", true,
     u" تغيير يافت", u"", false},
    {30, MessageKind::Question, u"آيا سند وارد شده ثبت شود؟", false, u"", u"توجه", true},
    {31, MessageKind::Message, u"مقادير بدهكار و بستانكار يكسان نمي باشد\r\r\nامكان ثبت سند وجود ندارد",
     false, u"", u"", false},
    {32, MessageKind::Message, u"شماره حساب = ", true, u"", u"", false},
    {33, MessageKind::Message, u"حساب كل مورد نظر موجود است", false, u"", u"", false},
    {34, MessageKind::Message, u"تغييرات مورد نظر ثبت شد", false, u"", u"", false},
    {35, MessageKind::Question, u"آيا كليه تغييرات انجام شده ناديده گرفته شود؟", false, u"", u"توجه", false},
    {36, MessageKind::Question, u"آيا كليه تغييرات انجام شده ثبت شود؟", false, u"", u"تاييد", true},
    {37, MessageKind::Message, u"امكان تغيير اطلاعات تعدادي از اجناس وجود ندارد", false, u"", u"", false},
    {38, MessageKind::Message, u"شماره پرسنلي:  ", true, u"", u"", false},
    {39, MessageKind::Message, u"حقوق ", true, u" ماه اين كارمند پرداخت شده است", u"", false},
    {40, MessageKind::Question, u"آيا فيش حقوقي ", true, u" حذف شود؟", u"توجه", false},
    {41, MessageKind::Question, u"آيا فاكتور شماره ", true, u" چاپ شود؟", u"چاپ", false},
    {42, MessageKind::Question, u"كليه مراحل افتتاحيه طي شده است\r\r\nآيا پايان افتتاحيه ثبت شود؟", false,
     u"", u"توجه", true},
    {43, MessageKind::Message, u"كلمه عبور يافت نشد", false, u"", u"", false},
    {44, MessageKind::Message, u"نام اپراتوري مورد نظر هم اكنون موجود است", false, u"", u"", false},
    {45, MessageKind::Message, u"كلمه هاي عبور يكسان نمي باشند", false, u"", u"", false},
    {46, MessageKind::Message, u"سطح دسترسي مورد نظر وجود ندارد", false, u"", u"", false},
    {47, MessageKind::Question, u"امكان برقراري ارتباط با سرويس دهنده وجود ندارد\r\r\nآيا ادامه مي دهيد؟",
     false, u"", u"توجه", true},
    {48, MessageKind::Message, u"برنامه در حال استفاده از اطلاعات پشتيبان مي باشد", false, u"", u"", false},
    {49, MessageKind::Message, u"كالاي مورد نظر هم اكنون در ليست اجناس مورد نياز وجود دارد", false, u"", u"",
     false},
    {50, MessageKind::Question, u"", true,
     u" خود از اجناس قابل توليد است\r\r\nآيا اجناس مورد نياز آن به ليست اضافه شود؟", u"توجه", true},
    {51, MessageKind::Message, u"واحد توليد به ", true, u" نياز ندارد", u"", false},
    {52, MessageKind::Message, u"امكان اضافه كردن ", true, u" به ليست وجود ندارد", u"", false},
    {53, MessageKind::Message, u"", true, u" از اجناس توليدي نمي باشد", u"", false},
    {54, MessageKind::Message, u"موجودي مواد اوليه موجود در واحد توليد كافي نيست", false, u"", u"", false},
    {57, MessageKind::Message, u"كاربر مورد نظر هم اكنون فعال است", false, u"", u"", false},
    {58, MessageKind::Question, u"آيا", true, u"به ليست انبارهاي سيستم اضافه شود؟", u"تاييد", true},
    {59, MessageKind::Question,
     u"در صورت اضافه نمودن انبار جديد امكان حذف آن وجود ندارد\r\r\nآيا ادامه مي دهيد؟", false, u"", u"توجه",
     false},
    {60, MessageKind::Message, u"انبار مورد نظر هم اكنون موجود است", false, u"", u"", false},
    {61, MessageKind::Message, u"مجموع برداشتهاي اين كارمند از حقوق پايه وي بيشتر خواهد شد", false, u"", u"",
     false},
    {62, MessageKind::Question, u"آيا از وصول چك ", true, u" منصرف شده ايد؟", u"توجه", false},
    {63, MessageKind::Message, u"اين عمليات را تنها وصول كننده چك مي تواند انجام دهد", false, u"", u"",
     false},
    {64, MessageKind::Message, u"", true, u" در يكي از تاريخهاي ياد شده داراي مرخصي مي باشد", u"", false},
    {65, MessageKind::Question, u"آيا از برداشت حقوق ", true, u" منصرف شده ايد؟", u"توجه", false},
    {66, MessageKind::Message, u"اين عمليات را تنها ثبت كننده اطلاعات ميتواند انجام دهد", false, u"", u"",
     false},
    {67, MessageKind::Question, u"با ثبت اين رديف موجودي ", true, u" منفي خواهد شد\r\r\nآيا ادامه ميدهيد؟",
     u"توجه", false},
    {68, MessageKind::Message, u"سايز وارد شده غيرمجاز مي باشد", false, u"", u"", false},
    {69, MessageKind::Message, u"كد مورد نظر يافت نشد", false, u"", u"", false},
    {70, MessageKind::Question, u"آيا رديف انتخاب شده حذف شود؟", false, u"", u"توجه", false},
    {71, MessageKind::Question, u"آيا رديف انتخاب شده، جهت تعمير ارسال شده است؟", false, u"", u"توجه", true},
    {72, MessageKind::Question, u"آيا رديف انتخاب شده، از تعمير بازگشته است؟", false, u"", u"توجه", true},
    {73, MessageKind::Question, u"آيا رديف انتخاب شده، به مشتري بازگردانده شده است؟", false, u"", u"توجه",
     true},
    {74, MessageKind::Message, u"ساعت خروج قبل از ساعت ورود است", false, u"", u"", false},
    {75, MessageKind::Message, u"در ساعت مورد نظر ", true, u" حضور داشته است", u"", false},
    {76, MessageKind::Message, u"كليه اقساط وارد شده است", false, u"", u"", false},
    {77, MessageKind::Question, u"آيا دفترچه اقساط ثبت شود؟", false, u"", u"توجه", true},
    {78, MessageKind::Question, u"در صورت ثبت اطلاعات امكان انصراف وجود ندارد\r\r\nآيا ادامه مي دهيد؟", false,
     u"", u"توجه", true},
    {79, MessageKind::Question,
     u"در صورت دريافت اعتباري اقساط هيچگونه سندي صادر نخواهد شد\r\r\nدر اين حالت ممكن است اقساط را "
     u"قبلادريافت نموده ايد و يا در آينده دريافت خواهيد نمود\r\r\nآيا ادامه مي دهيد؟",
     false, u"", u"توجه", false},
    {80, MessageKind::Question, u"آيا فاكتور شماره ", true, u" و كليه اسناد وابسته حذف شوند؟", u"توجه",
     false},
    {81, MessageKind::Question, u"آيا كپي اطلاعات درون ", true, u" ذخيره شود؟", u"تاييد", true},
    {82, MessageKind::Message, u"لطفا قبل از ثبت پرونده کليه اقساط را وارد نمائيد.", false, u"", u"", false},
    {83, MessageKind::Message, u"بارکد مورد نظر هم اکنون موجود است", false, u"", u"", false},
    {84, MessageKind::Message, u"کد وارد شده معتبر نمي باشد", false, u"", u"", false},
    {85, MessageKind::Message, u"کد مورد نظر هم اکنون موجود است", false, u"", u"", false},
    {86, MessageKind::Question, u"آيا رسيد ", true, u" چاپ شود؟", u"تاييد", false},
    {87, MessageKind::Question, u"قيمت واحد وارد نشده است.\r\r\nآيا ادامه مي دهيد؟", false, u"", u"توجه",
     false},
    {88, MessageKind::Question,
     u"در صورت اضافه نمودن تفضيلي جديد امكان حذف آن وجود ندارد\r\r\nآيا ادامه مي دهيد؟", false, u"", u"توجه",
     false},
    {89, MessageKind::Question, u"", true, u" مورد نظر يافت نشد\r\r\nآيا ادامه مي دهيد؟", u"توجه", false},
    {90, MessageKind::Question, u"شماره سريالها به طور کامل وارد نشده است.\r\r\nآيا خارج مي شويد؟", false,
     u"", u"توجه", false},
    {91, MessageKind::Message, u"امكان انتخاب حساب كل  ", true, u" وجود ندارد.", u"", false},
    {92, MessageKind::Question, u"آيا چك به حساب ", true, u" گذاشته شود؟", u"تاييد", false},
    {93, MessageKind::Question, u"آياازبه حساب گذاشتن چك ", true, u" منصرف شده ايد؟", u"توجه", false},
    {94, MessageKind::Message, u"اين عمليات را تنها به حساب گذارنده چك مي تواند انجام دهد", false, u"", u"",
     false},
    {95, MessageKind::Question, u"آيا باركد ", true, u" نسبت داده شود؟", u"تاييد", true},
    {96, MessageKind::Message, u"عمليات مورد نظر انجام شد.", false, u"", u"", false},
    {97, MessageKind::Message, u"امكان حذف رديف مورد نظربه دليل ", true, u" وجودندارد.", u"", false},
    {98, MessageKind::Message, u"هر دو شماره وارد شده يکسان است .", false, u"", u"", false},
    {99, MessageKind::Message, u"رأس چک ها  ", true, u" روز ميباشد.", u"", false},
    {100, MessageKind::Message, u"مانده درائي فوق بيشتر از هزينه وارد شده ميباشد.", false, u"", u"", false},
    {101, MessageKind::Message, u"با ثبت اين تعداد اقساط مانده مجموع مبلغ اقساط بيشتر از مبلغ وام ميشود.",
     false, u"", u"", false},
    {102, MessageKind::Message, u"تمامي اقساط وام مورد نظر پرداخت شده است.", false, u"", u"", false},
    {103, MessageKind::Question, u"آيا کليه اقساط حذف شود؟", false, u"", u"توجه", true},
    {104, MessageKind::Question, u"اطلاعات وام مورد نظر ويرايش شود؟", false, u"", u"توجه", true},
    {105, MessageKind::Message, u"امکان حذف وام مورد نظر وجود ندارد.", false, u"", u"", false},
    {106, MessageKind::Message, u"امکان ويرايش وام مورد نظر وجود ندارد.", false, u"", u"", false},
    {107, MessageKind::Message, u"مجددا قسط بندي نمائيد.", false, u"", u"", false},
    {108, MessageKind::Question, u"آيا وام ", true, u" را تسويه ميکنيد.", u"توجه", false},
    {109, MessageKind::Message, u"قبلا تسويه شده است.", false, u"", u"", false},
    {110, MessageKind::Message, u"به علت وجود مانده در حساب امکان حذف ظاهري وجودندارد.", false, u"", u"",
     false},
    {111, MessageKind::Message,
     u"امکان ويرايش اطلاعات وجود ندارد،مانده هزينه استهلاک از ارزش دارائي بيشتر است.", false, u"", u"",
     false},
    {112, MessageKind::Message, u"به دليل ثبت استهلاک امکان حذف وجود ندارد.", false, u"", u"", false},
    {113, MessageKind::Question, u"آيا کليه رديف هاي استهلاک حذف شود؟", false, u"", u"توجه", false},
    {114, MessageKind::Question, u"آيا فاكتور شماره ", true, u" حذف شود؟", u"توجه", true},
    {116, MessageKind::Message, u"دسترسي به انبار وجود ندارد.", false, u"", u"", false},
    {117, MessageKind::Message, u"چک پرداخت شده وصول شده است امکان حذف سند وجود ندارد.", false, u"", u"",
     false},
    {118, MessageKind::Question,
     u"در صورت غير فعال نمودن دوره جاري و فعال نمودن دوره بعد امکان بازگشت وجود ندارد.\r\r\nآيا ادامه مي "
     u"دهيد؟",
     false, u"", u"اخطار", false},
    {119, MessageKind::Message,
     u"امکان شناسائي دوره مالي بعد وجود ندارد.\r\r\nلطفا از وجوددوره مالي جديد اطمينان حاصل کنيد.", false,
     u"", u"", false},
    {120, MessageKind::Message, u"شماره رديف = ", true, u"", u"", false},
    {121, MessageKind::Message, u"", true, u" امکان ثبت وجود ندارد.", u"", false},
    {122, MessageKind::Message, u"اجراي گزارش بيش از زمان مجاز طول کشيد و متوقف شد.", false, u"", u"", false},
    {123, MessageKind::Question, u"", true,
     u"\r\r\nبا باز گرداندن آن، عنوان و تاريخهاي دوره نيز همان مي شود كه در نسخه پشتيبان است و اطلاعات جاري "
     u"از "
     u"بين مي رود.\r\r\nآيا نسخه پشتيبان باز گردانده شود؟",
     u"توجه", false},
    {124, MessageKind::Message,
     u"كلمه عبور مدير سيستم (ADMIN) با نسخه پشتيبان تغيير كرد: اكنون همان كلمه عبوري است كه هنگام تهيه نسخه "
     u"پشتيبان داشت. با آن وارد شويد.",
     false, u"", u"توجه", false},
    {125, MessageKind::Message,
     u"در نسخه پشتيبان باز گردانده شده، مدير سيستم (ADMIN) كلمه عبور ندارد: ورود با كلمه عبور خالي پذيرفته "
     u"مي شود. پس از ورود، از «كاربر» > «تغيير رمز» براي آن كلمه عبور تعيين كنيد.",
     false, u"", u"توجه", false},
    {126, MessageKind::Message, u"براي اپراتور سطح دسترسي انتخاب كنيد.", false, u"", u"", false},
};

} // namespace

const CatalogueEntry *clientCatalogueEntry(ClientMessage message)
{
    // The lookup goes by number, not by position, because the table skips numbers. Codes 1 to 54
    // fill positions 0 to 53, so code 57 sits at position 54 and code 116 at position 112.
    // Indexing the table with the code minus one would therefore land on the wrong row past 54.
    // The table holds 123 rows for the 126 codes.
    return entryNumbered(kClientCatalogue, messageNumber(message));
}

bool ClientCreateError(ClientMessage message, const QString &text)
{
    // MB is checked first, so with no message box nothing is shown and false is returned.
    // Otherwise the result is what showEntry reports for the row and the caller's text.
    return MB && MB->showEntry(clientCatalogueEntry(message), text);
}

// saveGuarded shows its failure message through here when the server gave no reason of its own. By
// default that message is ClientMessage::CannotSave, which is row 1 of this table.
bool AnyCreateError(AnyMessage message, const QString &text)
{
    // get_if yields a pointer only when the variant holds a ClientMessage, and such a message is
    // shown from this file's table. Any other message goes to the shared catalogue through MB's
    // CreateError. The MB check guards that path too, so neither path shows anything without a
    // message box.
    if (const auto *client = std::get_if<ClientMessage>(&message))
        return ClientCreateError(*client, text);
    return MB && MB->CreateError(std::get<SharedMessage>(message), text);
}

int messageNumber(AnyMessage message)
{
    // The visitor hands the held message, whichever kind it is, to messageNumber. For example, an
    // AnyMessage holding ClientMessage::CannotSave gives 1, the number of its row here.
    return std::visit([](auto m) { return messageNumber(m); }, message);
}

} // namespace korvalis
