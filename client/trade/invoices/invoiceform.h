#pragma once

#include "client/shell/baseform.h"
#include "client/shell/namedcall.h"
#include "client/trade/invoices/invoicerules.h"

#include <QHash>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace korvalis {

class ClientDataSet;
class GridBinding;
class MoneyEdit;
class QuantityEdit;
class DateEdit;
class TDBLookupFrame1;
class TSelectItem;
class TTempInvoiceButtons;

// The base of the invoice windows: the sales window (TSelForm1), the
// purchase window (TBuyForm1), the pre-invoice issue and registration
// windows (TPreSelForm1, TPreSelSaveForm1) and the quick sale (TSelForm2).
// A window lays out its own form and, in its constructor, hands its
// controls to the bind functions; the base then runs the steps they share
// and calls a hook (the virtuals at the end, grouped by the step that calls
// them) where a window differs. The steps, in order:
// 1. Opening (invoiceform_rows.cpp): shown by the program, FormShow puts
//    the operator's first temporary invoice on screen through Init.
// 2. The header (invoiceform.cpp): the party with its balance, white on
//    red over the credit limit; an unknown name falls back to the
//    miscellaneous party.
// 3. The entry line (invoiceform_line.cpp): the unit price proposed and
//    checked against the reference prices under it (PriceRules); a price
//    the user typed is never proposed over.
// 4. The rows (invoiceform_rows.cpp, the temporary invoice of the sale and
//    purchase windows): the line stored at once as a row on the server,
//    taken back by a double click, removed by Delete; their sums (SetSum)
//    into the totals; printed as a pre-invoice from the side buttons.
// 5. The totals panel (invoiceform.cpp): the totals rules of
//    invoicerules.h, with the window's discount and credit by default.
// 6. The confirmation (invoiceform_confirm.cpp): ready, the checks with
//    each stop acted on, question 11, the cheques, the party's cash
//    account, the posting and what follows it.
// 7. Closing (invoiceform_rows.cpp): the rows and lists closed, what the
//    server holds for the window released.
// What each window adds and overrides, in the order of the steps:
// - sales: the stock check, the instalment deal, saved invoices corrected;
//   FormShow, Init, lineAccepted, storeRow, SetSum, SpeedButton7Click,
//   confirmEntry, confirmInstalment, post, undoPost, afterSave,
//   closeInvoice;
// - purchase: its own price rules, the totals passed before confirming,
//   the supplier's number, issued cheques; FormShow, Init, storeRow,
//   rowStored, rowTakenBack, SpeedButton7Click, groupDiscount,
//   creditByDefault, confirmEntry, firstStop, stopFocus, collectCheques,
//   post, afterSave, closeInvoice;
// - pre-invoice issue: no reference prices, its rows in the connection's
//   open-invoice buffer, its own print and save; FormShow, SetSum,
//   groupDiscount, creditByDefault;
// - pre-invoice registration: a saved pre-invoice read back and settled
//   as a sale; groupDiscount, creditByDefault, readyToConfirm, firstStop,
//   askNewParty, collectCheques, settleParty, post, afterSave;
// - quick sale: rows from scanned codes, its settings; FormShow, SetSum,
//   firstStop, stopFocus, askSave, settleParty, post, undoPost, afterSave,
//   saveFailed.
class TInvoiceForm : public TBaseForm
{
    Q_OBJECT
public:
    // The client options an invoice window reads (the main window's
    // option items).
    struct Options
    {
        bool PriceDetail = false;   // show the reference prices under the price
        bool LastSellPrice = false; // propose the last price sold to the party
        bool SelIsNesie = false;    // a sale goes on credit unless cash is typed
        bool BuyIsNesie = false;    // a purchase goes on credit unless cash is typed
        bool Serial = false;        // items carry serial numbers
        bool RHStorage = false;     // print the warehouse note after a save
        bool Preview = false;       // preview prints
        bool BoldFont = false;
    };
    // How the window reads its options: the main window's items unless a
    // caller (a test) puts its own.
    std::function<Options()> readOptions;
    Options options() const;

    // The invoice opened next and the one on screen (negative: temporary).
    int OpenFactNum = -1;
    int CurFactNum = -1;
    int NextRowNum = 1;
    qint64 RowsTotal = 0;
    double QtyTotal = 0;
    InvoiceTotals Totals;
    // The totals panel was entered since it was last left for another
    // field of the window (the confirm button aside); confirming waits
    // for it.
    bool TotalsVisited = false;

    // ---- party ----------------------------------------------------------
    // The current party (DM1->CustomerQuery1) has the name typed.
    bool partyKnown() const;
    // The current party's number, 1 (the miscellaneous party) when none.
    int partyCid() const;
    // The current party's name; the typed text when the list is closed.
    QString partyName() const;
    QString typedParty() const;
    // Leaving the party's panel: a typed code becomes its name, the frame
    // chooses the party, the details line follows.
    void DBLookupFrame11Panel1Exit();
    // Leaving the party: an unknown name falls back to the miscellaneous
    // party (the name kept), the balance shows, white on red over the
    // credit limit; the total is proposed again with the group's discount.
    void DBLookupFrame11Exit();
    // The new-party window with the typed name.
    void BitBtn5Click();

    // ---- reference prices -----------------------------------------------
    QTableView *DBGrid2 = nullptr;
    ClientDataSet *priceList() const { return m_prices.get(); }
    // The reference prices of the item for the party; shown under the
    // price only with the option PriceDetail.
    void SetDBGridPriceInfo(int ItemID, int CID);
    // Proposes the unit price: the last sale to the party (LastSellPrice),
    // else the item's sale price (in the unit chosen).
    void LastCustomerSel();
    // The line's unit box left forward: the reference prices, and the price
    // proposed unless the user typed it for this item and unit.
    void ComboBox1Exit();
    // The line's price left; forward below the wholesale price turns it red.
    void Edit5Exit(bool forward);
    // "+" or "-" in the price: a percentage asked raises or lowers it.
    void askPricePercent(bool raise);

    // A field of the line's current item (DM1->ItemQuery2); empty when none.
    static QString itemField(const char *name);
    // With serial numbers kept (the option Serial), asks the serial window
    // for the `quantity` serials of the item being sold or bought; false
    // when they are not all read or there is no serial window.
    bool serialsRead(bool sale, int itemId, double quantity) const;
    // Removes the current row of `rows` through `operation` (its RowNum, and
    // FactNum when the operation takes the invoice's number) and reads the
    // rows again.
    static void removeCurrentRow(ClientDataSet *rows, QStringView operation, std::optional<int> factNum);

    // ---- totals ---------------------------------------------------------
    // The discount percent of the current party's group (0 without one).
    double DarsadTakhfif() const;
    // Sets a field of the totals and shows what its rules changed.
    void setTotals(TotalsField field, qint64 value);

    // ---- received cheques ---------------------------------------------------
    // Asks the cheque window (NewDependentCheck) for one received cheque
    // after another until the connection's pending cheques (CheckInSum)
    // cover `amount`; a cheque cancelled, or no cheque window, drops the
    // pending cheques (CancelCheckInUpdates) and answers false.
    static bool collectReceivedCheques(const QString &name, int cid, qint64 amount);
    // Runs `use` on the cheque window (TCheckInForm1); false, the registry
    // having said so, when the program has none.
    static bool chequeWindow(const std::function<void(QDialog &)> &use);
    // Before a save: the cheque window, when the program has one, starts
    // the cheques' average due again (SetTopCheck).
    static void restartChequesDue();
    // On saving: the cheques' average due (TopCheck, to a tenth of a day),
    // told (client message 99) when above zero.
    static void tellChequesDue();

    // ---- confirmation ---------------------------------------------------------
    // The party's detail account for the posting, as NaghdiOrAmaniCustomer
    // answers it (0 after each opening).
    int CTafzili = 0;
    // One confirmation of the invoice on screen: the window ready (the
    // totals passed where it asks for that), the cheque window's due
    // started again (received cheques), the confirm button disabled while
    // it runs; then the checks, each stop acted on (stopAt), question 11,
    // the cheques, the party's cash account; then, under the wait message,
    // the posting guarded (saveGuarded: post, undoPost) with what follows
    // it (afterSave), or saveFailed.
    void confirmInvoice();

    // ---- the temporary invoice's rows (sale and purchase) ---------------------
    // The grid's Delete key: the current row removed when the user agrees
    // (client message 70).
    void DBGrid1DeleteRow();
    // A double click on a row: the row back on the line in the first unit,
    // its item by number, and removed (a sale asks first).
    void DBGrid1DblClick();
    // The temporary invoice's rows again and the next row number.
    void openRows();
    // The exit: at once from the focused exit button, else when the user
    // agrees (shared message 58, the caption).
    void leaveAsked();
    // A saved invoice's number asked with `prompt`; 0 when none is typed.
    static int askNumber(const QString &prompt);
    // A quantity as shown under the rows: to three decimals, no trailing 0.
    static QString quantityText(double q);
    // A failure written to the error log (what follows a saved invoice).
    static void logFailure(const std::exception &e);

protected:
    explicit TInvoiceForm(QWidget *parent = nullptr);

    // The wait message ("please wait") shown while it lives, closed however
    // the work under it ends.
    class PleaseWait
    {
    public:
        PleaseWait();
        ~PleaseWait();
        PleaseWait(const PleaseWait &) = delete;
        PleaseWait &operator=(const PleaseWait &) = delete;
    };
    ~TInvoiceForm() override;

    // ==== binding: the controls a window hands the base ==================

    struct HeaderControls
    {
        TDBLookupFrame1 *party;
        QLineEdit *balance;
        QPushButton *newParty;
        QLabel *details;
    };
    void bindHeader(const HeaderControls &controls);
    // The entry line; the reference-price list is made under it.
    void bindLine(TSelectItem *line, const char *priceStatement);
    // The entry line's controls into L alone (a window without reference
    // prices).
    void bindLineControls(TSelectItem *line);
    // The totals panel: each field's edit (absent fields have none) and
    // the label of the discount.
    void bindTotals(const QHash<TotalsField, MoneyEdit *> &edits, QLabel *adjustmentLabel);
    // The totals panel of the invoice windows' layout: Edit12 (other
    // amounts, with `withOther`), Edit6 to Edit11, Label11.
    void bindTotalsByName(bool withOther);
    struct ConfirmControls
    {
        QPushButton *button = nullptr;  // disabled while a confirmation runs
        DateEdit *date = nullptr;       // the invoice's date
        QWidget *totalsFirst = nullptr; // with one, confirming waits for the totals pass
        bool receivedCheques = true;    // false: the window pays with issued cheques
        QLineEdit *number = nullptr;    // the invoice's number as typed, a whole number
    };
    void bindConfirm(const ConfirmControls &controls);
    // The invoice number typed in the bound number box, as the confirmation
    // checked it (0 without a box).
    int typedNumber() const;
    // Each row of the sale and purchase windows is stored at once as a row of
    // the operator's temporary invoice on the server, in table `trash`
    // (statements <trash>Rows and <trash>NextRow).
    struct TempInvoiceControls
    {
        QTableView *grid;
        TTempInvoiceButtons *side; // the temporary invoices' buttons
        QPushButton *cancel;       // drops the temporary invoice
        QPushButton *exit;
        QAbstractButton *tradeMenu; // the main window's sale/purchase menu
        const char *trash;          // "SelTrash", "BuyTrash"
        bool sale;                  // a sale's rows (by invoice) or a purchase's
    };
    void bindTempInvoice(const TempInvoiceControls &controls);

    // ==== what a window calls on the way =================================

    // The line and the totals.
    void resetPriceColour();
    // Writes Totals into the edits; a text the user typed that is no
    // figure stays as typed (its field refuses it), unless `overTyped` (an
    // invoice opened anew).
    void showTotals(bool overTyped = false);
    // Empties the totals panel and the party's balance.
    void clearTotals();
    // Saved invoice `factNum` (of the purchases with `purchase`, else of the
    // sales) opened for correction: the totals panel shows its other
    // amounts, final amount, discount or surcharge, cash, cheques and credit
    // as saved, against the rows' total (RowsTotal) and the current party's
    // group. False, the panel left as it is, when no invoice has the number.
    bool showSavedTotals(bool purchase, int factNum);
    // The party typed chosen as entering and leaving the party does: the
    // list on it (the miscellaneous party for an unknown name), its
    // balance, and the figures proposed again where its group proposes
    // another final amount.
    void choosePartyAsTyped();
    // The totals an invoice posting sends, by their parameter names, from
    // the bound fields of the totals panel: TotalPrice (the final amount),
    // OtherPrices (`other`: the window's other amounts, 0 where it has
    // none), NaghdPrice, CheckPrice, Nesie and Takhfif (the total less the
    // final amount).
    QList<NamedArg> totalsArgs(qint64 other) const;
    // The entry line's order, on the focus entering its item or model: the
    // item waits for a party chosen, and Tab from an empty item name ends
    // the rows, on to the other costs. True when the focus was sent there.
    bool redirectLineFocus(QObject *watched, QEvent *event);
    // Follows the focus round the totals panel `panel`: `entered` runs on
    // the focus arriving in it (told whether it came from outside the
    // panel); `confirm` taken before the panel is passed sends the focus to
    // `first`; leaving the panel for another field of the window asks for
    // another pass.
    void followTotalsPass(QWidget *old, QWidget *now, QWidget *panel, QWidget *first, QWidget *confirm,
                          const std::function<void(bool fromOutside)> &entered);

    // The temporary invoice's rows.
    int rowCount() const;
    // The sum of the rows' column `field`.
    double columnSum(const char *field) const;
    // The entry line stored as a row (its add button): a price of 0 agreed
    // to (client message 87), question 11, the serials read; then
    // storeRow, the line emptied for the next row, the rows read again,
    // rowStored, the totals and the side buttons.
    void registerRow();
    // Invoice OpenFactNum's rows opened: the date to the working date, the
    // side buttons, the header and the totals emptied.
    void resetTempInvoice();
    // Prints a pre-invoice's rows as `grid` shows them, under `header`,
    // the sum of its TotalPrice column (bound by `rows`) and `total` last.
    void printPreInvoiceRows(QTableView *grid, const GridBinding *rows, const QString &total,
                             const QString &header, const QString &title = QStringLiteral("پيش فاکتور فروش"));
    // The temporary invoice printed as a pre-invoice titled `title`, under
    // `label`, the party and the date.
    void printTempInvoice(const QString &title, const QString &label);

    // The confirmation.
    // The stop acted on: a message, the focus on stopFocus, the new-party
    // window, the instalment sale.
    void stopAt(ConfirmStop stop);
    // Offers to print saved sales invoice `saved` (client message 41) on
    // the invoice print window; a print that fails is logged.
    static void offerInvoicePrint(int saved);

    // The events: the line's unit and price, the reference prices, the
    // other amounts, the rows' Delete key.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The line's share of them (unit, price, reference prices); true when
    // the event is taken.
    bool lineEvent(QObject *watched, QEvent *event);
    // The line's price is the user's, for item `itemId` in unit `unit` (by
    // default the line's current item and unit): passing the unit box
    // again proposes nothing over it.
    void priceTypedFor(std::optional<int> itemId = std::nullopt, int unit = 0);
    // Whether the line's price is to be proposed now: it is empty, or not
    // typed by the user for the current item and unit. When it is, the
    // typed price is forgotten (the proposal takes its place).
    bool proposingPrice();
    void keyPressEvent(QKeyEvent *event) override;
    // A window of the temporary invoice shown by the program: FormShow.
    void showEvent(QShowEvent *event) override;
    // Closing a window of the temporary invoice: its rows, the item and
    // party lists closed, then closeInvoice (its failure logged).
    void done(int result) override;

    // ==== the hooks, by the step that calls them =========================
    // Numbered as the steps of the class comment; the header (2) has none,
    // and the line (3) takes its price rules as data (m_priceRules). Those
    // public are called from outside the base too (the windows' own code,
    // the tests).

public:
    // 1. Opening (showEvent). Shows a window of the temporary invoice: bold
    // by the option BoldFont, the operator's first temporary invoice opened.
    virtual void FormShow();
    // The invoice opened (OpenFactNum) on screen (also from the side
    // buttons).
    virtual void Init() {}

protected:
    // 4. A row from the line (registerRow): the line may become a row (a
    // sale checks the stock); false stops.
    virtual bool lineAccepted() { return true; }
    // The row and the party's name sent to the server.
    virtual void storeRow(int /*itemId*/, const StoredRow & /*row*/) {}
    virtual void rowStored() {}
    // A row put back on the line (DBGrid1DblClick), before it is removed.
    virtual void rowTakenBack(double /*quantity*/) {}

public:
    // The rows' totals on screen, after each change of the rows: by default
    // the rows' totals into RowsTotal and the totals panel.
    virtual void SetSum();
    // The temporary invoice printed as a pre-invoice (the side buttons).
    virtual void SpeedButton7Click() {}

protected:
    // 5. The totals rules (setTotals) read beside the fields: the sales
    // window proposes the party group's discount and goes on credit by the
    // option SelIsNesie; another window answers its own.
    virtual double groupDiscount() const { return DarsadTakhfif(); }
    virtual bool creditByDefault() const { return options().SelIsNesie; }

    // 6. The confirmation (confirmInvoice), in its order.
    // Before anything: false stops the confirmation quietly. By default the
    // totals must have been passed (TotalsVisited) where totalsFirst is
    // bound; the focus goes to it otherwise.
    virtual bool readyToConfirm();
    // What the checks read of the window: the header, the date and the
    // totals; a window adds its rows and its own fields.
    virtual InvoiceConfirmEntry confirmEntry() const;
    // The first stop: the party's list opened on the typed name when
    // closed, then the checks of the totals rules (firstFailingCheck).
    virtual ConfirmStop firstStop();
    // The widget a stop puts the focus on: the line's item (no rows), the
    // date, the party; none for the others.
    virtual QWidget *stopFocus(ConfirmStop stop) const;
    // An unknown name with credit: the new-party window with the name, the
    // party read again with the amounts typed kept. Confirm: the name is
    // now a party's and the figures stand (the confirmation runs again);
    // NewFigures: the party's group discount changed the figures, shown
    // for the user to confirm; Stop: no such party.
    enum class NewPartyOutcome
    {
        Stop,
        Confirm,
        NewFigures
    };
    virtual NewPartyOutcome askNewParty();
    // The instalment deal type: the window's own save with its plan.
    virtual void confirmInstalment() {}
    // Question 11 ("save?").
    virtual bool askSave();
    // The cheques of the settlement: by default received cheques for the
    // cheque field's amount; false when the user cancels.
    virtual bool collectCheques();
    // The party's cash account for the posting (NaghdiOrAmaniCustomer).
    virtual void settleParty();
    // The posting; answers the saved invoice's number.
    virtual int post() { return 0; }
    // A posting that failed: what the window holds pending is undone.
    virtual void undoPost() {}
    // What follows a posting: prints, the next invoice.
    virtual void afterSave(int /*saved*/) {}
    // After a failed posting's message.
    virtual void saveFailed() {}

    // 7. Closing (done): what the server holds open for the window
    // released.
    virtual void closeInvoice() {}

    // ==== state ==========================================================

    TempInvoiceControls m_temp{};
    std::unique_ptr<ClientDataSet> m_tempRows;
    GridBinding *m_tempBinding = nullptr;
    ConfirmControls m_confirm;
    HeaderControls m_header{};
    TSelectItem *m_line = nullptr;
    // The entry line's controls, by their names in the line.
    struct LineControls
    {
        TDBLookupFrame1 *item = nullptr;  // DBLookupFrame12
        TDBLookupFrame1 *model = nullptr; // DBLookupFrame13
        QuantityEdit *quantity = nullptr; // Edit4
        QComboBox *unit = nullptr;        // ComboBox1
        MoneyEdit *price = nullptr;       // Edit5
        QLineEdit *descr = nullptr;       // Edit13
        QPushButton *add = nullptr;       // BitBtn1
    } L;
    QHash<TotalsField, MoneyEdit *> m_totalEdits;
    QLabel *m_adjustmentLabel = nullptr;

    // How the line's price is proposed and checked; the sales window's
    // unless a window sets its own.
    struct PriceRules
    {
        // The reference row whose price LastSellPrice proposes.
        QString proposedRow = QStringLiteral("آخرين فروش به اين طرف حساب");
        // Without it the item's price, times Div1 in the second unit
        // (false: always the price of one first unit).
        bool proposalInChosenUnit = true;
        // A price typed below this reference row turns red.
        QString floorRow = QStringLiteral("قيمت فروش عمده");
        // The caption of the "+"/"-" percentage box.
        QString percentCaption = QStringLiteral("اعمال درصد فروش");
        // The percentage applies only on Yes (false: whatever the answer,
        // the value typed in the box; empty leaves the price).
        bool percentNeedsYes = true;
    } m_priceRules;

private:
    // The item and unit the user typed the line's price for; none while the
    // price is a proposal.
    struct TypedPrice
    {
        int itemId = 0;
        int unit = 0;
    };
    std::optional<TypedPrice> m_typedPrice;
    std::unique_ptr<ClientDataSet> m_prices;
    GridBinding *m_priceBinding = nullptr;
    TotalsOptions m_totalsOptions;
};

} // namespace korvalis
