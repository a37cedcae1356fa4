#pragma once

// The party box both cheque windows share (the payer of a received cheque,
// the payee of an issued one): a lookup frame over TDM1.CustomerQuery1.

class QLineEdit;
class QPushButton;

namespace korvalis {

class TDBLookupFrame1;

// Leaving the party box: a party code typed becomes the party's name, the
// frame's own matching runs (unless the box is read only), the balance is
// shown in `balance`; an unknown party hides the balance and offers
// `newParty` (never in the dependent mode, whose party is given; none when
// null).
void leavePartyBox(TDBLookupFrame1 *frame, QLineEdit *balance, QPushButton *newParty, bool dependent);
// The new-party window with the typed name, then the focus back in the box.
void openNewParty(TDBLookupFrame1 *frame);

} // namespace korvalis
