/*
 * Holds a fixed table of menu items and answers lookups over it. Each entry has a numeric code, an
 * item name and the name of the menu it hangs in. Names compare case-insensitively, and each
 * lookup scans the table from the start, so the first matching entry wins. menuCodesIn parses a
 * string of codes stored in fixed-width fields. menuItemAllowed walks from an item up through its
 * parent menus and refuses it when any code on that path is in the forbidden list.
 */
#include "platform/core/menucodes.h"

namespace korvalis {

const QList<MenuCode> &menuCodes()
{
    // Built once, on the first call, and never changed afterwards, so pointers handed out by
    // menuCodeEntry stay valid. A null parent marks a top-level menu. A parent name found in no
    // entry just ends the walk up. The parent links must form no cycle, or menuItemAllowed loops
    // forever.
    static const QList<MenuCode> table{
        // "پرونده"
        {22, u"N3", nullptr},
        {23, u"N5", u"N3"},
        {24, u"N6", u"N3"},
        {25, u"N144", u"N3"},
        {27, u"N7", u"N3"},
        {28, u"N8", u"N3"},
        {30, u"N119", u"N3"},
        {31, u"N123", u"N3"},
        {32, u"N120", u"N3"},
        {33, u"N137", u"N3"},
        {35, u"N53", u"N3"},
        {36, u"N54", u"N3"},
        {37, u"N244", u"N3"},
        {39, u"N114", u"N3"},
        {40, u"N138", u"N3"},
        {42, u"N10", u"N3"},
        // "حسابداري"
        {43, u"N17", nullptr},
        {44, u"N89", u"N17"},
        {45, u"N32", u"N89"},
        {46, u"N33", u"N89"},
        {48, u"N35", u"N89"},
        {49, u"N36", u"N89"},
        {50, u"N51", u"N89"},
        {51, u"N38", u"N89"},
        {53, u"N181", u"N89"},
        {54, u"N180", u"N89"},
        {55, u"N187", u"N89"},
        {56, u"Payment", u"N89"},
        {57, u"N229", u"N89"},
        {59, u"N243", u"N89"},
        {61, u"N176", u"N17"},
        {62, u"N44", u"N176"},
        {63, u"N45", u"N176"},
        {65, u"N178", u"N176"},
        {66, u"N110", u"N176"},
        {67, u"N186", u"N176"},
        {68, u"N42", u"N176"},
        {70, u"N179", u"N176"},
        {71, u"N183", u"N176"},
        {72, u"N184", u"N176"},
        {74, u"N139", u"N176"},
        {76, u"N39", u"N17"},
        {77, u"N40", u"N17"},
        {79, u"N47", u"N17"},
        {81, u"N177", u"N17"},
        {82, u"N49", u"N177"},
        {83, u"N50", u"N177"},
        {84, u"N146", u"N177"},
        {85, u"N239", u"N177"},
        {87, u"N189", u"N17"},
        {88, u"N191", u"N189"},
        {89, u"N192", u"N189"},
        {91, u"N193", u"N189"},
        {92, u"N194", u"N189"},
        {94, u"N197", u"N189"},
        {95, u"N198", u"N189"},
        // "گزارشات"
        {96, u"N18", nullptr},
        {97, u"N37", u"N18"},
        {98, u"N81", u"N37"},
        {100, u"N92", u"N37"},
        {102, u"N83", u"N37"},
        {103, u"N200", u"N37"},
        {104, u"N84", u"N37"},
        {105, u"N147", u"N37"},
        {106, u"N85", u"N37"},
        {107, u"N86", u"N37"},
        {108, u"N87", u"N37"},
        {110, u"N190", u"N37"},
        {111, u"N126", u"N37"},
        {113, u"N90", u"N37"},
        {114, u"N157", u"N37"},
        {115, u"N132", u"N37"},
        {116, u"N174", u"N18"},
        {117, u"N173", u"N174"},
        {119, u"N163", u"N18"},
        {121, u"N66", u"N18"},
        {122, u"N67", u"N18"},
        {123, u"N151", u"N18"},
        {125, u"N69", u"N18"},
        {127, u"N237", u"N18"},
        {128, u"N71", u"N18"},
        {129, u"N77", u"N18"},
        {131, u"N108", u"N18"},
        {132, u"N112", u"N18"},
        {133, u"N109", u"N18"},
        {135, u"N94", u"N18"},
        {136, u"N95", u"N18"},
        {137, u"N96", u"N18"},
        {139, u"N247", u"N18"},
        {140, u"N248", u"N18"},
        // "اطلاعات"
        {141, u"N11", nullptr},
        {142, u"N12", u"N11"},
        {143, u"N14", u"N11"},
        {144, u"N161", u"N11"},
        {146, u"N15", u"N11"},
        {147, u"N171", u"N11"},
        {148, u"N152", u"N11"},
        {149, u"N16", u"N11"},
        {150, u"N142", u"N11"},
        {151, u"N201", u"N11"},
        {155, u"N30", u"N11"},
        {156, u"N31", u"N11"},
        {158, u"N149", u"N11"},
        // "تنظيمات"
        {159, u"N79", nullptr},
        {160, u"N80", u"N79"},
        {161, u"N254", u"N79"},
        {162, u"N9", u"N79"},
        {163, u"N230", u"N79"},
        {164, u"N238", u"N79"},
        {165, u"SelIsNesie", u"N79"},
        {166, u"BuyIsNesie", u"N79"},
        {167, u"N245", u"N79"},
        {168, u"N250", u"N79"},
        {169, u"N251", u"N79"},
        {170, u"N255", u"N79"},
        {172, u"N203", u"N79"},
        {173, u"N240", u"N79"},
        {174, u"N241", u"N79"},
        {176, u"N111", u"N79"},
        {177, u"N128", u"N79"},
        {179, u"N150", u"N79"},
        {180, u"N169", u"N79"},
        {181, u"N257", u"N79"},
        {183, u"N154", u"N79"},
        {184, u"N168", u"N79"},
        {185, u"N167", u"N79"},
        {187, u"N28", u"N79"},
        // "عمليات دوره اي"
        {188, u"N210", nullptr},
        {189, u"N207", u"N210"},
        {191, u"N211", u"N210"},
        {193, u"N224", u"N210"},
        {194, u"N215", u"N210"},
        {195, u"N216", u"N210"},
        {196, u"N256", u"N210"},
        {198, u"N223", u"N210"},
        {199, u"N249", u"N210"},
        // "پشتيباني"
        {200, u"N133", nullptr},
        {201, u"N134", u"N133"},
        {203, u"N135", u"N133"},
        {205, u"N205", u"N133"},
        {206, u"N221", u"N133"},
        {208, u"N234", u"N133"},
        {209, u"N235", u"N133"},
        // "كاربر"
        {210, u"N23", nullptr},
        {213, u"N26", u"N23"},
        {215, u"N98", u"N23"},
        {216, u"N115", u"N23"},
        {217, u"N252", u"N23"},
        {218, u"Zuvo", u"N23"},
        // "راهنما"
        {219, u"N19", nullptr},
        {220, u"N20", u"N19"},
        {221, u"N170", u"N19"},
        {223, u"N141", u"N19"},
        {225, u"N22", u"N19"},
        {226, u"N258", u"N19"},
    };
    return table;
}

int menuCodeOf(QStringView name)
{
    for (const MenuCode &c : menuCodes()) {
        // Case-insensitive, so "n3" and "N3" both give 22.
        if (name.compare(QStringView(c.name), Qt::CaseInsensitive) == 0)
            return c.code;
    }
    // 0 for an unknown name; no entry has code 0, so this result never names a table entry.
    return 0;
}

const MenuCode *menuCodeEntry(int code)
{
    for (const MenuCode &c : menuCodes()) {
        // The address of the stored entry is returned, and it lives as long as the static table.
        if (c.code == code)
            return &c;
    }
    return nullptr;
}

QList<int> menuCodesIn(const QString &codes)
{
    QList<int> out;
    // Codes sit in fields of four characters padded with spaces: "  22 159" gives 22 and 159, and
    // a final field shorter than four characters is ignored.
    for (qsizetype i = 0; i + 4 <= codes.size(); i += 4) {
        bool ok = false;
        const int code = codes.mid(i, 4).trimmed().toInt(&ok);
        // Fields that are not numbers, and codes of zero or below, are skipped.
        if (ok && code > 0)
            out.append(code);
    }
    return out;
}

bool menuItemAllowed(const QList<int> &forbidden, QStringView name)
{
    // Up the menus: an item is forbidden with any menu it hangs in.
    const char16_t *current = nullptr;
    // An item missing from the table leaves current null and is allowed.
    for (const MenuCode &c : menuCodes()) {
        if (name.compare(QStringView(c.name), Qt::CaseInsensitive) == 0) {
            current = c.name;
            break;
        }
    }
    while (current) {
        // Each step finds the code by name and then the parent by code: forbidding 43 refuses N32,
        // whose chain is N32 (45), N89 (44), N17 (43).
        const int code = menuCodeOf(QStringView(current));
        if (forbidden.contains(code))
            return false;
        const char16_t *parent = nullptr;
        for (const MenuCode &c : menuCodes()) {
            if (c.code == code) {
                parent = c.parent;
                break;
            }
        }
        // A top-level entry has a null parent, which ends the walk.
        current = parent;
    }
    return true;
}

} // namespace korvalis
