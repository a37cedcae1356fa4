// The main window's menu bar, toolbar and the two pop-up menus, built from
// tables: each entry has its name, caption, shortcut and hint, and the name
// of the handler it runs. Handlers are found by name (runHandler): a slot of
// TMainForm with that name when there is one, else the command of this
// file's table, else the entry is not built yet (shared message 49).

#include "client/shell/application.h"
#include "client/shell/baseform.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/menuicons.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/registry.h"
#include "ui_mainform.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

namespace korvalis {

namespace {

// The registry key under which every option's mark is kept; SetBoolRegval writes one value on each
// toggle and SetAlarm reads them all back at start, creating the key when it is missing.
const QString kInfo = QStringLiteral("Korvalis\\Info");

// How buildMenu treats a row: a menu becomes a QMenu that later rows can name as parent, a command
// connects to runHandler, and an option becomes a checkable action that writes its mark.
enum class Kind
{
    Menu, // a menu of the bar or a submenu
    // A plain entry whose handler name goes through runHandler; it is the only kind given an icon
    // from menuIcon.
    Command,
    Option // a check entry that keeps its mark under "Korvalis\Info"
};

// Marks a hint that is the entry's caption.
constexpr const char16_t *kCaption = u"=";

// One entry of the main menu. buildMenu reads kMenu top to bottom and looks a parent up among the
// menus already built, so a row's parent must appear earlier in the table.
struct MenuRow
{
    // Object name of the action, and the key under which the entry is stored in m_items,
    // m_handlerOf and, for options, m_optionValues.
    const char *name;
    const char *parent; // null: a menu of the bar
    Kind kind;
    const char16_t *caption;
    // Parsed by QKeySequence; an empty string leaves the entry without a key.
    const char *shortcut = "";
    // Compared to kCaption by address, not by text, so only rows that use kCaption itself show
    // their caption as the status tip; any other text is shown as given.
    const char16_t *hint = u"";
    // The handler's name; for an option, the registry value it keeps.
    const char *handler = nullptr;
    // Hidden entries are still built and stored by name, so code that finds them by name can still
    // enable, check or trigger them.
    bool visible = true;
};

// In menu order; the bar is right to left, so the first menu stands at the
// right-hand end.
const MenuRow kMenu[] = {
    // ---- "پرونده"
    {"N3", nullptr, Kind::Menu, u"پرونده"},
    {"N5", "N3", Kind::Command, u"خريد", "F2", kCaption, "N5Click"},
    {"N6", "N3", Kind::Command, u"فروش", "F3", kCaption, "N6Click"},
    {"N144", "N3", Kind::Command, u"فروش سريع", "Ctrl+F3", u"", "N144Click"},
    {"N7", "N3", Kind::Command, u"مرجوعي از خريدار", "Shift+F3", u"مرجوعي اجناس فروخته شده", "N7Click"},
    {"N8", "N3", Kind::Command, u"مرجوعي به فروشنده", "Shift+F2", u"مرجوعي اجناس خريداري شده", "N8Click"},
    {"N119", "N3", Kind::Command, u"تعيين انبار فعال", "F9", kCaption, "N119Click"},
    {"N123", "N3", Kind::Command, u"تعيين صندوق فعال", "", kCaption, "N123Click"},
    {"N120", "N3", Kind::Command, u"ارسال به ساير انبارها", "", kCaption, "N120Click"},
    {"N137", "N3", Kind::Command, u"تنظيم تاريخ", "", u"", "N137Click"},
    {"N53", "N3", Kind::Command, u"صدور پيش فاكتور", "", kCaption, "N53Click"},
    {"N54", "N3", Kind::Command, u"ثبت/چاپ پيش فاكتور", "", u"ثبت و يا چاپ پيش فاكتور", "N54Click"},
    {"N244", "N3", Kind::Command, u"چاپ بارکد", "", u"", "N244Click"},
    {"N114", "N3", Kind::Command, u"ماشين حساب", "F11", kCaption, "N114Click"},
    {"N138", "N3", Kind::Command, u"تغيير كاربر", "", u"", "N138Click"},
    {"N10", "N3", Kind::Command, u"خروج", "Ctrl+Q", u"خروج از برنامه", "N10Click"},
    // ---- "حسابداري"
    {"N17", nullptr, Kind::Menu, u"حسابداري"},
    {"N89", "N17", Kind::Menu, u"چک و بانک"},
    {"N32", "N89", Kind::Command, u"پرداخت چك", "F4", u"پرداخت چك به طرف حسابها", "N32Click"},
    {"N33", "N89", Kind::Command, u"دريافت چك", "F5", u"دريافت چك از طرف حسابها", "N33Click"},
    {"N35", "N89", Kind::Command, u"فروش چك", "Shift+F4", u"فروش چك به طرف حسابها", "N35Click"},
    {"N36", "N89", Kind::Command, u"برگشت چك", "Shift+F5", u"برگشت چكهاي فروخته شده", "N36Click"},
    {"N51", "N89", Kind::Command, u"برگشت چكهاي پرداختي", "", kCaption, "N51Click"},
    {"N38", "N89", Kind::Command, u"پرداخت وجه/چک", "Ctrl+P", u"پرداختهاي متفرقه(وجه نقد و يا چك)",
     "N45Click"},
    {"N181", "N89", Kind::Command, u"انتقال از بانک به بانک(چک)", "", u"", "N181Click"},
    {"N180", "N89", Kind::Command, u"انتقال از بانک به بانک(خود پرداز)", "", u"", "N180Click"},
    {"N187", "N89", Kind::Command, u"پرداخت هزينه از بانک(چک)", "", u"", "N187Click"},
    {"Payment", "N89", Kind::Command, u"پرداخت هزينه از بانک(خودپرداز)", "", u"", "PaymentClick"},
    {"N229", "N89", Kind::Command, u"پرداخت به طرف حساب(خود پرداز)", "", u"", "N229Click"},
    {"N243", "N89", Kind::Command, u"وصول چک", "", u"", "N219Click"},
    {"N176", "N17", Kind::Menu, u"امور نقدي و صندوق"},
    {"N44", "N176", Kind::Command, u"دريافت وجه", "Ctrl+G", u"دريافتهاي متفرقه(وجه نقد)", "N44Click"},
    {"N45", "N176", Kind::Command, u"پرداخت وجه", "Ctrl+P", u"پرداختهاي متفرقه(وجه نقد و يا چك)", "N45Click"},
    {"N178", "N176", Kind::Command, u"واريز به حساب بانکي", "", u"", "N178Click"},
    {"N110", "N176", Kind::Command, u"دريافت از بانک( چک)", "", u"", "N110Click"},
    {"N186", "N176", Kind::Command, u"دريافت از بانک( خود پرداز)", "", u"", "N186Click"},
    {"N42", "N176", Kind::Command, u"انتقال از صندوق به صندوق", "", u"", "N42Click"},
    {"N179", "N176", Kind::Command, u"پرداخت هزينه", "", u"", "N179Click"},
    {"N183", "N176", Kind::Command, u"پرداخت به طرف حساب", "", u"", "N183Click"},
    {"N184", "N176", Kind::Command, u"دريافت از طرف حساب/مشتري", "", u"", "N184Click"},
    {"N139", "N176", Kind::Command, u"انتقال وجه", "", u"", "N139Click"},
    {"N39", "N17", Kind::Command, u"ارسال حواله", "Ctrl+H", kCaption, "N39Click"},
    {"N40", "N17", Kind::Command, u"دريافت حواله", "Ctrl+Alt+H", kCaption, "N40Click"},
    {"N47", "N17", Kind::Command, u"صدور سند حسابداري", "Ctrl+S", u"صدور سند حسابداري به صورت دستي",
     "N47Click"},
    {"N177", "N17", Kind::Menu, u"معرفي حسابهاي جديد"},
    {"N49", "N177", Kind::Command, u"شماره حساب جديد(حساب معين)", "Ctrl+C", kCaption, "N49Click"},
    {"N146", "N177", Kind::Command, u"شماره حساب جديد(حساب تفضيلي)", "", u"", "N146Click"},
    {"N239", "N177", Kind::Command, u"صندوق جديد", "", u"", "N239Click"},
    {"N189", "N17", Kind::Menu, u"حسابهاي افتتاحيه"},
    {"N191", "N189", Kind::Command, u"وارد نمودن بدهي از قبل مشتريان", "", u"", "N191Click"},
    {"N192", "N189", Kind::Command, u"وارد نمودن طلب از قبل مشتريان", "", u"", "N192Click"},
    {"N193", "N189", Kind::Command, u"افزايش موجودي از قبل صندوق", "", u"", "N193Click"},
    {"N194", "N189", Kind::Command, u"کاهش موجودي از قبل صندوق ", "", u"", "N194Click"},
    {"N197", "N189", Kind::Command, u"افزايش موجودي از قبل بانک", "", u"", "N197Click"},
    {"N198", "N189", Kind::Command, u"کاهش موجودي از قبل بانک", "", u"", "N198Click"},
    // ---- "گزارشات"
    {"N18", nullptr, Kind::Menu, u"گزارشات"},
    {"N37", "N18", Kind::Menu, u"گزارشات حسابداري", "", kCaption},
    {"N81", "N37", Kind::Command, u"اسناد حسابداري", "Ctrl+Alt+S", u"", "N81Click"},
    {"N92", "N37", Kind::Command, u"صورتحساب افراد(دفتر معين)", "F7", u"", "N92Click"},
    {"N83", "N37", Kind::Command, u"وضعيت گردش يک حساب(دفتر معين)", "Ctrl+F7", u"", "N83Click"},
    {"N200", "N37", Kind::Command, u"وضعيت گردش حساب روز", "", u"", "N200Click"},
    {"N84", "N37", Kind::Command, u"وضعيت گردش كليه حسابها(دفتر روزنامه)", "", u"", "N84Click"},
    {"N147", "N37", Kind::Command, u"وضعيت گردش حسابهاي تفضيلي", "", u"", "N147Click"},
    {"N85", "N37", Kind::Command, u"وضعيت گردش يك حساب كل(دفتر کل)", "", u"", "N85Click"},
    {"N86", "N37", Kind::Command, u"وضعيت گردش كلي يك حساب كل", "", u"", "N86Click"},
    {"N87", "N37", Kind::Command, u"وضعيت گردش حسابهاي كل", "", u"", "N87Click"},
    {"N190", "N37", Kind::Command, u"وضعيت گردش حسابها(تراز 4 ستوني)", "", u"", "N190Click"},
    {"N126", "N37", Kind::Command, u"ترازنامه و صورتحساب سود و زيان", "", u"", "N126Click"},
    {"N90", "N37", Kind::Command, u"ليست بدهكاران و بستانكاران", "", u"", "N90Click"},
    {"N157", "N37", Kind::Command, u"بدهكاران و بستانكاران(طرف حسابها)", "", u"", "N157Click"},
    {"N132", "N37", Kind::Command, u"سررسيد طرف حسابها", "", u"", "N132Click"},
    {"N174", "N18", Kind::Menu, u"ساير گزارشات"},
    {"N173", "N174", Kind::Command, u"توليد گزارش", "", u"", "N173Click", false},
    {"N163", "N18", Kind::Command, u"اطلاعات طرف حسابها", "", u"", "N163Click"},
    {"N66", "N18", Kind::Command, u"مشاهده فاكتورهاي خريد", "Ctrl+K", kCaption, "N66Click"},
    {"N67", "N18", Kind::Command, u"مشاهده فاكتور هاي فروش", "Ctrl+F", kCaption, "N67Click"},
    {"N151", "N18", Kind::Command, u"پيگيري شماره سريالها", "", u"", "N151Click", false},
    {"N69", "N18", Kind::Command, u"حواله هاي صادره و وارده", "", kCaption, "N69Click"},
    {"N237", "N18", Kind::Command, u"شاخص کالا و گزارشات ويژه سود و زيان", "", u"", "N237Click"},
    {"N71", "N18", Kind::Command, u"ميزان فروش اجناس", "", kCaption, "N71Click"},
    {"N77", "N18", Kind::Command, u"ميزان مرجوعي اجناس", "", kCaption, "N77Click"},
    {"N108", "N18", Kind::Command, u"گزارش انبار", "", u"", "N108Click"},
    {"N112", "N18", Kind::Command, u"موجودي ريالي انبار", "", u"", "N112Click"},
    {"N109", "N18", Kind::Command, u"گزارش خريد و فروش", "", u"", "N109Click"},
    {"N94", "N18", Kind::Command, u"موجودي اجناس", "Ctrl+M", kCaption, "N94Click"},
    {"N95", "N18", Kind::Command, u"ليست اجناس مورد نياز", "Ctrl+R", kCaption, "N95Click"},
    {"N96", "N18", Kind::Command, u"ليست اجناس مازاد", "", kCaption, "N96Click"},
    {"N247", "N18", Kind::Command, u"دريافت گزارشات جديد", "", u"", "N247Click"},
    {"N248", "N18", Kind::Command, u"استخراج گزارشات", "", u"", "N248Click"},
    // ---- "اطلاعات"
    {"N11", nullptr, Kind::Menu, u"اطلاعات"},
    {"N12", "N11", Kind::Command, u"طرف حساب جديد", "Ctrl+N", u"معرفي طرف حساب جديد", "N12Click"},
    {"N14", "N11", Kind::Command, u"تغيير اطلاعات طرف حسابها", "Ctrl+Alt+N", kCaption, "N14Click"},
    {"N161", "N11", Kind::Command, u"گروه طرف حسابها", "", u"", "N161Click"},
    {"N15", "N11", Kind::Command, u"اجناس جديد", "Ctrl+I", u"معرفي اجناس جديد", "N15Click"},
    {"N171", "N11", Kind::Command, u"گروه اجناس", "", u"", "N171Click"},
    {"N152", "N11", Kind::Command, u"معرفي خدمات", "", u"", "N152Click"},
    {"N16", "N11", Kind::Command, u"تغيير اطلاعات اجناس", "Ctrl+Alt+I", kCaption, "N16Click"},
    {"N142", "N11", Kind::Command, u"تغيير قيمت فروش", "", u"", "N142Click"},
    {"N201", "N11", Kind::Command, u"تنطيم باركد", "", u"", "N201Click"},
    {"N30", "N11", Kind::Command, u"حساب بانكي جديد", "Ctrl+B", u"معرفي حساب بانكي جديد", "N30Click"},
    {"N31", "N11", Kind::Command, u"تغيير اطلاعات حسابهاي بانكي", "", kCaption, "N31Click"},
    {"N149", "N11", Kind::Command, u"حذف و تغييركد حسابهاي كل, معين و تفضيلي", "", u"", "N149Click"},
    // ---- "تنظيمات"
    {"N79", nullptr, Kind::Menu, u"تنظيمات"},
    {"N80", "N79", Kind::Command, u"تنظيمات فاكتور", "", kCaption, "N80Click"},
    {"N254", "N79", Kind::Command, u"تنظيمات ويژه فاکتور", "", u"", "N254Click"},
    {"N9", "N79", Kind::Command, u"ساير تنظيمات", "", kCaption, "N9Click"},
    {"N230", "N79", Kind::Option, u"استفاده از فونتهاي پر رنگ", "", u"", "BoldFont"},
    {"N238", "N79", Kind::Option, u"مشاهده پيش نمايش قبل از چاپ اطلاعات", "", u"", "Preview"},
    {"SelIsNesie", "N79", Kind::Option, u"تسويه پيش فرض فاکتور فروش به صورت غير نقدي", "", u"", "SelIsNesie"},
    {"BuyIsNesie", "N79", Kind::Option, u"تسويه پيش فرض فاکتور خريد به صورت غير نقدي", "", u"", "BuyIsNesie"},
    {"N245", "N79", Kind::Option, u"چاپ رسيد /حواله  انبار", "", u"", "RHStorage"},
    {"N250", "N79", Kind::Option, u"خط کشي افقي در چاپ ساير گزارشات", "", u"", "PrintRowLine"},
    {"N251", "N79", Kind::Option, u"خط کشي عمودي در چاپ ساير گزارشات", "", u"", "PrintColumnLine"},
    {"N255", "N79", Kind::Option, u"کنترل کمبود موجودي در فروش سريع", "", u"", "SelFrom2ItemNumCheck"},
    {"N203", "N79", Kind::Command, u"تغيير عنوان دوره مالي", "", u"", "N203Click"},
    {"N240", "N79", Kind::Command, u"تغيير تاريخ شروع دوره مالي", "", u"", "N240Click"},
    {"N241", "N79", Kind::Command, u"تغيير تاريخ پايان دوره مالي", "", u"", "N241Click"},
    {"N111", "N79", Kind::Option, u"اعلام كمبود موجودي", "", u"", "alarm"},
    {"N128", "N79", Kind::Option, u"اعلام چكهاي قابل وصول", "", u"", "CAlarm"},
    // Not a self-checking entry: its handler flips the stored value.
    {"N150", "N79", Kind::Command, u"شماره سريال اجناس", "", u"", "N150Click", false},
    {"N169", "N79", Kind::Option, u"جزئيات قيمتها هنگام فروش", "", u"", "PriceDetail"},
    {"N257", "N79", Kind::Option, u"محاسبه کردن آخرين خريد /فروش به طرف حساب", "", u"", "LastSellPrice"},
    {"N154", "N79", Kind::Option, u"تهيه نسخه پشتيبان هنگام خروج", "", u"", "BKOnExit"},
    {"N168", "N79", Kind::Option, u"سؤال هنگام خروج", "", u"", "QuestionOnExit"},
    {"N167", "N79", Kind::Option, u"پخش صدا هنگام ورود و خروج", "", u"", "Sound"},
    {"N28", "N79", Kind::Command, u"محل سرويس دهنده", "", u"تعيين محل سرويس دهنده", "N28Click"},
    // ---- "عمليات دوره اي"
    {"N210", nullptr, Kind::Menu, u"عمليات دوره اي"},
    {"N207", "N210", Kind::Command, u"انتخاب دوره هاي مالي", "", u"", "N207Click"},
    {"N211", "N210", Kind::Command, u"انبار گرداني", "", u"", "N211Click"},
    {"N224", "N210", Kind::Command, u"ايجاد دوره مالي بعد", "", u"", "N224Click"},
    {"N215", "N210", Kind::Command, u"انتقال سرفصلها و تعاريف به دوره بعد", "", u"", "N215Click"},
    {"N216", "N210", Kind::Command, u"انتقال مانده حسابها و موجوديها به دوره بعد", "", u"", "N216Click"},
    {"N256", "N210", Kind::Command, u"تنظيمات نهائي دوره بعد", "", u"", "N256Click"},
    {"N223", "N210", Kind::Command, u"انصراف از دوره بعد ايجاد شده", "", u"", "N223Click"},
    {"N249", "N210", Kind::Command, u"غير فعال نمودن دوره جاري و فعال نمودن دوره بعد", "", u"", "N249Click"},
    // ---- "پشتيباني"
    {"N133", nullptr, Kind::Menu, u"پشتيباني"},
    {"N134", "N133", Kind::Command, u"تهيه نسخه پشتيبان", "Ctrl+F2", u"", "N134Click"},
    {"N135", "N133", Kind::Command, u"مشاهده نسخه پشتيبان", "", u"", "N135Click"},
    {"N205", "N133", Kind::Command, u"حذف اطلاعات مالي", "", u"", "N205Click"},
    {"N221", "N133", Kind::Command, u"بازيابي اطلاعات پشتيبان", "", u"", "N221Click"},
    {"N234", "N133", Kind::Command, u"تهيه نسخه پشتيبان از تنطيمات نرم افزار", "", u"", "N234Click"},
    {"N235", "N133", Kind::Command, u"بازيابي تنظيمات از نسخه پشتيبان", "", u"", "N235Click"},
    // ---- "كاربر"
    {"N23", nullptr, Kind::Menu, u"كاربر"},
    {"N26", "N23", Kind::Command, u"تغيير رمز", "Ctrl+Alt+O", kCaption, "N26Click"},
    {"N98", "N23", Kind::Command, u"تعيين سطح دسترسي", "", kCaption, "N98Click"},
    {"N115", "N23", Kind::Command, u"سطح دسترسي انبارها", "", u"تعيين ميزان دسترسي كاربران به انبارها",
     "N115Click"},
    {"N252", "N23", Kind::Command, u"تعيين سطح دسترسي حسابهاي معين", "", u"", "N252Click"},
    // ---- "راهنما"
    {"N19", nullptr, Kind::Menu, u"راهنما"},
    {"N20", "N19", Kind::Command, u"راهنما", "F1", u"", "N20Click"},
    {"N170", "N19", Kind::Command, u"راهنماي تصويري", "Ctrl+F1", u"", "N170Click"},
    {"N141", "N19", Kind::Command, u"شرايط استفاده از نرم افزار"},
    {"N22", "N19", Kind::Command, u"درباره", "Shift+F1", u"", "N22Click"},
    {"N258", "N19", Kind::Command, u"شرايط استفاده از نرم افزار", "", u"", "N258Click"},
};

// One toolbar button; buildToolBar adds them in table order and registers each under its name in
// m_buttons and m_handlerOf.
struct ButtonRow
{
    const char *name;
    const char16_t *caption;
    const char16_t *hint; // empty: the caption
    // Run through runHandler on click; several buttons reuse a menu entry's handler name, e.g.
    // SpeedButton19 runs "N6Click" like the sale entry N6.
    const char *handler;
};

// From the right-hand edge of the bar to the left.
const ButtonRow kToolBar[] = {
    {"SpeedButton19", u"فروش", u"", "N6Click"},
    {"SpeedButton18", u"خريد", u"", "N5Click"},
    {"SpeedButton17", u"صندوق", u"دريافت", "SpeedButton17Click"},
    {"SpeedButton12", u"چک و بانک", u"وصول چك", "PassCheck"},
    {"SpeedButton15", u"صورتحساب", u"", "N92Click"},
    {"SpeedButton1", u"سرفصلها ", u"سرفصل حسابها", "SpeedButton1Click"},
    {"SpeedButton2", u"انبار/اجناس", u"", "SpeedButton2Click"},
    {"SpeedButton11", u"دفترچه تلفن", u"", "SpeedButton9Click"},
    {"SpeedButton10", u"خروج", u"", "N10Click"},
    {"SpeedButton20", u"", u"تنظيمات نرم افزار", "SpeedButton21Click"},
};

// One entry of a pop-up menu; fill uses follows when it is set and handler only when it is not.
struct PopupRow
{
    const char *name;
    const char16_t *caption;
    const char *follows; // the main-menu entry whose handler it shares
    const char *handler; // else: its own handler
};

// The picture's pop-up: fourteen rows borrow a main entry's handler and icon, while N218 and N219
// name their own handlers.
const PopupRow kBuySelPopup[] = {
    {"N155", u"خريد", "N5", nullptr},
    {"MenuItem1", u"فروش", "N6", nullptr},
    {"MenuItem7", u"وضعيت گردش يك حساب", "N83", nullptr},
    {"N93", u"اسناد حسابداري", "N81", nullptr},
    {"MenuItem2", u"مرجوعي به فروشنده", "N8", nullptr},
    {"N158", u"مرجوعي از خريدار", "N7", nullptr},
    {"N164", u"اطلاعات طرف حسابها", "N163", nullptr},
    {"MenuItem4", u"طرف حساب جديد", "N12", nullptr},
    {"MenuItem5", u"اجناس جديد", "N15", nullptr},
    {"MenuItem9", u"گزارش خريد و فروش", "N109", nullptr},
    {"MenuItem10", u"گزارش انبار", "N108", nullptr},
    {"N159", u"مشاهده فاكتور هاي خريد", "N66", nullptr},
    {"N160", u"مشاهده فاكتورهاي فروش", "N67", nullptr},
    {"MenuItem12", u"موجودي انبار", "N94", nullptr},
    {"N218", u"صندوق", nullptr, "SpeedButton17Click"},
    {"N219", u"چک و بانک", nullptr, "N219Click"},
};

// Every row here follows a main-menu entry; StoragePopupPopup relies on this row order, testing
// the first three with itemOffered and the last two with their entry's enabled state.
const PopupRow kStoragePopup[] = {
    {"MenuItem13", u"گزارش انبار", "N108", nullptr},
    {"MenuItem14", u"گزارش خريد و فروش", "N109", nullptr},
    {"MenuItem16", u"تغيير مشخصات", "N16", nullptr},
    {"Menu100", u"ميزان فروش اجناس", "N71", nullptr},
    {"MenuItem18", u"ميزان مرجوعي اجناس", "N77", nullptr},
};

// The picture's double click chooses the quick sale.
class PictureClicks : public QObject
{
public:
    // Parented to the main window, so Qt deletes the filter with it; the pointer is kept to reach
    // the quick-sale entry at click time.
    PictureClicks(TMainForm *main) : QObject(main), m_main(main) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only double clicks are handled here; every other event passes on to the default
        // filtering.
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The entry is looked up on each double click and triggered only while enabled, so an
            // access level that disabled N144 also blocks the quick sale through the picture.
            if (QAction *quickSale = m_main->item(QStringLiteral("N144"));
                quickSale && quickSale->isEnabled())
                quickSale->trigger();
            // Consumed even when the quick sale is disabled or absent, so the double click never
            // reaches the picture itself.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm *m_main;
};

} // namespace

// Builds the menu bar from kMenu, then the two pop-ups from their tables, then wires the picture.
// The order matters: buildCommands runs before any entry is wired, and the pop-ups are filled only
// after m_handlerOf holds every main-menu handler they borrow.
void TMainForm::buildMenu()
{
    buildCommands();
    installIconTheme();
    // Remembers the first action given Ctrl+P. In kMenu N38 comes first and takes the key; when
    // N45 arrives the pointer is set, so N45 only shows the key text. Both rows run "N45Click".
    QAction *paymentKey = nullptr;
    for (const MenuRow &row : kMenu) {
        const QString name = QString::fromLatin1(row.name);
        const QString caption = QString::fromUtf16(row.caption);
        QAction *action = nullptr;
        // A menu's parent is the bar when parent is null, else the already-built menu of that name
        // in m_menus.
        if (row.kind == Kind::Menu) {
            QWidget *above = row.parent
                                 ? static_cast<QWidget *>(m_menus.value(QString::fromLatin1(row.parent)))
                                 : static_cast<QWidget *>(ui->MainMenu1);
            // Parented to the menu or bar above, so Qt deletes it with its owner.
            auto *menu = new QMenu(caption, above);
            menu->setObjectName(name);
            if (row.parent)
                m_menus.value(QString::fromLatin1(row.parent))->addMenu(menu);
            else
                ui->MainMenu1->addMenu(menu);
            m_menus.insert(name, menu);
            // The submenu's own action is what gets the object name, status tip and visibility
            // below, and is stored in m_items like a command.
            action = menu->menuAction();
        } else {
            QMenu *parent = m_menus.value(QString::fromLatin1(row.parent));
            action = parent->addAction(caption);
            // Qt flips the mark before emitting triggered, so the lambda receives the new state
            // and writes it under kInfo at once.
            if (row.kind == Kind::Option) {
                action->setCheckable(true);
                const QString value = QString::fromLatin1(row.handler);
                connect(action, &QAction::triggered, this,
                        [this, value](bool on) { SetBoolRegval(value, on); });
                // Maps entry name to registry value name, e.g. N111 to "alarm", so SetAlarm can
                // find the entry of each value it reads.
                m_optionValues.insert(name, value);
            } else if (row.handler) {
                // The serial-number entry carries a mark its handler sets.
                action->setCheckable(name == QLatin1String("N150"));
                const QString handler = QString::fromLatin1(row.handler);
                // Recorded so the pop-ups can borrow this handler by entry name and handlerOf can
                // report it.
                m_handlerOf.insert(name, handler);
                connect(action, &QAction::triggered, this, [this, handler] { runHandler(handler); });
            }
        }
        action->setObjectName(name);
        // Menus and options get no icon; only command rows do.
        if (row.kind == Kind::Command)
            action->setIcon(menuIcon(name));
        if (*row.shortcut) {
            const QKeySequence key(QString::fromLatin1(row.shortcut));
            // Two entries share Ctrl+P; one action holds the key so that it
            // runs the payments once, the other shows it.
            if (key == QKeySequence(QStringLiteral("Ctrl+P")) && paymentKey)
                action->setText(caption + QLatin1Char('\t') + key.toString(QKeySequence::NativeText));
            else
                action->setShortcut(key);
            if (key == QKeySequence(QStringLiteral("Ctrl+P")))
                paymentKey = action;
        }
        const QString hint = row.hint == kCaption ? caption : QString::fromUtf16(row.hint);
        action->setStatusTip(hint);
        action->setVisible(row.visible);
        // Every row, menus included, lands in m_items under its name; a repeated name would
        // replace the earlier action in the map.
        m_items.insert(name, action);
    }

    // The pop-up menus of the main picture and of the item lists.
    BuySelPopup = new QMenu(this);
    BuySelPopup->setObjectName(QStringLiteral("BuySelPopup"));
    StoragePopup = new QMenu(this);
    StoragePopup->setObjectName(QStringLiteral("StoragePopup"));
    // A generic lambda, so one body fills both tables. A row with follows copies the main entry's
    // icon and handler name: MenuItem1, following N6, runs "N6Click".
    const auto fill = [this](QMenu *popup, const auto &rows) {
        for (const PopupRow &row : rows) {
            QAction *action = popup->addAction(QString::fromUtf16(row.caption));
            const QString name = QString::fromLatin1(row.name);
            if (row.follows)
                action->setIcon(menuIcon(QString::fromLatin1(row.follows)));
            action->setObjectName(name);
            // Read from m_handlerOf, which by now holds the handler of every main-menu command
            // row.
            const QString handler = row.follows ? m_handlerOf.value(QString::fromLatin1(row.follows))
                                                : QString::fromLatin1(row.handler);
            m_handlerOf.insert(name, handler);
            connect(action, &QAction::triggered, this, [this, handler] { runHandler(handler); });
            m_popupItems.insert(name, action);
        }
    };
    fill(BuySelPopup, kBuySelPopup);
    fill(StoragePopup, kStoragePopup);
    // The pop-up entries' enabled state is recomputed each time a pop-up is about to show, so it
    // reflects the main entries as they stand then.
    connect(BuySelPopup, &QMenu::aboutToShow, this, &TMainForm::BuySelPopupPopup);
    connect(StoragePopup, &QMenu::aboutToShow, this, &TMainForm::StoragePopupPopup);

    // The picture asks for its menu through a signal; the position is mapped to global coordinates
    // because QMenu::popup expects screen coordinates.
    ui->Image1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->Image1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { BuySelPopup->popup(ui->Image1->mapToGlobal(at)); });
    ui->Image1->installEventFilter(new PictureClicks(this));
}

// Adds the buttons to ToolBar2 in kToolBar order and keeps each in m_buttons under its name.
void TMainForm::buildToolBar()
{
    for (const ButtonRow &row : kToolBar) {
        const QString name = QString::fromLatin1(row.name);
        // The expanding spacer takes the free width, pushing SpeedButton20 to the far end of the
        // bar.
        if (name == QLatin1String("SpeedButton20")) {
            // The settings button stands alone at the left-hand end.
            auto *spacer = new QWidget(ui->ToolBar2);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            ui->ToolBar2->addWidget(spacer);
        }
        auto *button = new QToolButton(ui->ToolBar2);
        button->setObjectName(name);
        button->setText(QString::fromUtf16(row.caption));
        button->setIcon(menuIcon(name));
        button->setIconSize(QSize(32, 32));
        // SpeedButton20 has an empty caption, so its hint is its only text; rows with an empty
        // hint fall back to the caption, e.g. SpeedButton19.
        const QString hint = *row.hint ? QString::fromUtf16(row.hint) : button->text();
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumSize(60, 55);
        button->setAutoRaise(true);
        const QString handler = QString::fromLatin1(row.handler);
        // Buttons share m_handlerOf with menu and pop-up entries, so handlerOf answers for any of
        // the three by name.
        m_handlerOf.insert(name, handler);
        connect(button, &QToolButton::clicked, this, [this, handler] { runHandler(handler); });
        ui->ToolBar2->addWidget(button);
        m_buttons.insert(name, button);
    }
}

// Empty string for a name that was never registered, such as a menu or an option entry.
QString TMainForm::handlerOf(const QString &name) const
{
    return m_handlerOf.value(name);
}

// Null for a name in neither pop-up table.
QAction *TMainForm::popupItem(const QString &name) const
{
    return m_popupItems.value(name);
}

// Returns true when a handler ran. A slot is looked up by its exact signature "name()", so only
// slots without parameters qualify; invokeMethod's own result is passed back.
bool TMainForm::runHandler(const QString &handler)
{
    // A slot of the main window by that name comes first: an area adds its
    // command as a TMainForm slot and the entries of that name use it.
    const QByteArray signature = handler.toLatin1() + "()";
    if (metaObject()->indexOfMethod(signature.constData()) >= 0)
        return QMetaObject::invokeMethod(this, handler.toLatin1().constData());
    // Second choice: a callable kept in m_commands under the handler name, called directly.
    const auto it = m_commands.constFind(handler);
    if (it != m_commands.constEnd()) {
        (*it)();
        return true;
    }
    // Neither found: the shared "not built" message is shown when MB is set, and false is
    // returned.
    if (MB)
        MB->CreateError(SharedMessage::NotBuilt, QString());
    return false;
}

void TMainForm::BuySelPopupPopup()
{
    // The first fourteen entries follow their main-menu entry.
    for (const PopupRow &row : kBuySelPopup) {
        // N218 and N219 have no main entry to follow and are left as they are.
        if (!row.follows)
            continue;
        // Enabled exactly when itemOffered accepts the followed entry, e.g. MenuItem7 takes
        // itemOffered("N83").
        m_popupItems.value(QString::fromLatin1(row.name))
            ->setEnabled(itemOffered(QString::fromLatin1(row.follows)));
    }
}

void TMainForm::StoragePopupPopup()
{
    int index = 0;
    for (const PopupRow &row : kStoragePopup) {
        const QString follows = QString::fromLatin1(row.follows);
        QAction *main = item(follows);
        // The first three need their entry offered, the last two enabled.
        const bool on = index < 3 ? itemOffered(follows) : main && main->isEnabled();
        // fill put every row of this table into m_popupItems, so the lookup finds an action.
        m_popupItems.value(QString::fromLatin1(row.name))->setEnabled(on);
        ++index;
    }
}

// ---- options ---------------------------------------------------------------------------

void TMainForm::SetBoolRegval(const QString &name, bool on)
{
    // A failed write is logged with the registry file's path but not shown; the entry keeps its
    // new mark either way.
    if (!Registry().writeBool(kInfo, name, on))
        AddException(
            QStringLiteral("Cannot write the value %1 of [%2] in %3").arg(name, kInfo, Registry().file()));
    // Runs after every option toggle, though only N238, N250 and N251 feed State.Print.
    takePrintOptions();
}

// Copies the three print options from the entries' marks into State.Print; SetAlarm ends with it
// so the print state matches what was read from the registry.
void TMainForm::takePrintOptions()
{
    State.Print.columnLines = itemChecked(QStringLiteral("N251"));
    State.Print.rowLines = itemChecked(QStringLiteral("N250"));
    State.Print.preview = itemChecked(QStringLiteral("N238"));
}

// Sets every option entry's mark from the registry at start, in kOrder. Each value is matched to
// its entry by name, ignoring case: "Alarm" finds N111, whose row keeps "alarm". "Serial" is
// mapped to N150 directly, since N150 is a command row and never enters m_optionValues.
void TMainForm::SetAlarm()
{
    // The sixteen options in their order; an absent value starts off and is
    // written; a value that cannot be read is logged and its entry keeps its
    // mark.
    static const char *const kOrder[] = {
        "Alarm",        "CAlarm",     "Serial",       "BKOnExit",        "QuestionOnExit",
        "PriceDetail",  "Preview",    "PrintRowLine", "PrintColumnLine", "SelFrom2ItemNumCheck",
        "SelIsNesie",   "BuyIsNesie", "BoldFont",     "Sound",           "RHStorage",
        "LastSellPrice"};
    // If the key neither exists nor can be created, the whole pass stops, leaving every mark and
    // State.Print untouched.
    Registry registry;
    if (!registry.keyExists(kInfo) && !registry.createKey(kInfo)) {
        AddException(QStringLiteral("Cannot open [%1] in %2").arg(kInfo, registry.file()));
        return;
    }
    for (const char *value : kOrder) {
        const QString name = QString::fromLatin1(value);
        QString entry = name == QLatin1String("Serial") ? QStringLiteral("N150") : QString();
        // Linear search over m_optionValues that stops at the first match; entry stays empty when
        // no row keeps this value.
        for (auto it = m_optionValues.constBegin(); entry.isEmpty() && it != m_optionValues.constEnd();
             ++it) {
            if (it.value().compare(name, Qt::CaseInsensitive) == 0)
                entry = it.key();
        }
        // Example: on a first run "Sound" is missing, so false is written and N167 is unchecked;
        // the next start finds the value and reads it.
        if (!registry.valueExists(kInfo, name)) {
            // A new home: the option starts off, and is written so that the
            // next start finds it.
            registry.writeBool(kInfo, name, false);
            // When no entry matched, the name passed is empty; the if skips a null result.
            if (QAction *a = item(entry))
                a->setChecked(false);
            continue;
        }
        bool ok = false;
        const bool on = registry.readBool(kInfo, name, false, &ok);
        if (!ok) {
            AddException(
                QStringLiteral("Cannot read the value %1 of [%2] in %3").arg(name, kInfo, registry.file()));
            // Skipping leaves the unreadable value in the registry as it is; nothing is written
            // over it.
            continue;
        }
        if (QAction *a = item(entry))
            a->setChecked(on);
    }
    // Runs even when some values failed, so State.Print takes the marks as they now stand.
    takePrintOptions();
}

} // namespace korvalis
