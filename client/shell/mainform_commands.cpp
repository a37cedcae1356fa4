// The main menu's commands: most open a window through the window registry
// with the arguments the entry gives it; the transfer entries open the
// transfer window with one of eighteen sets. Handlers that belong to other
// areas (fiscal periods, backup, stored reports, print settings) are added
// there as TMainForm slots of the handler's name; until then their entries
// show shared message 49.

#include "client/shell/application.h"
#include "client/shell/baseform.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/registry.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace korvalis {

namespace {

const QString kInfo = QStringLiteral("Korvalis\\Info");

// One set of the transfer window: the account groups of its upper and lower
// rows, their fixed ledger accounts (0: the user chooses), the labels, the
// caption and whether a cheque may be entered.
struct PaySet
{
    const char *handler;
    int upperColl, lowerColl, upperMoien, lowerMoien;
    const char16_t *upperLabel, *lowerLabel, *caption;
    bool cheque;
};

const PaySet kPaySets[] = {
    {"N110Click", 10, 40, 0, 0, u"واريز به:", u"برداشت از:", u"دريافت از بانک (بانک به صندوق)", true},
    {"N178Click", 40, 10, 0, 0, u"واريز به:", u"برداشت از:", u"واريز وجه صندوق به حساب", true},
    {"N179Click", 12, 10, 0, 0, u"بابت:", u"برداشت از:", u"پرداخت هزينه", true},
    {"N183Click", 11, 10, 0, 0, u"پرداخت به:", u"برداشت از:", u"پرداخت به طرف حساب", true},
    {"N184Click", 10, 11, 0, 0, u"واريز به:", u"دريافت از:", u"دريافت از مشتري", true},
    {"N186Click", 10, 40, 0, 0, u"واريز به:", u"دريافت از:", u"دريافت از خودپرداز", false},
    {"N42Click", 10, 10, 0, 0, u"واريز به:", u"برداشت از:", u"انتقال موجودي از صندوق به صندوق", true},
    {"N180Click", 40, 40, 0, 0, u"واريز به:", u"برداشت از:", u"انتقال موجودي بانک به بانک(خود پرداز)", false},
    {"N181Click", 40, 40, 0, 0, u"واريز به:", u"برداشت از:", u"انتقال موجودي بانک به بانک(چک)", true},
    {"N187Click", 12, 40, 0, 0, u"بابت:", u"برداشت از:", u"پرداخت هزينه از بانک(چک)", true},
    {"PaymentClick", 12, 40, 0, 0, u"بابت:", u"برداشت از:", u"پرداخت هزينه از بانک(خود پرداز)", false},
    {"N229Click", 11, 40, 0, 0, u"بابت:", u"برداشت از:", u"پرداخت به طرف حساب(خودپرداز)", false},
    {"N192Click", 17, 11, 1701, 0, u"حساب بدهکار:", u" طرف حساب:",
     u"طلب از قبل مشتري(کاهش بدهي وي/افزايش طلب وي)", true},
    {"N191Click", 11, 17, 0, 1701, u" طرف حساب:", u"حساب بستانکار:",
     u"بدهي از قبل مشتري(افزايش بدهي وي/کاهش طلب وي)", true},
    {"N193Click", 10, 17, 0, 1701, u" صندوق:", u"حساب بستانکار:", u"افزايش موجودي صندوق", true},
    {"N194Click", 17, 10, 1701, 0, u"حساب بدهکار:", u" صندوق:", u"کاهش  موجودي صندوق", true},
    {"N197Click", 40, 17, 0, 1701, u" بانک:", u"حساب بستانکار:", u"افزايش موجودي بانک", false},
    {"N198Click", 17, 40, 1701, 0, u"حساب بدهکار:", u" بانک:", u"کاهش  موجودي بانک", false},
};

// Windows a command only shows: the class and whether the main window
// reports its caption to the server once the window has closed.
struct PlainOpen
{
    const char *handler;
    const char *window;
    bool sendState;
};

const PlainOpen kPlainOpens[] = {
    {"N144Click", "TSelForm2", false},
    {"N120Click", "TMoveItemForm1", true},
    {"N53Click", "TPreSelForm1", true},
    {"N54Click", "TPreSelSaveForm1", true},
    {"N244Click", "TBarcodeForm", false},
    {"N35Click", "TSelCheckForm1", true},
    {"N36Click", "TRejectCheckForm1", true},
    {"N51Click", "TRejectCheckOutForm1", true},
    {"N139Click", "TPayForm2", false},
    {"N44Click", "TGetForm1", true},
    {"N49Click", "TNewMoienForm1", true},
    {"N146Click", "TNewTafziliForm1", true},
    {"N81Click", "TSanadViewForm1", true},
    {"N92Click", "TCustomerRoundRptForm1", true},
    {"N83Click", "TAccRoundRptForm1", true},
    {"N200Click", "TCatchForm1", false},
    {"SpeedButton17Click", "TCatchForm1", false},
    {"N84Click", "TAccRoundAllRptForm1", true},
    {"N147Click", "TAccMoienTafziliRptForm1", true},
    {"N85Click", "TAccCollRptForm1", true},
    {"N86Click", "TAccCollMoienRptForm1", true},
    {"N87Click", "TAccCollRoundRpt1", true},
    {"N190Click", "TAccRoundRpt4Form1", false},
    {"N126Click", "TTaraznamehForm1", true},
    {"N173Click", "TReportCreatorForm", false},
    {"N163Click", "TCustomerViewForm1", false},
    {"N66Click", "TBuyFactorRptForm1", true},
    {"N67Click", "TSelFactorRptForm1", true},
    {"N151Click", "TSerialRptForm1", true},
    {"N69Click", "THavalehRptForm1", true},
    {"N237Click", "TItemIndexForm1", false},
    {"N108Click", "TStorageRptForm1", true},
    {"N112Click", "TDItemMojudiForm1", true},
    {"N109Click", "TBuySelRptForm1", true},
    {"N12Click", "Tnewcustomerform1", true},
    {"N14Click", "TModifyCustomerForm1", true},
    {"N15Click", "Tnewitemform1", true},
    {"N152Click", "TNewKhadamatForm1", false},
    {"N201Click", "TSetBarCode2", false},
    {"N30Click", "Tnewbankform1", true},
    {"N31Click", "TBankModifyForm1", true},
    {"N149Click", "TCodeForm1", true},
    {"N80Click", "TSetFactorForm1", true},
    {"N28Click", "TFindServerForm1", true},
    {"N211Click", "TSTGardaniForm1", false},
    {"N26Click", "TModifyUserForm1", true},
    {"N98Click", "TAccessLevelForm1", true},
    {"N115Click", "TStAccessForm1", true},
    {"N252Click", "TMoienAccessForm1", false},
    {"SpeedButton2Click", "TStorageForm1", false},
    {"SpeedButton21Click", "TSettingForm1", false},
};

// Calls a method of a window by name. A window that lacks it is shown as
// it is, with the arguments left as properties of the same names, and the
// miss is logged.
void callOrShow(QDialog &w, const char *method, const QList<QPair<const char *, QVariant>> &args,
                const std::function<bool(QDialog &)> &invoke)
{
    if (invoke(w))
        return;
    AddException(QStringLiteral("The window %1 has no method %2")
                     .arg(QString::fromLatin1(w.metaObject()->className()), QString::fromLatin1(method)));
    for (const auto &a : args)
        w.setProperty(a.first, a.second);
    w.exec();
}

template <typename T> T *child(QDialog &w, const char *name)
{
    return w.findChild<T *>(QString::fromLatin1(name));
}

} // namespace

void TMainForm::buildCommands()
{
    const auto sendState = [this] { SendMyState(caption()); };
    const auto add = [this](const char *name, std::function<void()> f) {
        m_commands.insert(QString::fromLatin1(name), std::move(f));
    };

    for (const PlainOpen &o : kPlainOpens) {
        const QString window = QString::fromLatin1(o.window);
        const bool send = o.sendState;
        add(o.handler, [window, send, sendState] {
            if (Windows().show(window) >= 0 && send)
                sendState();
        });
    }

    // Purchase and sale windows: mode 0 the invoice, 1 the return.
    const auto invoiceWindow = [sendState](const char *cls, int mode) {
        return [cls, mode, sendState] {
            const bool shown = Windows().use(QString::fromLatin1(cls), [mode](QDialog &w) {
                callOrShow(w, "ShowModal1", {{"Mode", mode}}, [mode](QDialog &d) {
                    return QMetaObject::invokeMethod(&d, "ShowModal1", Q_ARG(int, mode));
                });
            });
            if (shown)
                sendState();
        };
    };
    add("N5Click", invoiceWindow("TBuyForm1", 0));
    add("N6Click", invoiceWindow("TSelForm1", 0));
    add("N7Click", invoiceWindow("TBuyForm1", 1));
    add("N8Click", invoiceWindow("TSelForm1", 1));

    // The transfer window with one of its sets; no presence text follows.
    for (const PaySet &set : kPaySets) {
        add(set.handler, [set] {
            Windows().use(QStringLiteral("TPayForm3"), [&set](QDialog &w) {
                const QString upper = QString::fromUtf16(set.upperLabel);
                const QString lower = QString::fromUtf16(set.lowerLabel);
                const QString title = QString::fromUtf16(set.caption);
                callOrShow(w, "Pay",
                           {{"UpperColl", set.upperColl},
                            {"LowerColl", set.lowerColl},
                            {"UpperMoien", set.upperMoien},
                            {"LowerMoien", set.lowerMoien},
                            {"UpperTafzili", 0},
                            {"LowerTafzili", 0},
                            {"UpperLabel", upper},
                            {"LowerLabel", lower},
                            {"Caption", title},
                            {"Cheque", set.cheque}},
                           [&](QDialog &d) {
                               return QMetaObject::invokeMethod(
                                   &d, "Pay", Q_ARG(int, set.upperColl), Q_ARG(int, set.lowerColl),
                                   Q_ARG(int, set.upperMoien), Q_ARG(int, set.lowerMoien), Q_ARG(int, 0),
                                   Q_ARG(int, 0), Q_ARG(QString, upper), Q_ARG(QString, lower),
                                   Q_ARG(QString, title), Q_ARG(bool, set.cheque));
                           });
            });
        });
    }

    // Cheques not tied to an invoice: 0 is the ordinary cheque.
    const auto freeCheque = [](const char *cls) {
        return [cls] {
            Windows().use(QString::fromLatin1(cls), [](QDialog &w) {
                callOrShow(w, "NewNotDependentCheck", {{"Kind", 0}}, [](QDialog &d) {
                    return QMetaObject::invokeMethod(&d, "NewNotDependentCheck", Q_ARG(int, 0));
                });
            });
        };
    };
    add("N32Click", freeCheque("TCheckOutForm1"));
    add("N33Click", freeCheque("TCheckInForm1"));

    // The payments window, with its second account lookup offered.
    add("N45Click", [sendState] {
        const int result = Windows().show(QStringLiteral("TPayForm1"), [](QDialog &w) {
            w.setProperty("SecondAccountEnabled", true);
            if (auto *label = child<QLabel>(w, "Label3"))
                label->setEnabled(true);
        });
        if (result >= 0)
            sendState();
    });

    // Cheque clearing: the window, then the due-cheque warning again.
    add("N219Click", [this, sendState] {
        Windows().show(
            QStringLiteral("TPassCheckForm1"),
            [](QDialog &w) {
                ProcessMessages();
                w.setProperty("SkipIssuedDue", true);
                w.setProperty("SkipReceivedDue", true);
            },
            [this, sendState](QDialog &) {
                sendState();
                State.DueChequeAlarm =
                    itemChecked(QStringLiteral("N128")) && DM1->call(u"PCheckExist", {}).toBool();
            });
    });
    add("PassCheck", [sendState] {
        Windows().show(
            QStringLiteral("TPassCheckForm1"),
            [](QDialog &w) {
                w.setProperty("SkipIssuedDue", true);
                w.setProperty("SkipReceivedDue", true);
            },
            [sendState](QDialog &) { sendState(); });
    });

    // Transfer orders out and in, for no chosen detail account.
    for (const auto &[handler, window] :
         {std::pair{"N39Click", "Thavalehoutform1"}, std::pair{"N40Click", "Thavalehinform1"}}) {
        const QString cls = QString::fromLatin1(window);
        add(handler, [cls, sendState] {
            Windows().show(
                cls, [](QDialog &w) { w.setProperty("SelectedTafzili", 0); },
                [sendState](QDialog &) { sendState(); });
        });
    }

    // A new voucher in the resident voucher window.
    add("N47Click", [sendState] {
        if (Windows().show(QStringLiteral("TAccForm1"),
                           [](QDialog &w) { w.setProperty("IsCorrection", false); }) >= 0)
            sendState();
    });

    // Debtors and creditors: all, by party groups, by due date.
    const auto bedBes = [sendState](bool balances, const QString &prefix) {
        Windows().use(QStringLiteral("TBedBesForm1"), [&](QDialog &w) {
            ProcessMessages();
            callOrShow(w, "ShowBedBes", {{"Balances", balances}, {"Prefix", prefix}}, [&](QDialog &d) {
                return QMetaObject::invokeMethod(&d, "ShowBedBes", Q_ARG(bool, balances),
                                                 Q_ARG(QString, prefix));
            });
            sendState();
        });
    };
    add("N90Click", [bedBes] { bedBes(true, QString()); });
    add("N132Click", [bedBes] { bedBes(false, QString()); });
    add("N157Click", [bedBes, sendState] {
        QString filter;
        if (!Windows().use(QStringLiteral("TCustomerGroupForm1"), [&filter](QDialog &w) {
                QMetaObject::invokeMethod(&w, "SelectColl", Q_RETURN_ARG(QString, filter));
            }))
            return;
        if (filter.isEmpty()) {
            sendState();
            return;
        }
        bedBes(true, QLatin1Char('(') + filter + QStringLiteral(") And "));
    });

    // Groups of parties and of items, in edit mode.
    for (const auto &[handler, window] :
         {std::pair{"N161Click", "TCustomerGroupForm1"}, std::pair{"N171Click", "TStGroupForm1"}}) {
        const QString cls = QString::fromLatin1(window);
        add(handler, [cls] {
            Windows().use(cls, [](QDialog &w) {
                callOrShow(w, "AddRemove", {},
                           [](QDialog &d) { return QMetaObject::invokeMethod(&d, "AddRemove"); });
            });
        });
    }

    // Sales per item, in sales or returns mode.
    const auto itemSales = [sendState](bool returns) {
        return [returns, sendState] {
            const QString title =
                returns ? QStringLiteral("ميزان مرجوعي اجناس") : QStringLiteral("ميزان فروش اجناس");
            const int result = Windows().show(QStringLiteral("TSelItemRptForm1"), [&](QDialog &w) {
                w.setWindowTitle(title);
                if (auto *box = child<QGroupBox>(w, "GroupBox1"))
                    box->setTitle(title);
                w.setProperty("SecondColumnField",
                              returns ? QStringLiteral("Sum21") : QStringLiteral("Sum11"));
                w.setProperty("ThirdColumnField",
                              returns ? QStringLiteral("Price21") : QStringLiteral("Price11"));
                w.setProperty("FourthColumnVisible", !returns);
                w.setProperty("ReturnsMode", returns);
            });
            if (result >= 0)
                sendState();
        };
    };
    add("N71Click", itemSales(false));
    add("N77Click", itemSales(true));

    // The stock report in one of its three lists.
    for (const auto &[handler, radio] :
         {std::pair{"N94Click", "RadioButton1"}, std::pair{"N95Click", "RadioButton2"},
          std::pair{"N96Click", "RadioButton3"}}) {
        const char *button = radio;
        add(handler, [button, sendState] {
            const int result = Windows().show(QStringLiteral("TItemRptForm1"), [button](QDialog &w) {
                if (auto *b = child<QAbstractButton>(w, button))
                    b->setChecked(true);
            });
            if (result >= 0)
                sendState();
        });
    }

    // Item details, with or without the change of sales price.
    for (const auto &[handler, price] : {std::pair{"N16Click", false}, std::pair{"N142Click", true}}) {
        const bool on = price;
        add(handler, [on, sendState] {
            const int result = Windows().show(QStringLiteral("TItemModifyForm1"), [on](QDialog &w) {
                if (auto *box = child<QAbstractButton>(w, "CheckBox1"))
                    box->setChecked(on);
            });
            if (result >= 0)
                sendState();
        });
    }

    // The active cash box, in the window of the active storage.
    add("N123Click", [sendState] {
        const int result = Windows().show(QStringLiteral("TActiveStorageForm1"), [](QDialog &w) {
            w.setWindowTitle(QStringLiteral("تعيين صندوق فعال"));
            w.setProperty("CashBox", true);
        });
        if (result >= 0)
            sendState();
    });

    // Other options, then the currency unit again.
    add("N9Click", [sendState] {
        Windows().show(QStringLiteral("TOtherOptionsForm1"), {}, [sendState](QDialog &) { sendState(); });
        State.CurrencyUnitName = DM1->call(u"GetVahed", {}).toString();
    });

    // Another fiscal period: a new session on the one now active. The
    // server has logged the session out when it switched (SetActiveAcc), so
    // the login follows at once, as after the switch to the next period
    // (the change of user's GotoBackUp would be refused without a login).
    add("N207Click", [this] {
        if (Windows().show(QStringLiteral("TBrowseAccForm1")) == QDialog::Accepted)
            ReLogin();
    });

    add("N221Click", [] {
        Windows().use(QStringLiteral("TBackUpForm1"),
                      [](QDialog &w) { QMetaObject::invokeMethod(&w, "Restore1"); });
    });

    // The account-list button works through the chart entry.
    add("SpeedButton1Click", [this] {
        if (itemOffered(QStringLiteral("N149")))
            item(QStringLiteral("N149"))->trigger();
    });

    // Enabled exactly when a next period exists, and does nothing.
    add("N223Click", [] {});
}

// ---- the serial-number option and the new cash box ---------------------------------------

void TMainForm::N150Click()
{
    Registry registry;
    if (!registry.keyExists(kInfo))
        registry.createKey(kInfo);
    bool ok = false;
    const bool absent = !registry.valueExists(kInfo, QStringLiteral("Serial"));
    const bool was = registry.readBool(kInfo, QStringLiteral("Serial"), false, &ok);
    if (!ok && !absent)
        AddException(
            QStringLiteral("Cannot read the value Serial of [%1] in %2").arg(kInfo, registry.file()));
    QAction *serial = item(QStringLiteral("N150"));
    serial->setChecked(!(ok && was));
    SetBoolRegval(QStringLiteral("Serial"), serial->isChecked());
}

void TMainForm::N239Click()
{
    QString name;
    if (!MB->ReadCompleteInfo(name, u"عنوان صندوق"_s, u"معرفي صندوق جديد"_s, u"STRING"_s))
        return;
    if (DM1->MoienNameExist(10, name)) {
        MB->CreateError(SharedMessage::RowExists, QString());
        return;
    }
    if (name.isEmpty()) {
        CreateError(ClientMessage::FillEverything);
        return;
    }
    if (!CreateError(ClientMessage::SaveQuestion))
        return;
    TBaseForm::saveGuarded([&] {
        const int moien = DM1->call(u"NewMoien", {{u"Coll", 10}, {u"MoienDoc", name}}).toInt();
        CreateError(ClientMessage::AccountNumber, QString::number(moien));
    });
}

} // namespace korvalis
