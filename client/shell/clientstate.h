#pragma once

#include "client/print/printoptions.h"

#include <QString>

namespace korvalis {

// The client's shared state: the values the main window holds for the whole
// run and every business window reads. One object, State.
struct ClientState
{
    // Solar Hijri yyyymmdd: the default date of every new document, chosen
    // at login inside the fiscal period (today until then).
    int WorkingDate = 0;
    // Operators.UserID of the logged-in operator; negative: nobody is logged in.
    int CurrentUserID = 0;
    // The operator's access level; 1 is the administrator.
    int UserAccessLevel = 0;
    bool UserIsAdministrator = false;
    // The storage and the cash box (ledger and detail account) the operator
    // works with.
    int ActiveStorageNo = 0;
    int ActiveCashMoien = 0;
    int ActiveCashTafzili = 0;
    // The currency unit appended to amounts in words and printed totals.
    QString CurrencyUnitName;
    // Invoices print on fixed-length A4 paper.
    bool PaperIsA4 = false;
    // The maintenance account is logged in (the report generator shows).
    bool ProgrammerMode = false;
    // The first session of this run has been opened (or its login cancelled).
    bool SessionStarted = false;
    // The two blinking warnings of the main window.
    bool BankShortageAlarm = false;
    bool DueChequeAlarm = false;
    // The print options of the main window's option items N251, N250, N238.
    PrintOptions Print;
    // Seconds counted by the main window's timer.
    int TickCount = 0;
};

extern ClientState State;

} // namespace korvalis
