#pragma once

// What README.md quotes of the programs: every text in double quotes with
// Persian letters in it, a menu path ("A" > "B") as one quote, and where each
// must show. The client's test (tests/client/tst_readme.cpp) checks that
// every quote has a place here and the client's places; the telephone
// program's test (tests/phone/tst_phonewindows.cpp) checks its own. Tests
// that include this define KORVALIS_SOURCE_ROOT.

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testing {

// Where a quote of README shows.
enum class ReadmeShown
{
    ClientMenu,   // a path of the client's main menu
    ClientWindow, // a caption of a client window (title, label, button, box)
    PhoneMenu,    // a path of a menu of teldrum's main window, from its button
    PhoneWindow,  // a caption of a teldrum window
};

struct ReadmePlace
{
    const char16_t *quote; // a menu path's parts joined by " > "
    ReadmeShown shown;
    const char *window; // the window's class, for a caption
};

// A quote may show in several places; each is checked.
inline const QList<ReadmePlace> &readmePlaces()
{
    using enum ReadmeShown;
    static const QList<ReadmePlace> places{
        {u"شرايط استفاده از نرم افزار", ClientWindow, "TTermsForm1"},
        {u"تاييد", ClientWindow, "TTermsForm1"},
        {u"تاييد", ClientWindow, "TModifyUserForm1"},
        {u"تاييد", ClientWindow, "TBackUpForm1"},
        {u"افتتاحيه", ClientWindow, "TInitForm1"},
        {u"شروع", ClientWindow, "TInitForm1"},
        {u"پايان", ClientWindow, "TInitForm1"},
        {u"دوره مالي", ClientWindow, "TInitForm1"},
        {u"دوره هاي مالي", ClientWindow, "TBrowseAccForm1"},
        {u"ايجاد دوره مالي جديد...", ClientWindow, "TBrowseAccForm1"},
        {u"سطح دسترسي جديد...", ClientWindow, "TAccessLevelForm1"},
        {u"كلمه عبور:", ClientWindow, "TModifyUserForm1"},
        {u"تكرار كلمه عبور:", ClientWindow, "TModifyUserForm1"},
        {u"مسير:", ClientWindow, "TBackUpForm1"},
        {u"تنظيمات > تغيير تاريخ شروع دوره مالي", ClientMenu, nullptr},
        {u"تنظيمات > تغيير تاريخ پايان دوره مالي", ClientMenu, nullptr},
        {u"تنظيمات > تهيه نسخه پشتيبان هنگام خروج", ClientMenu, nullptr},
        {u"عمليات دوره اي > ايجاد دوره مالي بعد", ClientMenu, nullptr},
        {u"عمليات دوره اي > انتخاب دوره هاي مالي", ClientMenu, nullptr},
        {u"كاربر > تغيير رمز", ClientMenu, nullptr},
        {u"كاربر > تعيين سطح دسترسي", ClientMenu, nullptr},
        {u"راهنما > راهنما", ClientMenu, nullptr},
        {u"پشتيباني > تهيه نسخه پشتيبان", ClientMenu, nullptr},
        {u"پشتيباني > بازيابي اطلاعات پشتيبان", ClientMenu, nullptr},
        {u"اطلاعات > گروه طرف حسابها", ClientMenu, nullptr},
        {u"تنظيمات > ساير تنظيمات", PhoneMenu, nullptr},
        {u"تنظيمات > مودم", PhoneMenu, nullptr},
        {u"تنظيمات > صوتي", PhoneMenu, nullptr},
        {u"اعلام قيمت كالاها", PhoneWindow, "TOtherSettingForm"},
        {u"اعلام موجودي كالا", PhoneWindow, "TOtherSettingForm"},
        {u"اعلام مانده حساب", PhoneWindow, "TOtherSettingForm"},
        {u"فعال", PhoneWindow, "TModemSettingForm"},
    };
    return places;
}

// The places of one kind, as data rows: the quote and the window.
inline QList<ReadmePlace> readmePlaces(ReadmeShown shown)
{
    QList<ReadmePlace> out;
    for (const ReadmePlace &p : readmePlaces())
        if (p.shown == shown)
            out << p;
    return out;
}

// The quotes of README.md in the order they come, each once; empty when the
// file cannot be read.
inline QStringList readmeQuotes()
{
    QFile file(QStringLiteral(KORVALIS_SOURCE_ROOT "/README.md"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // A run of quoted texts joined by ">", or one quoted text.
    static const QRegularExpression path(QStringLiteral("\"([^\"\\n]+)\"(?:\\s*>\\s*\"[^\"\\n]+\")*"));
    static const QRegularExpression persian(QStringLiteral("\\p{Arabic}"));
    static const QRegularExpression part(QStringLiteral("\"([^\"\\n]+)\""));
    QStringList quotes;
    for (auto it = path.globalMatch(text); it.hasNext();) {
        const QString whole = it.next().captured(0);
        if (!whole.contains(persian))
            continue;
        QStringList parts;
        for (auto p = part.globalMatch(whole); p.hasNext();)
            parts << p.next().captured(1);
        const QString quote = parts.join(QStringLiteral(" > "));
        if (!quotes.contains(quote))
            quotes << quote;
    }
    return quotes;
}

} // namespace testing
