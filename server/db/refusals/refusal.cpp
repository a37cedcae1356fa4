/*
 * Builds the texts the server answers a client with when an operation fails, and turns any failure
 * into a wire::Failure. Each Refusal constructor fixes what() text, whether the detail goes to the
 * error log, and which message number and arguments the client is told; the refuse functions only
 * throw them. clientFailure and serverFailure then read a caught exception or a plain text: a
 * known shared, window or server message is answered by its number and text, anything else as
 * shared CannotDoIt with the technical text logged. Two thread-local stacks shape the log:
 * HeldFailureLog defers lines until it ends or drops them, and FailureContext prefixes each line
 * with the operation and operator. Server-message texts are also recognised back from finished
 * text by patterns built from their templates.
 */
#include "server/db/refusals/refusal.h"

#include "common/core/errorlog.h"

#include <QRegularExpression>
#include <array>
#include <utility>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// Innermost HeldFailureLog alive on this thread, or null; each hold links to the one it shadows
// through m_outer, so holds on one thread must end in the reverse order of their start.
thread_local HeldFailureLog *t_held = nullptr;
// Innermost FailureContext on this thread, kept as the same kind of stack; failureLogLine reads
// only this innermost one.
thread_local FailureContext *t_context = nullptr;

// The sentence of a failed sync's message that says what to do with the disk.
QString diskAdvice(ServerMessage message)
{
    // The NoSpace and ReadOnly variants each get their own advice sentence; every other message,
    // the plain PeriodNotWritten and PostedNotOnDisk included, falls to the default sentence.
    switch (message) {
    case ServerMessage::PeriodNotWrittenNoSpace:
    case ServerMessage::PostedNotOnDiskNoSpace:
        return u"روي ديسك سرويس دهنده جاي خالي نمانده است؛ روي آن جا باز كنيد."_s;
    case ServerMessage::PeriodNotWrittenReadOnly:
    case ServerMessage::PostedNotOnDiskReadOnly:
        return u"ديسك سرويس دهنده فقط خواندني شده است؛ اجازه نوشتن روي آن را بازگردانيد."_s;
    default:
        return u"ديسك سرويس دهنده در نوشتن خطا داد؛ آن را بررسي كنيد."_s;
    }
}

// Server messages that can be recognised in finished text. The order matters: it is the index into
// argumentsOf's pattern table, and serverMessageOf and serverMessageOfTemplate return the first
// message that fits, so an earlier entry wins over a later one whose text would also fit. A
// message absent from this array is never recognised back from text.
constexpr std::array kServerMessages = {
    ServerMessage::NotLoggedIn,
    ServerMessage::InvoiceNotOpened,
    ServerMessage::InvoiceDeleted,
    ServerMessage::InvoiceChanged,
    ServerMessage::InvoiceMissing,
    ServerMessage::InstalmentCollected,
    ServerMessage::InvoiceChequeMoved,
    ServerMessage::BarcodeOfAnotherItem,
    ServerMessage::BarcodeOfThisItem,
    ServerMessage::ChequeStateChanged,
    ServerMessage::ChequeMissing,
    ServerMessage::PeriodInUse,
    ServerMessage::PeriodFolderReadOnly,
    ServerMessage::PeriodDamaged,
    ServerMessage::ReportsFileMissing,
    ServerMessage::ReportsFileUnreadable,
    ServerMessage::PeriodFileChanged,
    ServerMessage::PeriodNotWritten,
    ServerMessage::PeriodNotWrittenNoSpace,
    ServerMessage::PeriodNotWrittenReadOnly,
    ServerMessage::PostedNotOnDisk,
    ServerMessage::PostedNotOnDiskNoSpace,
    ServerMessage::PostedNotOnDiskReadOnly,
    ServerMessage::PostedConnectionLost,
    ServerMessage::DiskFullWrite,
    ServerMessage::DiskFullOpen,
    ServerMessage::BackupFolderNotMade,
    ServerMessage::BackupNotWritten,
    ServerMessage::SafetyCopyNotWritten,
    ServerMessage::OperatorNameTaken,
    ServerMessage::ChangesNotApplied,
    ServerMessage::OnlyDepositor,
    ServerMessage::OnlyCollector,
    ServerMessage::RowChanged,
    ServerMessage::ItemMissing,
    ServerMessage::PartyMissing,
    ServerMessage::PasswordRefused,
    ServerMessage::OnlyAdministrator,
    ServerMessage::VoucherUnbalanced,
    ServerMessage::ItemGroupInUse,
    ServerMessage::InstalmentMissing,
    ServerMessage::PeriodBeingRestored,
    ServerMessage::ReportsFileNotWritten,
    ServerMessage::VoucherMissing,
    ServerMessage::TransferMissing,
    ServerMessage::PartyGroupInUse,
    ServerMessage::ItemGroupHasVouchers,
    ServerMessage::OperatorNeedsName,
    ServerMessage::FirstOperatorKept,
    ServerMessage::NoFreeAccountNumber,
    ServerMessage::DocumentVoucher,
    ServerMessage::PeriodFileChangedBooksKept,
    ServerMessage::PeriodFileChangedWalKept,
    ServerMessage::PeriodFolderUnreachable,
    ServerMessage::RestoreWhileProgramHolds,
    ServerMessage::RestoreNotWritten,
    ServerMessage::RestoreOfAnotherPeriod,
    ServerMessage::SettingChanged,
    ServerMessage::RowAddedMeanwhile,
    ServerMessage::WalRemoved,
    ServerMessage::WalRemovedNotSaved,
    ServerMessage::PeriodHeldByOtherProgram,
    ServerMessage::ReportsFileRepeatsNumber,
    ServerMessage::BackupDiskFull,
    ServerMessage::BackupFolderNotFullPath,
    ServerMessage::PostingNotTakenReadOnly,
    ServerMessage::PeriodFileUnreachable,
    ServerMessage::HomeUnreachable,
    ServerMessage::ServerStopping,
    ServerMessage::ReportReadsSecret,
    ServerMessage::ReportOverBounds,
    ServerMessage::BackupOfCorrectedPeriod,
    ServerMessage::RestoreOfPeriodNotHeld,
    ServerMessage::OperatorNeedsLevel,
    ServerMessage::LoginPaused,
    ServerMessage::ReportsBusy,
    ServerMessage::ReportTemporaryRoom,
    ServerMessage::BackupOfAnotherAccount,
    ServerMessage::BackupWithoutIdentity,
    ServerMessage::IndexRemoved,
    ServerMessage::IndexRemovedNotSaved,
    ServerMessage::PeriodFolderMoved,
    ServerMessage::PeriodFolderGoneBooksKept,
    ServerMessage::PeriodFolderGoneNotSaved,
    ServerMessage::PeriodFileNotFound,
    ServerMessage::PostedBooksNotKept,
    ServerMessage::VoucherChequeMoved,
    ServerMessage::RestoreBooksBroken,
    ServerMessage::ScratchRowExists,
    ServerMessage::DetailAccountExists,
    ServerMessage::PeriodFileRemovedBooksKept,
    ServerMessage::PeriodFileRemovedNotSaved,
    ServerMessage::ChequeMovedInOtherPeriod,
    ServerMessage::CarriedChequeNotDeleted,
    ServerMessage::WorkingDateOutsidePeriod,
    ServerMessage::CarryOnlyIntoNextPeriod,
    ServerMessage::DocumentDateOutsidePeriod,
    ServerMessage::PeriodDatesLeaveOut,
    ServerMessage::InstalmentPlanStayed,
    ServerMessage::AssetStayed,
    ServerMessage::ChequeInHandNotReturned,
    ServerMessage::PeriodServedElsewhere,
    ServerMessage::BackupFolderUnsafe,
    ServerMessage::RestoreDiskFull,
    ServerMessage::RestoreDiskReadOnly,
};

// The catalogue's text of a server message, "%1", "%2" where its arguments go.
QString serverTemplate(ServerMessage message)
{
    // Placeholders run %1 to %9; a template may use them out of order or more than once
    // (PeriodFileRemovedBooksKept uses %2 twice), and argumentsOf and serverMessageText both work
    // with that form.
    switch (message) {
    case ServerMessage::NotLoggedIn:
        return u"ابتدا با نام كاربري خود وارد برنامه شويد؛ پيش از ورود، سرويس دهنده درخواستي را انجام نمي دهد."_s;
    case ServerMessage::InvoiceNotOpened:
        return u"فاكتور %1 براي اين تغيير باز نشده است؛ آن را دوباره باز كنيد."_s;
    case ServerMessage::InvoiceDeleted:
        return u"فاكتور %1 پس از باز شدن، توسط كاربر ديگري حذف شده است؛ تغييرات آن ثبت نشد."_s;
    case ServerMessage::InvoiceChanged:
        return u"فاكتور %1 پس از باز شدن، توسط كاربر ديگري اصلاح يا مرجوع شده است؛ تغييرات ثبت نشد. آن را "
               u"دوباره باز كنيد."_s;
    case ServerMessage::InvoiceMissing:
        return u"فاكتور شماره %1 وجود ندارد."_s;
    case ServerMessage::InstalmentCollected:
        return u"از فاكتور اقساطي %1 قسطي وصول شده است؛ امكان اصلاح آن وجود ندارد."_s;
    case ServerMessage::InvoiceChequeMoved:
        return u"چك %2 فاكتور %1 ديگر نزد صندوق نيست؛ امكان اصلاح يا حذف اين فاكتور وجود ندارد."_s;
    case ServerMessage::RestoreBooksBroken:
        return u"دفاتر نسخه پشتيبان %1 قواعد دفتر را نگه نمي دارد: %2 آيا با اين حال باز گردانده شود؟"_s;
    case ServerMessage::VoucherChequeMoved:
        return u"چك %2 سند %1 ديگر نزد صندوق نيست؛ امكان اصلاح يا حذف اين سند وجود ندارد."_s;
    case ServerMessage::ScratchRowExists:
        return u"رديف %1 سند در دست ثبت شما هم اكنون ثبت شده است (شايد از پنجره ديگري)؛ سند در دست ثبت را "
               u"دوباره بخوانيد."_s;
    case ServerMessage::DetailAccountExists:
        return u"حساب تفصيلي شماره %1 زير حساب معين %2 هم اكنون ثبت شده است؛ ممكن است كاربر ديگري آن را ثبت "
               u"كرده باشد. اطلاعات را دوباره بخوانيد."_s;
    case ServerMessage::WorkingDateOutsidePeriod:
        return u"تاريخ كاري %1 در اين دوره مالي (از %2 تا %3) نيست؛ سندي از اين دوره با تاريخ "
               u"ديگري ثبت نمي شود. تاريخ كاري را روزي از دوره قرار دهيد."_s;
    case ServerMessage::CarryOnlyIntoNextPeriod:
        return u"دوره «%1» دوره مالي بعد اين دوره نيست؛ انتقال به دوره بعد تنها به دوره «%2» انجام مي شود كه "
               u"اين دوره آن را دوره بعد خود نام برده است. چيزي منتقل نشد."_s;
    case ServerMessage::DocumentDateOutsidePeriod:
        return u"تاريخ %1 در اين دوره مالي (از %2 تا %3) نيست؛ سند ثبت نشد. تاريخ را روزي از دوره قرار دهيد "
               u"يا آن را در دوره مالي همان تاريخ ثبت كنيد."_s;
    case ServerMessage::PeriodDatesLeaveOut:
        return u"%1 با تاريخ %2 در اين دوره ثبت شده است و بيرون از تاريخهاي داده شده مي ماند؛ تاريخهاي "
               u"دوره تغيير نكرد."_s;
    case ServerMessage::InstalmentPlanStayed:
        return u"قسط %1 از اقساطي است كه در دوره «%2» مانده است و به اين دوره منتقل نمي شود؛ قسط را در همان "
               u"دوره وصول كنيد."_s;
    case ServerMessage::AssetStayed:
        return u"دارائي ثابت %1 در دوره «%2» مانده است و به اين دوره منتقل نمي شود؛ استهلاك يا تغيير "
               u"آن را در همان دوره ثبت كنيد."_s;
    case ServerMessage::ChequeInHandNotReturned:
        return u"چك شماره %1 نزد صندوق است و به كسي واگذار نشده است؛ چك واگذار نشده از سوي گيرنده آن برگشت "
               u"نمي خورد."_s;
    case ServerMessage::ChequeMovedInOtherPeriod:
        return u"چك شماره %1 ميان دو دوره مالي منتقل شده است و در دوره «%2» گردش دارد؛ چنين چكي تنها در يك "
               u"دوره گردش مي كند. عمليات در اين دوره انجام نشد."_s;
    case ServerMessage::CarriedChequeNotDeleted:
        return u"چك شماره %1 از دوره %2 به اين دوره منتقل شده و در سند افتتاحيه آن است؛ امكان حذف آن در اين "
               u"دوره وجود ندارد. چك را در همان دوره حذف كنيد و انتقال به دوره بعد را دوباره انجام دهيد."_s;
    case ServerMessage::BarcodeOfAnotherItem:
        return u"باركد %1 هم اكنون باركد كالاي «%2» است."_s;
    case ServerMessage::BarcodeOfThisItem:
        return u"باركد %1 هم اكنون براي اين كالا ثبت شده است."_s;
    case ServerMessage::ChequeStateChanged:
        return u"وضعيت چك %1 توسط كاربر ديگري تغيير كرده است؛ وضعيت كنوني آن «%2» است."_s;
    case ServerMessage::ChequeMissing:
        return u"چك %1 وجود ندارد؛ ممكن است كاربر ديگري آن را حذف كرده باشد."_s;
    case ServerMessage::PeriodInUse:
        return u"دوره مالي هم اكنون نزد كاربر ديگري يا در برنامه ديگري (مانند برنامه تلفن گويا) باز است؛ آن "
               u"برنامه را ببنديد يا كاربران ديگر از دوره خارج شوند و دوباره سعي كنيد."_s;
    case ServerMessage::PeriodFolderReadOnly:
        return u"پوشه دوره هاي مالي روي ديسك سرويس دهنده فقط خواندني است؛ اجازه نوشتن در آن را بررسي كنيد."_s;
    case ServerMessage::PeriodServedElsewhere:
        return u"فايل دوره مالي %1 را سرويس دهنده ديگري بر روي اين رايانه در دست دارد (همان فايل از راه "
               u"ديگري به آن رسيده است)؛ دو سرويس دهنده بر روي يك فايل، دفاتر را خراب مي كنند. ورود به اين "
               u"دوره انجام نشد؛ سرويس دهنده ديگر را ببنديد يا به اين دوره فايلي از خودش بدهيد."_s;
    case ServerMessage::RestoreDiskFull:
        return u"نسخه پشتيبان %1 باز گردانده نشد: روي ديسك سرويس دهنده كه پوشه %2 روي آن است جاي خالي نمانده "
               u"است. روي آن جا باز كنيد و دوباره باز گردانيد؛ دوره در حال استفاده تغيير نكرد."_s;
    case ServerMessage::RestoreDiskReadOnly:
        return u"نسخه پشتيبان %1 باز گردانده نشد: ديسك سرويس دهنده كه پوشه %2 روي آن است فقط خواندني شده "
               u"است. "
               u"اجازه نوشتن روي آن را بازگردانيد و دوباره باز گردانيد؛ دوره در حال استفاده تغيير نكرد."_s;
    case ServerMessage::BackupFolderUnsafe:
        return u"پشتيبان در پوشه %1 گرفته نشد: اين پوشه (يا پوشه اي بالاتر از آن) از آن كاربر ديگري از اين "
               u"رايانه است يا كاربران ديگر مي توانند در آن بنويسند، و آن كاربر مي توانست پشتيبان را به دست "
               u"آورد. پوشه اي از آن سرويس دهنده برگزينيد."_s;
    case ServerMessage::PeriodDamaged:
        return u"فايل دوره مالي %1 باز نشد: آسيب ديده است يا فايل دوره مالي نيست."_s;
    case ServerMessage::ReportsFileMissing:
        return u"فايل گزارشهاي %1 وجود ندارد."_s;
    case ServerMessage::ReportsFileUnreadable:
        return u"فايل %1 خوانده نشد: آسيب ديده است يا فايل گزارشها نيست."_s;
    case ServerMessage::PeriodFileChanged:
        return u"فايل دوره مالي %1 در حين كار سرويس دهنده عوض شد: فايل ديگري به جاي آن گذاشته شد، يا آن را "
               u"بريدند يا روي آن نوشتند. از اين پس هيچ ثبتي در اين دوره پذيرفته نمي شود و گزارشي از آن داده "
               u"نمي شود. دفاتري كه سرويس دهنده باز داشت كنار آن در پوشه دوره هاي مالي نگه داشته مي شود (نام "
               u"فايل در گزارش خطاهاي سرويس دهنده آمده است). همه كاربران از اين دوره خارج شوند؛ پس از آن "
               u"فايلي "
               u"كه اكنون به جاي آن است باز مي شود."_s;
    // The three PeriodNotWritten variants share one opening and differ only in the appended disk
    // advice, so each still makes a distinct whole text for argumentsOf to tell apart.
    case ServerMessage::PeriodNotWritten:
    case ServerMessage::PeriodNotWrittenNoSpace:
    case ServerMessage::PeriodNotWrittenReadOnly:
        return u"دوره مالي %1 روي ديسك نوشته نشد. تا همه كاربران از اين دوره خارج شوند و دوباره وارد شوند "
               u"(يا "
               u"سرويس دهنده دوباره اجرا شود) هيچ ثبتي در آن پذيرفته نمي شود و گزارشي كه بر ثبت هاي تازه آن "
               u"تكيه دارد نيز داده نمي شود. "_s +
               diskAdvice(message);
    // As with PeriodNotWritten, the three PostedNotOnDisk variants differ only by the advice
    // inserted between the shared opening and closing sentences.
    case ServerMessage::PostedNotOnDisk:
    case ServerMessage::PostedNotOnDiskNoSpace:
    case ServerMessage::PostedNotOnDiskReadOnly:
        return u"سند در دوره مالي %1 ثبت شد، اما نوشتن آن روي ديسك ناموفق بود و ممكن است از دست برود. "_s +
               diskAdvice(message) + u" پيش از ثبت دوباره، سند را در دفاتر ببينيد."_s;
    case ServerMessage::PostedConnectionLost:
        return u"سند در دوره مالي %1 ثبت شد، اما اتصال سرويس دهنده به اين دوره به نوشتن كامل روي ديسك "
               u"برنگشت. "
               u"از برنامه خارج شويد، دوباره وارد شويد و سند را در دفاتر ببينيد."_s;
    case ServerMessage::DiskFullWrite:
        return u"عمليات مورد نظر انجام نشد: روي ديسك سرويس دهنده جاي خالي نمانده است؛ روي آن جا باز كنيد و "
               u"دوباره سعي كنيد."_s;
    case ServerMessage::DiskFullOpen:
        return u"دوره مالي باز نشد: روي ديسك سرويس دهنده جاي خالي نمانده است؛ روي آن جا باز كنيد و دوباره "
               u"وارد "
               u"شويد."_s;
    case ServerMessage::BackupFolderNotMade:
        return u"پوشه پشتيبان %1 ساخته نشد؛ پوشه اي را انتخاب كنيد كه پوشه بالاي آن وجود دارد."_s;
    case ServerMessage::BackupNotWritten:
        return u"نسخه پشتيبان %1 نوشته نشد؛ جاي خالي ديسك و اجازه نوشتن در پوشه آن را بررسي كنيد."_s;
    case ServerMessage::SafetyCopyNotWritten:
        return u"نسخه ايمني %1 پيش از بازيابي نوشته نشد؛ جاي خالي ديسك و اجازه نوشتن در پوشه نسخه پشتيبان را "
               u"بررسي كنيد."_s;
    case ServerMessage::OperatorNameTaken:
        return u"نام اپراتوري مورد نظر هم اكنون موجود است"_s;
    case ServerMessage::ChangesNotApplied:
        return u"امكان اعمال تغييرات وجود ندارد."_s;
    case ServerMessage::OnlyDepositor:
        return u"اين عمليات را تنها به حساب گذارنده چك مي تواند انجام دهد"_s;
    case ServerMessage::OnlyCollector:
        return u"اين عمليات را تنها وصول كننده چك مي تواند انجام دهد"_s;
    case ServerMessage::RowChanged:
        return u"اين رديف پس از خوانده شدن توسط كاربر ديگري تغيير كرده يا حذف شده است؛ اطلاعات را دوباره "
               u"بخوانيد."_s;
    case ServerMessage::ItemMissing:
        return u"كالاي شماره %1 وجود ندارد؛ ممكن است كاربر ديگري آن را حذف كرده باشد."_s;
    case ServerMessage::PartyMissing:
        return u"طرف حساب شماره %1 وجود ندارد؛ ممكن است كاربر ديگري آن را حذف كرده باشد."_s;
    case ServerMessage::PasswordRefused:
        return u"كلمه عبور نبايد خالي يا بيش از صد حرف باشد."_s;
    case ServerMessage::OnlyAdministrator:
        return u"كلمه عبور كاربر ديگري را تنها مدير سيستم مي تواند تعيين كند."_s;
    case ServerMessage::VoucherUnbalanced:
        // VoucherUnbalanced carries line breaks inside its text; argumentsOf still matches it
        // because its patterns let the dot cross line breaks.
        return u"مقادير بدهكار و بستانكار يكسان نمي باشد\r\r\nامكان ثبت سند وجود ندارد"_s;
    case ServerMessage::ItemGroupInUse:
        return u"گروه كالاي «%1» حذف نشد: %2 كالا در آن ثبت شده است."_s;
    case ServerMessage::VoucherMissing:
        return u"سند شماره %1 وجود ندارد؛ ممكن است كاربر ديگري آن را حذف كرده باشد."_s;
    case ServerMessage::TransferMissing:
        return u"حواله شماره %1 وجود ندارد؛ ممكن است كاربر ديگري آن را حذف كرده باشد."_s;
    case ServerMessage::PartyGroupInUse:
        return u"گروه طرف حساب %1 حذف نشد: حسابهاي معين طرف حسابها زير آن قرار دارند."_s;
    case ServerMessage::ItemGroupHasVouchers:
        return u"گروه كالاي «%1» حذف نشد: اسنادي روي حسابهاي تفصيلي آن ثبت شده است."_s;
    case ServerMessage::OperatorNeedsName:
        return u"براي هر اپراتور نام كاربري وارد كنيد."_s;
    case ServerMessage::FirstOperatorKept:
        return u"نامها، نام كاربري و سطح دسترسي مدير سيستم (اپراتور شماره يك) تغيير نمي كند و حذف نمي شود."_s;
    case ServerMessage::NoFreeAccountNumber:
        return u"در گروه حساب %1 شماره حساب معين آزادي باقي نمانده است."_s;
    // Both variants share the opening and closing sentences; only the middle sentence naming file
    // %2 depends on which of the two messages was asked for.
    case ServerMessage::PeriodFileChangedBooksKept:
    case ServerMessage::PeriodFileChangedWalKept:
        return u"فايل دوره مالي %1 در حين كار سرويس دهنده عوض شد: فايل ديگري به جاي آن گذاشته شد، يا آن را "
               u"بريدند يا روي آن نوشتند. از اين پس هيچ ثبتي در اين دوره پذيرفته نمي شود و گزارشي از آن داده "
               u"نمي شود. "_s +
               (message == ServerMessage::PeriodFileChangedBooksKept
                    ? u"دفاتري كه سرويس دهنده باز داشت در فايل %2 كنار آن در پوشه دوره هاي مالي نگه داشته مي شود. "_s
                    : u"ثبت هاي پس از آخرين نوشتن در فايل دوره در فايل %2 كنار آن در پوشه دوره هاي مالي نگه "
                      u"داشته مي شود. "_s) +
               u"همه كاربران از اين دوره خارج شوند؛ پس از آن فايلي كه اكنون به جاي آن است باز مي شود."_s;
    case ServerMessage::PeriodFolderUnreachable:
        return u"پوشه دوره هاي مالي اكنون در دسترس سرويس دهنده نيست و دوره مالي باز نشد. دسترسي سرويس "
               u"دهنده به اين پوشه را برگردانيد و دوباره وارد شويد."_s;
    case ServerMessage::RestoreWhileProgramHolds:
        return u"نسخه پشتيبان %1 باز گردانده نشد: برنامه ديگري پرونده دوره در حال استفاده را باز دارد، مانند "
               u"برنامه تلفن گويا (teldrum) در ميان پاسخ به يك تماس. پس از پايان تماس، يا پس از بستن آن "
               u"برنامه، دوباره "
               u"بازيابي كنيد. دوره در حال استفاده تغيير نكرد."_s;
    case ServerMessage::RestoreNotWritten:
        return u"نسخه پشتيبان %1 به جاي دوره در حال استفاده نوشته نشد؛ اجازه نوشتن در پوشه دوره هاي مالي را "
               u"بررسي كنيد. دوره در حال استفاده تغيير نكرد."_s;
    case ServerMessage::RestoreOfAnotherPeriod:
        return u"نسخه پشتيبان %1 از دوره %2 است و دوره در حال استفاده %3 است؛ اطلاعاتي باز گردانده نشد. براي "
               u"باز گرداندن آن، ابتدا دوره %4 را در «عمليات دوره اي» > «انتخاب دوره هاي مالي» انتخاب كنيد."_s;
    case ServerMessage::BackupOfCorrectedPeriod:
        return u"نسخه پشتيبان %1 از همين دوره مالي است، پيش از اصلاح عنوان يا تاريخهاي آن: در نسخه پشتيبان "
               u"دوره %2 است و اكنون دوره %3 است."_s;
    case ServerMessage::RestoreOfPeriodNotHeld:
        return u"نسخه پشتيبان %1 از دوره %2 است كه در دوره هاي مالي اين سيستم نيست، و دوره در حال استفاده %3 "
               u"است؛ اطلاعاتي باز گردانده نشد. براي ديدن اطلاعات آن، «پشتيباني» > «مشاهده نسخه پشتيبان» را "
               u"به كار ببريد."_s;
    case ServerMessage::OperatorNeedsLevel:
        return u"براي اپراتور «%1» سطح دسترسي انتخاب كنيد؛ اپراتوري كه سطح دسترسي موجودي ندارد از هيچ "
               u"بخشي از برنامه استفاده نمي تواند كرد. اطلاعات ثبت نشد."_s;
    case ServerMessage::LoginPaused:
        return u"براي اين نام كاربري چند بار پشت سر هم كلمه عبور نادرست وارد شده است؛ تا %1 ثانيه ديگر ورود "
               u"با "
               u"اين نام پذيرفته نمي شود. پس از آن كلمه عبور را با دقت دوباره وارد كنيد."_s;
    case ServerMessage::ReportsBusy:
        return u"اكنون گزارشهاي ديگري در سرويس دهنده اجرا مي شوند و جايي براي اجراي اين گزارش نماند؛ گزارش "
               u"اجرا "
               u"نشد. چند لحظه بعد دوباره سعي كنيد."_s;
    case ServerMessage::ReportTemporaryRoom:
        return u"اجراي گزارش متوقف شد: فايلهاي موقت گزارشها به حد مجاز سرويس دهنده رسيد و جاي خالي ديسك براي "
               u"ثبت "
               u"اسناد نگه داشته شد. چند لحظه بعد دوباره سعي كنيد يا شرط هاي گزارش را محدودتر كنيد."_s;
    case ServerMessage::BackupOfAnotherAccount:
        return u"پرونده نسخه پشتيبان %1 متعلق به حساب «%2» اين رايانه است، نه حساب سرويس دهنده؛ ممكن است "
               u"آن حساب اين پرونده را ساخته يا تغيير داده باشد."_s;
    case ServerMessage::BackupWithoutIdentity:
        return u"نسخه پشتيبان %1 شناسه دوره مالي ندارد: تنها عنوان و تاريخهاي آن با دوره در حال استفاده %2 "
               u"يكي است و معلوم نيست از همين دوره باشد."_s;
    case ServerMessage::SettingChanged:
        return u"«%1» پس از باز شدن پنجره «ساير تنظيمات» توسط كاربر ديگري به «%2» تغيير كرده است؛ تغيير شما "
               u"ثبت نشد. مقادير ثبت شده را ببينيد و در صورت نياز دوباره ثبت كنيد."_s;
    case ServerMessage::RowAddedMeanwhile:
        return u"رديفي با همين شماره را كاربر ديگري پس از خوانده شدن اطلاعات ثبت كرده است؛ اطلاعات را دوباره "
               u"بخوانيد و دوباره ثبت كنيد."_s;
    case ServerMessage::ReportReadsSecret:
        return u"پرس و جوي گزارش %1 رمز عبور كاربران را مي خواند، يا نمي توان بررسي كرد كه نمي خواند؛ اين "
               u"گزارش اجرا و ذخيره نمي شود. آن را بدون ستون رمز عبور كاربران بنويسيد."_s;
    case ServerMessage::ReportOverBounds:
        return u"اجراي گزارش متوقف شد: مقداري بلندتر، يا حافظه يا فضاي موقتي بيشتر از حد مجاز سرويس دهنده "
               u"لازم "
               u"داشت. شرط هاي گزارش را محدودتر كنيد يا پرس و جوي آن را اصلاح كنيد."_s;
    case ServerMessage::DocumentVoucher:
        // %1 sits between words with no spaces around it, so the argument's own characters are all
        // that separate them in the filled text.
        return u"اين سند%1مي باشد.\r\r\nامكان اعمال تغييرات وجود ندارد."_s;
    case ServerMessage::InstalmentMissing:
        return u"قسط %1 وجود ندارد؛ ممكن است كاربر ديگري فاكتور آن را اصلاح يا حذف كرده باشد."_s;
    case ServerMessage::PeriodBeingRestored:
        return u"دوره مالي در حال بازيابي از نسخه پشتيبان است؛ پس از پايان آن دوباره وارد شويد."_s;
    case ServerMessage::ReportsFileNotWritten:
        return u"فايل گزارشها روي ديسك سرويس دهنده نوشته نشد؛ جاي خالي ديسك و اجازه نوشتن در آن را بررسي "
               u"كنيد."_s;
    case ServerMessage::WalRemoved:
        return u"فايل ثبت هاي تازه دوره مالي %1، كه كنار فايل دوره است، در حين كار سرويس دهنده پاك شد. "
               u"سرويس دهنده ثبت هاي آن را از نسخه اي كه باز داشت در فايل دوره نوشت و ثبتي كه تاييد شده بود "
               u"از "
               u"دست نرفت. از اين پس تا همه كاربران از اين دوره خارج شوند و دوباره وارد شوند هيچ ثبتي در آن "
               u"پذيرفته نمي شود و گزارشي از آن داده نمي شود. فايلهاي كنار فايل دوره را در حين كار سرويس "
               u"دهنده "
               u"پاك نكنيد."_s;
    case ServerMessage::WalRemovedNotSaved:
        return u"فايل ثبت هاي تازه دوره مالي %1، كه كنار فايل دوره است، در حين كار سرويس دهنده پاك شد و "
               u"سرويس دهنده هنوز نتوانسته است ثبت هاي آن را در فايل دوره بنويسد (شرح آن در گزارش خطاهاي "
               u"سرويس دهنده آمده است). ثبت هاي تازه اكنون تنها نزد سرويس دهنده است و دوباره نوشته مي شود: "
               u"سرويس دهنده را متوقف نكنيد. هيچ ثبتي در اين دوره پذيرفته نمي شود و گزارشي از آن داده نمي شود."_s;
    case ServerMessage::IndexRemoved:
        return u"فايل فهرست ثبت هاي تازه دوره مالي %1، كه كنار فايل دوره است، در حين كار سرويس دهنده پاك "
               u"شد. سرويس دهنده ثبت هاي تازه را از فهرستي كه باز داشت در فايل دوره نوشت و ثبتي كه تاييد شده "
               u"بود از دست نرفت. از اين پس تا همه كاربران از اين دوره خارج شوند و دوباره وارد شوند هيچ ثبتي "
               u"در آن پذيرفته نمي شود و گزارشي از آن داده نمي شود. فايلهاي كنار فايل دوره را در حين كار "
               u"سرويس دهنده پاك نكنيد."_s;
    case ServerMessage::PeriodFolderMoved:
        return u"پوشه فايل دوره مالي %1 در حين كار سرويس دهنده از جاي خود برداشته شد (جابجا شد يا نام آن "
               u"تغيير كرد) و فايل دوره با آن رفت. از اين پس هيچ ثبتي در اين دوره پذيرفته نمي شود و گزارشي "
               u"از آن "
               u"داده نمي شود. سرويس دهنده را متوقف كنيد، پوشه را با همه فايلهاي آن به جاي قبلي اش "
               u"برگردانيد، "
               u"سرويس دهنده را دوباره اجرا كنيد و دوباره وارد شويد."_s;
    case ServerMessage::PeriodFolderGoneBooksKept:
        return u"پوشه فايل دوره مالي %1 در حين كار سرويس دهنده از جاي خود برداشته شد و فايل دوره ديگر روي "
               u"ديسك نيست (پوشه به ديسك ديگري برده يا پاك شد). سرويس دهنده دفاتري را كه باز داشت، با همه "
               u"ثبت هاي تاييد شده، در فايل %2 در پوشه اي نوشت كه پوشه دوره در آن بود؛ نسخه اي كه به جاي "
               u"ديگر برده شد ممكن است آخرين ثبت ها را نداشته باشد. از اين پس هيچ ثبتي در اين دوره پذيرفته "
               u"نمي شود و گزارشي از آن داده نمي شود. سرويس دهنده را متوقف كنيد، پوشه دوره را به جاي قبلي "
               u"اش برگردانيد، اين فايل را به نام فايل دوره در آن بگذاريد، سرويس دهنده را دوباره اجرا كنيد "
               u"و دوباره وارد شويد."_s;
    case ServerMessage::PeriodFolderGoneNotSaved:
        return u"پوشه فايل دوره مالي %1 در حين كار سرويس دهنده از جاي خود برداشته شد و فايل دوره ديگر روي "
               u"ديسك نيست (پوشه به ديسك ديگري برده يا پاك شد). دفاتر اين دوره، با همه ثبت هاي تاييد شده، "
               u"اكنون تنها نزد سرويس دهنده است و سرويس دهنده هنوز نتوانسته است آنها را در پوشه اي كه پوشه "
               u"دوره در آن بود بنويسد (شرح آن در گزارش خطاهاي سرويس دهنده آمده است) و دوباره سعي مي كند. "
               u"سرويس دهنده را متوقف نكنيد و جاي خالي ديسك و اجازه نوشتن در آن پوشه را بررسي كنيد. هيچ "
               u"ثبتي در اين دوره پذيرفته نمي شود و گزارشي از آن داده نمي شود."_s;
    case ServerMessage::PeriodFileRemovedBooksKept:
        return u"فايل دوره مالي %1 در حين كار سرويس دهنده از پوشه دوره هاي مالي پاك شد و فايلي به جاي آن "
               u"نيست. سرويس دهنده دفاتري را كه باز داشت، با همه ثبت هاي تاييد شده، در فايل %2 در همان پوشه "
               u"نوشت. از اين پس هيچ ثبتي در اين دوره پذيرفته نمي شود و گزارشي از آن داده نمي شود. براي "
               u"برگرداندن دوره، نام فايل %2 را در همان پوشه به %3 تغيير دهيد؛ پس از آنكه همه كاربران از اين "
               u"دوره خارج شدند، آن فايل باز مي شود و مي توانيد دوباره وارد شويد."_s;
    case ServerMessage::PeriodFileRemovedNotSaved:
        return u"فايل دوره مالي %1 در حين كار سرويس دهنده از پوشه دوره هاي مالي پاك شد و فايلي به جاي آن "
               u"نيست. دفاتر اين دوره، با همه ثبت هاي تاييد شده، اكنون تنها نزد سرويس دهنده است و سرويس "
               u"دهنده "
               u"هنوز آنها را در پوشه دوره هاي مالي ننوشته است (شرح آن در گزارش خطاهاي سرويس دهنده آمده "
               u"است). "
               u"سرويس دهنده را متوقف نكنيد. هيچ ثبتي در اين دوره پذيرفته نمي شود و گزارشي از آن داده نمي "
               u"شود."_s;
    case ServerMessage::PeriodFileNotFound:
        return u"فايل دوره مالي %1 در جاي خود پيدا نشد: پوشه آن يا خود فايل جابجا شد، نام آن تغيير كرد يا "
               u"پاك شد، و سرويس دهنده آن را باز ندارد. سرويس دهنده را متوقف كنيد، پوشه دوره را با همه "
               u"فايلهاي آن به جاي قبلي اش برگردانيد (يا نسخه اي از دفاتر را كه سرويس دهنده نوشته است به نام "
               u"فايل دوره در آن بگذاريد)، سرويس دهنده را دوباره اجرا كنيد و دوباره وارد شويد."_s;
    case ServerMessage::PostedBooksNotKept:
        return u"سند در دوره مالي %1 ثبت شد و در دفاتري است كه سرويس دهنده باز دارد، اما فايل دوره در حين "
               u"كار سرويس دهنده عوض شد يا از جاي خود برداشته شد و سرويس دهنده هنوز نتوانسته است اين دفاتر "
               u"را "
               u"در جاي ديگري بنويسد (شرح آن در گزارش خطاهاي سرويس دهنده آمده است) و دوباره سعي مي كند. "
               u"سرويس دهنده را متوقف نكنيد. پيش از ثبت دوباره، سند را در نسخه دفاتري كه سرويس دهنده مي "
               u"نويسد "
               u"ببينيد."_s;
    case ServerMessage::IndexRemovedNotSaved:
        return u"فايل فهرست ثبت هاي تازه دوره مالي %1، كه كنار فايل دوره است، در حين كار سرويس دهنده پاك "
               u"شد و سرويس دهنده هنوز نتوانسته است ثبت هاي تازه را در فايل دوره بنويسد (شرح آن در گزارش "
               u"خطاهاي سرويس دهنده آمده است) و دوباره سعي مي كند. تا آن زمان برنامه ديگري را روي فايل دوره "
               u"اجرا نكنيد و سرويس دهنده را متوقف نكنيد. هيچ ثبتي در اين دوره پذيرفته نمي شود و گزارشي از "
               u"آن "
               u"داده نمي شود."_s;
    case ServerMessage::PeriodHeldByOtherProgram:
        return u"دوره مالي %1 را برنامه ديگري براي نوشتن در اختيار دارد و عمليات مورد نظر انجام نشد؛ چيزي از "
               u"آن ثبت نشد. پس از بستن آن برنامه، يا پايان كار آن، دوباره سعي كنيد."_s;
    case ServerMessage::ReportsFileRepeatsNumber:
        return u"فايل %1 خوانده نشد: شماره گزارش %2 در آن بيش از يك بار آمده است؛ گزارشي وارد نشد."_s;
    case ServerMessage::BackupDiskFull:
        return u"نسخه پشتيبان در پوشه %1 نوشته نشد: روي ديسكي كه اين پوشه روي آن است جاي خالي نمانده است. "
               u"روي آن جا باز كنيد يا پوشه ديگري را انتخاب كنيد."_s;
    case ServerMessage::BackupFolderNotFullPath:
        return u"«%1» مسير كامل يك پوشه نيست؛ مسير پوشه پشتيبان را كامل و از ريشه (با / در آغاز آن) وارد "
               u"كنيد "
               u"يا پوشه را از فهرست انتخاب كنيد."_s;
    case ServerMessage::PostingNotTakenReadOnly:
        return u"عمليات مورد نظر در دوره مالي %1 ثبت نشد: ديسك يا پوشه دوره هاي مالي روي سرويس دهنده فقط "
               u"خواندني شده است. اجازه نوشتن روي آن را بازگردانيد و دوباره سعي كنيد."_s;
    case ServerMessage::PeriodFileUnreachable:
        return u"فايل دوره مالي %1 يا فايلهاي كنار آن اكنون در دسترس سرويس دهنده نيست و دوره مالي باز نشد. "
               u"دسترسي سرويس دهنده به آنها را برگردانيد و دوباره وارد شويد."_s;
    case ServerMessage::HomeUnreachable:
        return u"پوشه اطلاعات سرويس دهنده (تنظيمات و دوره هاي مالي آن) اكنون در دسترس سرويس دهنده نيست و "
               u"دوره مالي باز نشد. دسترسي سرويس دهنده به اين پوشه را برگردانيد و دوباره وارد شويد."_s;
    case ServerMessage::ServerStopping:
        return u"سرويس دهنده در حال توقف است و عمليات مورد نظر انجام نشد؛ چيزي از آن در دفاتر ثبت نشده است. "
               u"پس از اجراي دوباره سرويس دهنده، دوباره وارد شويد و آن را دوباره انجام دهيد."_s;
    }
    // Reached for a message with no case above; the empty text is what callers get for a number
    // with no template.
    return QString();
}

// A text the server made of message `message`: its arguments, or none when
// the text is no instance of the message.
std::optional<QStringList> argumentsOf(ServerMessage message, const QString &text)
{
    // Built once, on the first call, from each template in kServerMessages: literal text between
    // placeholders is escaped and each %N becomes a greedy (.*) capture, with N recorded in order.
    // The pattern is anchored to the whole text, and DotMatchesEverythingOption lets an argument,
    // or a template's own line breaks, span lines.
    static const auto patterns = [] {
        std::vector<std::pair<QRegularExpression, QList<int>>> all;
        // A single digit only: "%10" is read as %1 followed by a literal 0.
        static const QRegularExpression mark(u"%([1-9])"_s);
        for (const ServerMessage m : kServerMessages) {
            const QString form = serverTemplate(m);
            QString pattern;
            QList<int> order;
            qsizetype at = 0;
            for (auto it = mark.globalMatch(form); it.hasNext();) {
                const QRegularExpressionMatch hit = it.next();
                pattern += QRegularExpression::escape(form.mid(at, hit.capturedStart() - at)) + u"(.*)"_s;
                // order[i] is the placeholder number behind capture i+1; the template "X %2 Y %1"
                // gives the pattern X (.*) Y (.*) with order [2, 1].
                order.append(hit.captured(1).toInt());
                at = hit.capturedEnd();
            }
            // The tail after the last placeholder, or the whole template when it has none; such a
            // template matches only its exact text.
            pattern += QRegularExpression::escape(form.mid(at));
            all.emplace_back(QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                                                QRegularExpression::DotMatchesEverythingOption),
                             order);
        }
        return all;
    }();
    // find returns end() for a message outside kServerMessages, which makes index equal to the
    // table's size and is rejected just below.
    const auto index =
        size_t(std::find(kServerMessages.begin(), kServerMessages.end(), message) - kServerMessages.begin());
    if (index >= patterns.size())
        return std::nullopt;
    const QRegularExpressionMatch m = patterns[index].first.match(text);
    // The match is against the whole text, so a text with anything before or after the template's
    // literal parts is no instance.
    if (!m.hasMatch())
        return std::nullopt;
    const QList<int> &order = patterns[index].second;
    // The list is as long as the highest placeholder number. Tracing order [2, 1] on the text "X b
    // Y a": captures are b then a, count is 2, arguments[1] = b and arguments[0] = a, giving {a,
    // b}. A placeholder used twice is written twice and the later capture stays.
    const int count = order.isEmpty() ? 0 : *std::max_element(order.begin(), order.end());
    QStringList arguments(count);
    for (qsizetype i = 0; i < order.size(); ++i)
        arguments[order[i] - 1] = m.captured(int(i) + 1);
    return arguments;
}

// The server message a whole text is an instance of, with its arguments.
std::optional<std::pair<ServerMessage, QStringList>> serverMessageOf(const QString &text)
{
    // Each message's anchored pattern is tried in kServerMessages order and the first whole match
    // decides, so one text yields at most one message.
    for (const ServerMessage m : kServerMessages)
        if (std::optional<QStringList> arguments = argumentsOf(m, text))
            return std::pair(m, *arguments);
    return std::nullopt;
}

// Packs a server message for the wire: the filled text, its number, every argument, and the first
// argument on its own (empty when there are none).
wire::Failure toldFailure(ServerMessage message, const QStringList &arguments)
{
    wire::Failure failure;
    failure.text = serverMessageText(message, arguments);
    failure.server = int(message);
    failure.arguments = arguments;
    failure.argument = arguments.value(0);
    return failure;
}

// what() of a shared-message refusal: the catalogue text, followed by ": " and the file name when
// one is given; for a number with no catalogue text, the detail itself. CannotOpenFile with
// fileName a.db gives its catalogue line, then ": a.db".
std::string answerText(SharedMessage message, const QString &detail, const QString &fileName)
{
    const QString shared = sharedMessageText(message);
    if (shared.isEmpty())
        return detail.toStdString();
    return (fileName.isEmpty() ? shared : u"%1: %2"_s.arg(shared, fileName)).toStdString();
}

} // namespace

// Written to the error log now, or when the thread's hold ends.
void logFailureText(const QString &text)
{
    // While a hold is alive on this thread the text waits in it; otherwise it goes to the error
    // log at once through AddException.
    if (t_held)
        t_held->m_texts.append(text);
    else
        AddException(text);
}

// Pushes this hold: the previous innermost hold is saved in m_outer and this one becomes t_held,
// so later logFailureText calls on this thread collect here.
HeldFailureLog::HeldFailureLog() : m_outer(std::exchange(t_held, this)) {}

HeldFailureLog::~HeldFailureLog()
{
    // Pops before replaying, so the held texts go on to the outer hold if there is one, else to
    // the log. Replaying while still t_held would append to m_texts during the loop over it. After
    // drop() the list is empty and nothing is written.
    t_held = m_outer;
    for (const QString &text : std::as_const(m_texts))
        logFailureText(text);
}

// A refusal with no catalogue message: what() is the detail and logsDetail stays false, so
// clientFailure handles the detail as a plain text.
Refusal::Refusal(const QString &detail) : std::runtime_error(detail.toStdString()), m_detail(detail) {}

// m_message is kept only when the catalogue has text for it, and m_logsDetail and m_argument
// follow that choice; these initialisers read m_message, which is declared, and so initialised,
// before them. With no text the refusal acts like the detail-only one and the file name is
// dropped.
Refusal::Refusal(SharedMessage message, const QString &detail, const QString &fileName)
    : std::runtime_error(answerText(message, detail, fileName)),
      m_message(sharedMessageText(message).isEmpty() ? std::nullopt : std::optional(message)),
      m_logsDetail(m_message.has_value()), m_detail(detail), m_argument(m_message ? fileName : QString())
{
}

// what() is the window text with the argument in place, or the detail when that text is empty.
// m_window is decided from the text made without the argument, and the argument is kept whether or
// not a window message is.
Refusal::Refusal(WindowText window, const QString &detail)
    : std::runtime_error((windowMessageText(window.message, window.argument).isEmpty()
                              ? detail
                              : windowMessageText(window.message, window.argument))
                             .toStdString()),
      m_window(windowMessageText(window.message).isEmpty() ? std::nullopt : std::optional(window.message)),
      m_logsDetail(m_window.has_value()), m_detail(detail), m_argument(window.argument)
{
}

namespace {

// The server message whose text `shown` is, "%1" and all.
std::optional<ServerMessage> serverMessageOfTemplate(const QString &shown)
{
    // Exact comparison with the unfilled template, "%1" included; a shown text differing by any
    // character matches no message.
    for (const ServerMessage m : kServerMessages)
        if (serverTemplate(m) == shown)
            return m;
    return std::nullopt;
}

} // namespace

// what() is shown with the file name in its %1. When shown is exactly a catalogue template, the
// refusal carries that server message with the file name as its only argument, and the detail goes
// to the log. Otherwise the detail becomes "detail (filled text)" with logsDetail false, so
// clientFailure passes that combined text to its text path.
Refusal::Refusal(const FileText &file, const QString &detail)
    : std::runtime_error(file.shown.arg(file.fileName).toStdString()),
      m_server(serverMessageOfTemplate(file.shown)), m_logsDetail(m_server.has_value()),
      m_detail(m_server ? detail : u"%1 (%2)"_s.arg(detail, file.shown.arg(file.fileName))),
      m_argument(m_server ? file.fileName : QString()),
      m_arguments(m_server ? QStringList{file.fileName} : QStringList())
{
}

// Always logs its detail; the first argument, or empty when there are none, is also kept as the
// single argument.
Refusal::Refusal(ServerMessage message, const QStringList &arguments, const QString &detail)
    : std::runtime_error(serverMessageText(message, arguments).toStdString()), m_server(message),
      m_logsDetail(true), m_detail(detail), m_argument(arguments.value(0)), m_arguments(arguments)
{
}

// True when the whole text is an instance of any message in kServerMessages, whatever its
// arguments.
bool isServerMessageText(const QString &text)
{
    return serverMessageOf(text).has_value();
}

// Tests the text against the one given message only; false for a message outside kServerMessages.
bool isServerMessageText(const QString &text, ServerMessage message)
{
    return argumentsOf(message, text).has_value();
}

QString serverMessageText(ServerMessage message, const QStringList &arguments)
{
    QString text = serverTemplate(message);
    // One pass, so that an argument holding "%2" stays as it is.
    static const QRegularExpression mark(u"%([1-9])"_s);
    // One pass from left to right copies the literal text between placeholders, so an inserted
    // argument is never scanned again; a "%" not followed by 1 to 9 stays literal.
    QString out;
    qsizetype at = 0;
    for (auto it = mark.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch hit = it.next();
        out += QStringView(text).mid(at, hit.capturedStart() - at);
        // value() gives an empty string for a number past the list: a template with %1 and %2
        // filled from {A} leaves the %2 place empty.
        out += arguments.value(hit.captured(1).toInt() - 1);
        at = hit.capturedEnd();
    }
    // The tail after the last placeholder, or the whole template when it has none.
    out += QStringView(text).mid(at);
    return out;
}

QString sharedMessageText(SharedMessage message)
{
    // Only these six numbers have text; any other gives an empty string, which answerText and the
    // Refusal constructor treat as no message.
    switch (message) {
    case SharedMessage::NoAccess:
        return QStringLiteral("با توجه به سطح دسترسي شما،امكان دسترسي به اطلاعات خواسته شده وجود ندارد");
    case SharedMessage::RowExists:
        return QStringLiteral("رديف اطلاعاتي مورد نظر هم اکنون موجود است.");
    case SharedMessage::CannotDoIt:
        return QStringLiteral("امكان انجام عمليات مورد نظر وجود ندارد.");
    case SharedMessage::CannotOpenFile:
        return QStringLiteral("امکان باز کردن فايل وجود ندارد");
    case SharedMessage::BadDate:
        return QStringLiteral("تاريخ را صحيح وارد نمايد");
    case SharedMessage::BadFormat:
        return QStringLiteral("قالب اطلاعات مورد نظر معتبر نمي باشد");
    default:
        return QString();
    }
}

QString windowMessageText(WindowMessage message, const QString &argument)
{
    // CannotSaveBecause is the only case that uses the argument, placed before its fixed ending;
    // the other cases ignore it, and unlisted numbers give an empty string.
    switch (message) {
    case WindowMessage::ItemExists:
        return QStringLiteral("كالاي مورد نظر موجود است");
    case WindowMessage::FillEverything:
        return QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.");
    case WindowMessage::PartyExists:
        return QStringLiteral("طرف حساب مورد نظر موجود است");
    case WindowMessage::BankAccountExists:
        return QStringLiteral("حساب مورد نظر قبلاً معرفي شده است");
    case WindowMessage::PartyCodeExists:
        return QStringLiteral("کد مورد نظر هم اکنون موجود است");
    case WindowMessage::CannotSaveBecause:
        return argument + QStringLiteral(" امکان ثبت وجود ندارد.");
    case WindowMessage::ReportTooLong:
        return QStringLiteral("اجراي گزارش بيش از زمان مجاز طول کشيد و متوقف شد.");
    case WindowMessage::NoNextPeriod:
        return QStringLiteral(
            "امکان شناسائي دوره مالي بعد وجود ندارد.\r\r\nلطفا از وجوددوره مالي جديد اطمينان حاصل کنيد.");
    default:
        return QString();
    }
}

// True at the first letter in Arabic script; digits and punctuation of that script do not count,
// and an empty text is false.
bool isPersianText(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Arabic && c.isLetter())
            return true;
    return false;
}

// Pushes this context as t_context, saving the previous one in m_outer, in the same stack manner
// as HeldFailureLog.
FailureContext::FailureContext(const QString &operation, int userId)
    : m_operation(operation), m_userId(userId), m_outer(std::exchange(t_context, this))
{
}

FailureContext::~FailureContext()
{
    // Restores the shadowed context, so contexts on one thread must end in the reverse order of
    // their start.
    t_context = m_outer;
}

// Prefixes a log line with the innermost context: operation "apply" with user 4 gives "apply
// (operator 4): detail", and a user id of zero or less writes "no operator logged in". With no
// context, or an empty operation, the detail is returned unchanged.
QString failureLogLine(const QString &detail)
{
    if (!t_context || t_context->m_operation.isEmpty())
        return detail;
    const QString who =
        t_context->m_userId > 0 ? u"operator %1"_s.arg(t_context->m_userId) : u"no operator logged in"_s;
    return u"%1 (%2): %3"_s.arg(t_context->m_operation, who, detail);
}

wire::Failure clientFailure(const QString &text)
{
    // A text made of a message of the server's catalogue, passed on as text:
    // what it tells was logged where it was found (a failed sync, a file
    // that would not open), once, not for every request it answers.
    if (const auto told = serverMessageOf(text))
        return toldFailure(told->first, told->second);
    // Any other text is logged with the context prefix, and the client is told only the shared
    // CannotDoIt message and its number, never the text.
    logFailureText(failureLogLine(text));
    wire::Failure failure;
    failure.text = sharedMessageText(SharedMessage::CannotDoIt);
    failure.shared = messageNumber(SharedMessage::CannotDoIt);
    return failure;
}

wire::Failure serverFailure(ServerMessage message, const QStringList &arguments, const QString &detail)
{
    // Logs the detail first, then answers with the message as toldFailure packs it.
    logFailureText(failureLogLine(detail));
    return toldFailure(message, arguments);
}

wire::Failure clientFailure(const std::exception &e)
{
    // Exceptions other than Refusal, and refusals that do not log their detail, take the text
    // path: a text that is a server message is passed on as that message, anything else is logged
    // and answered as CannotDoIt.
    const auto *refusal = dynamic_cast<const Refusal *>(&e);
    if (!refusal || !refusal->logsDetail())
        return clientFailure(refusal ? refusal->detail() : QString::fromUtf8(e.what()));
    // A refusal carrying a server message answers through serverFailure with all its arguments.
    if (refusal->server())
        return serverFailure(*refusal->server(), refusal->arguments(), refusal->detail());
    // A shared or window refusal: the detail is logged and the client is told what(), which is
    // already the catalogue text, with the argument and whichever message number is set; a shared
    // message is checked before a window one.
    logFailureText(failureLogLine(refusal->detail()));
    wire::Failure failure;
    failure.text = QString::fromUtf8(e.what());
    failure.argument = refusal->argument();
    if (refusal->message())
        failure.shared = messageNumber(*refusal->message());
    else if (refusal->window())
        failure.window = messageNumber(*refusal->window());
    return failure;
}

void refuse(const QString &detail)
{
    // Each refuse function throws and never returns; the Refusal constructor it picks decides what
    // the client is told and what is logged.
    throw Refusal(detail);
}

void refuse(SharedMessage message, const QString &detail)
{
    // A shared message with no catalogue text falls back to the detail as the answer, with nothing
    // logged separately.
    throw Refusal(message, detail);
}

void refuse(ServerMessage message, const QStringList &arguments, const QString &detail)
{
    // The refusal always logs its detail and answers with the filled server message.
    throw Refusal(message, arguments, detail);
}

void refuseAsWindow(WindowMessage windowMessage, const QString &detail)
{
    // The WindowText argument is left empty, so CannotSaveBecause would begin with its fixed
    // ending alone.
    throw Refusal(Refusal::WindowText{windowMessage}, detail);
}

void refuseAsWindowWith(WindowMessage windowMessage, const QString &argument, const QString &detail)
{
    // The argument fills the window text where it takes one and travels with the failure in every
    // case.
    throw Refusal(Refusal::WindowText{windowMessage, argument}, detail);
}

void refuseNamingFile(SharedMessage message, const QString &fileName, const QString &detail)
{
    // The file name follows the message text in what() and travels as the argument, but only when
    // the message has catalogue text.
    throw Refusal(message, detail, fileName);
}

void refuseNamingFile(const QString &shown, const QString &fileName, const QString &detail)
{
    // shown must equal a catalogue template exactly for the failure to carry a server message
    // number; otherwise it is answered through the text path.
    throw Refusal(Refusal::FileText{shown, fileName}, detail);
}

} // namespace korvalis
