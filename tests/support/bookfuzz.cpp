/*
 * Drives seeded random sequences of server calls from three logged-in sessions against a period
 * file and judges the books with BookCheck after each call that wrote; it also replays, shrinks
 * and lists failing sequences, and runs two periods side by side over one or two year ends. run()
 * picks a connection and takes that connection's next Pending from its queue, and startFlow()
 * refills an empty queue with one flow's makers. Each maker builds its FuzzStep only when its turn
 * comes, so it reads the books as they stand after the steps before it, and its After reads the
 * step's Outcome back into state the flow shares through shared pointers. runStep() executes a
 * step, keeps the per-table digests and the SQLite data_version as a baseline, and reports the
 * first broken rule. begin() or openIn() must run before any run, and end() closes every session
 * and connection before it deletes a next period's files.
 */
#include "tests/support/bookfuzz.h"

#include "common/core/errorlog.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/datasources.h"
#include "platform/core/operationindex.h"

#include <QCborArray>
#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

namespace korvalis::test {

namespace {

// The party name text that every invoice call sends beside its party number; all invoices use this
// same text.
const QString kParty = QStringLiteral("متفرقه");

// Days no calendar has, and a day of every month of the period.
const QList<int> kBadDays{14041230, 14050010, 0, 14050731, 14051230, 99999999};

// The operations a bad document may call with any arguments: every write of
// the books the index lists, beside the documents the flows build. Left
// out: the session, the settings, the periods, the year end, the backups
// and the stored reports (they write no books), AddItemMojudi (it moves
// stock without a journal row by design) and SaveItemSanad (saving the
// opening stock again sets the main storage's figures to the opening
// quantities whatever has moved since, by design).
const char *const kBlindOps[] = {"NewItem",
                                 "NewCustomer",
                                 "NewBank",
                                 "AddCheckIn",
                                 "AddDependentCheckIn",
                                 "AddInitCheckIn",
                                 "AddCheckOut",
                                 "AddDependentCheckOut",
                                 "AddInitCheckOut",
                                 "CreateNewHavalehIn",
                                 "CreateNewHavalehOut",
                                 "SelCheck",
                                 "RejectCheck",
                                 "PassCheckIn",
                                 "PassCheckOut",
                                 "PayPool",
                                 "NewBuyFactor",
                                 "NewMoien",
                                 "NewColl",
                                 "NewSelFactor",
                                 "NewSelDet",
                                 "RejectBuyDet",
                                 "RejectCheckOut",
                                 "NewBuyRejFactor",
                                 "RejectSelDet",
                                 "NewSelRejFactor",
                                 "RejectCheckIn",
                                 "DirectRejectCheckOut",
                                 "NewPreSelFactor",
                                 "SavePreSelFactor",
                                 "AccDetailCatchAddRecord",
                                 "SaveCatchSanad",
                                 "NewPersonel",
                                 "PersPay",
                                 "DeletePersPay",
                                 "SaveSanadFor",
                                 "NewProduceItem",
                                 "SendToProduce",
                                 "GetFromProduce",
                                 "RejectFromProduce",
                                 "SendItemTo",
                                 "NewPrePay",
                                 "SetHesabNo",
                                 "UnpassCheckIn",
                                 "UnpassCheckOut",
                                 "DelPrePay",
                                 "NewAghsatDet",
                                 "DelGhest",
                                 "NewAghsatiSelFactor",
                                 "GetGhest",
                                 "DeleteFactor",
                                 "PayPool2",
                                 "InsertFormule",
                                 "UpdateFormule",
                                 "DeleteFormule",
                                 "AddFreeItem",
                                 "SanadReverse",
                                 "DeleteSanad",
                                 "SaveUpdateSanad",
                                 "UpdateCheckInInfo",
                                 "ModifyCheckOut",
                                 "UpdateSelFactor1",
                                 "UpdateAghsatiSelFactor",
                                 "UpdateBuyFactor",
                                 "InsertUpdateCustGroup",
                                 "DeleteCustomer",
                                 "InsertUpdateStGroup",
                                 "NewSelDetTrash",
                                 "DelSelTrashRow",
                                 "NewBuyDetTrash",
                                 "DelBuyTrashRow",
                                 "bhesabcheck",
                                 "InsertToCheckCtrl",
                                 "unbhesabcheck",
                                 "SetBarCode",
                                 "DelBarCode",
                                 "CollDel",
                                 "MoienDel",
                                 "TafziliDel",
                                 "NewSTG",
                                 "NewMasterSTG",
                                 "OkConvert",
                                 "DeleteStoDetailAndUndo",
                                 "AddSubMojudi",
                                 "AddNewLoanGhestDet",
                                 "AddNewLoan",
                                 "UpdateLoanGhest",
                                 "AddProperty",
                                 "AddDestroy",
                                 "InsLoanGhestDet",
                                 "AddNewZemanat",
                                 "DelProperty",
                                 "DeleteBuyFactor",
                                 "DelBuyFactor",
                                 "NaghdiOrAmaniCustomer",
                                 "DelHavale",
                                 "Deletedest",
                                 "DeleteLoan",
                                 "Deletecheck",
                                 "UpdateHavaleh",
                                 "SaveTrashSanad",
                                 "AccTrashDelRecord",
                                 "UpdateBank",
                                 "UpdateCustomers",
                                 "SaveCustomer",
                                 "DeleteBank",
                                 "AccTrashLoadSanad",
                                 "AccTrashRestore",
                                 "StartSTG",
                                 "ClearSeltrashFactor",
                                 "ClearBuytrashFactor",
                                 "ClearSelFactor",
                                 "SetSelSaveTables",
                                 "SetSelRejTables",
                                 "SetBuyRejTables",
                                 "ClearAghsat",
                                 "InitNewSanad",
                                 "ClearSelRejFactor",
                                 "DelSelRow",
                                 "CancelCheckInUpdates",
                                 "CancelCheckOutUpdates"};

// Renders one call argument for the listing. Strings go in double quotes, an invalid value (the
// empty slot blindFlow leaves for an Out parameter) shows as "-", and a bool shows as a word.
QString quoted(const QVariant &v)
{
    // Strings are tested first, so an empty string prints as "" rather than as nothing.
    if (v.typeId() == QMetaType::QString)
        return u'"' + v.toString() + u'"';
    if (!v.isValid())
        return QStringLiteral("-");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.toString();
}

// A wire "fetch" of a provider with an empty parameter list. Callers that need parameters
// overwrite "params", because a QCborMap insert on an existing key replaces that key's value.
QCborMap fetchRequest(const QString &provider)
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("fetch"));
    r.insert(QLatin1String("prov"), provider);
    r.insert(QLatin1String("params"), QCborArray());
    return r;
}

// The voucher viewer's read of one voucher: its deletion and reversal need it.
QCborMap showVoucherRequest(qint64 sanad)
{
    QCborMap param;
    param.insert(QLatin1String("n"), QLatin1String("SanadNum"));
    param.insert(QLatin1String("v"), sanad);
    // Starts from a plain fetch, and the next insert replaces its empty parameter array with the
    // one SanadNum parameter.
    QCborMap r = fetchRequest(QStringLiteral("AccountDetailQueryDSP1"));
    r.insert(QLatin1String("params"), QCborArray{param});
    return r;
}

// A wire "exec" request that runs one named statement on provider DSP3. Each parameter becomes a
// map {n: name, v: value} in the given order, and the value is converted with
// QCborValue::fromVariant.
QCborMap statementRequest(const QString &name, const QList<std::pair<QString, QVariant>> &params)
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("exec"));
    r.insert(QLatin1String("prov"), QLatin1String("DSP3"));
    r.insert(QLatin1String("stmt"), name);
    QCborArray list;
    // The list keeps the order of the caller's pairs, so the statement receives its parameters in
    // that order.
    for (const auto &[n, v] : params) {
        QCborMap p;
        p.insert(QLatin1String("n"), n);
        p.insert(QLatin1String("v"), QCborValue::fromVariant(v));
        list.append(p);
    }
    r.insert(QLatin1String("params"), list);
    return r;
}

// A step that calls a named operation. `args` holds the input parameters only, in index order,
// because the padding below skips Out parameters without counting them.
FuzzStep callStep(int conn, const char *op, const QVariantList &args)
{
    FuzzStep s;
    s.conn = conn;
    s.op = QString::fromLatin1(op);
    s.args = args;
    // Parameters the index lists after those given (a build may add some at
    // the end) take their kind's empty value, as a window that leaves them
    // blank sends them.
    if (const OperationInfo *info = findOperation(s.op)) {
        // `given` counts input parameters seen so far. The first args.size() inputs are the
        // caller's own and later ones are padded. Example: for params In, In, Out, In with two
        // args, the Out is skipped and the last In sees given == 2, which is not below 2, so it
        // gets an empty value.
        qsizetype given = 0;
        for (const ParamInfo &p : info->params) {
            // The short-circuit matters here: for an Out parameter `given++` is never evaluated,
            // so Out slots do not use up a caller's argument.
            if (p.dir == ParamDir::Out || given++ < args.size())
                continue;
            // Text pads with an empty string, Bool with false and Float with 0.0. Every other
            // kind, integers and anything else the index lists, gets the integer 0.
            switch (p.type) {
            case ArgType::Text:
                s.args.append(QString());
                break;
            case ArgType::Bool:
                s.args.append(false);
                break;
            case ArgType::Float:
                s.args.append(0.0);
                break;
            default:
                s.args.append(0);
                break;
            }
        }
    }
    return s;
}

// A step that carries a raw wire request and has no op name. text(), execute() and runStep() use
// the empty op to tell the two kinds of step apart.
FuzzStep requestStep(int conn, const QCborMap &request)
{
    FuzzStep s;
    s.conn = conn;
    s.request = request;
    return s;
}

// An amount text read as a whole number. Anything that does not parse as a 64-bit integer (empty,
// "abc", "1.5", or a number past the qint64 range) becomes 0, so the claims treat it as an amount
// of 0.
qint64 money(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

namespace {

// Renders a CBOR value for the listing. Maps print as {key=value, ...} and arrays as [..., ...],
// each recursing; strings are double-quoted and anything else falls back to quoted() on its
// QVariant.
QString cborText(const QCborValue &v)
{
    if (v.isMap()) {
        QStringList parts;
        const QCborMap m = v.toMap();
        for (auto it = m.constBegin(); it != m.constEnd(); ++it)
            parts.append(it.key().toString() + u'=' + cborText(it.value()));
        return u'{' + parts.join(u", ") + u'}';
    }
    if (v.isArray()) {
        QStringList parts;
        for (const QCborValue &e : v.toArray())
            parts.append(cborText(e));
        return u'[' + parts.join(u", ") + u']';
    }
    if (v.isString())
        return u'"' + v.toString() + u'"';
    return quoted(v.toVariant());
}

} // namespace

// One line of the listing, prefixed by the connection's letter. An op step prints as "A:
// Op(args)". A request prints its type, provider, any statement, and then either the apply's row
// operation with its old and new rows or the request's parameters.
QString FuzzStep::text() const
{
    // Connection 0, 1 and 2 print as A, B and C.
    const QString who = QString(QChar(u'A' + conn));
    if (!op.isEmpty()) {
        QStringList parts;
        for (const QVariant &a : args)
            parts.append(quoted(a));
        return QStringLiteral("%1: %2(%3)").arg(who, op, parts.join(u", "));
    }
    const QString type = request.value(QLatin1String("t")).toString();
    QString body = type + u' ' + request.value(QLatin1String("prov")).toString();
    if (request.contains(QLatin1String("stmt")))
        body += u' ' + request.value(QLatin1String("stmt")).toString();
    if (type == u"apply") {
        // Every apply that apply() builds carries exactly one delta row, so only the first row is
        // shown.
        const QCborMap row = request.value(QLatin1String("delta")).toArray().at(0).toMap();
        body += u' ' + row.value(QLatin1String("op")).toString();
        if (row.contains(QLatin1String("old")))
            body += QStringLiteral(" old ") + cborText(row.value(QLatin1String("old")));
        if (row.contains(QLatin1String("new")))
            body += QStringLiteral(" new ") + cborText(row.value(QLatin1String("new")));
    } else {
        body += u' ' + cborText(request.value(QLatin1String("params")));
    }
    return QStringLiteral("%1: %2").arg(who, body);
}

// Numbers the lines from 1, while Failure::step and replay() count steps from 0; step i of a
// failure is listed as line i + 1.
QString BookFuzz::listing(const QList<FuzzStep> &steps)
{
    QStringList lines;
    for (qsizetype i = 0; i < steps.size(); ++i)
        lines.append(QStringLiteral("%1. %2").arg(i + 1).arg(steps.at(i).text()));
    return lines.join(u'\n');
}

// Closes every session and removes the next period's files, as an explicit end() would.
BookFuzz::~BookFuzz()
{
    end();
}

// Tears down a run in dependency order. The sessions and the checker's own connection close first,
// waitForSessions lets the server finish with them, and only then are the next period's database,
// WAL and SHM files deleted.
void BookFuzz::end()
{
    m_other.reset();
    for (auto &c : m_c)
        c.reset();
    m_check.reset();
    m_db.reset();
    m_f.waitForSessions();
    // A next period a year end made goes with its run.
    if (!m_pair.next.isEmpty()) {
        // The -wal and -shm names are SQLite's side files of the same database. The main file is
        // removed along with them so that no stale journal is left beside a reused name.
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_pair.next + QLatin1String(suffix));
    }
    // Clearing the pair means a second end(), for example the destructor's after an explicit one,
    // deletes nothing more.
    m_pair = {};
}

void BookFuzz::begin()
{
    end();
    // A long run replays thousands of periods: the last one goes.
    const QString last = m_f.dbPath();
    // The whole test process stops when a fresh period cannot be made, because no later step would
    // mean anything.
    if (!m_f.freshDb())
        qFatal("fresh period: copy failed");
    // The file of the previous run is removed only once a run has started and only when the
    // fixture handed out a new path. This keeps thousands of replays from filling the disk, and it
    // never deletes the file now in use.
    if (m_started && last != m_f.dbPath()) {
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(last + QLatin1String(suffix));
    }
    m_started = true;
    openIn(m_f.dbPath());
}

// Logs three sessions into `period`, opens the checker's own connection to it, and resets
// everything the generator keeps per file.
void BookFuzz::openIn(const QString &period)
{
    // The old sessions go first, so that no connection of the previous file is open while the new
    // sessions log in.
    for (auto &c : m_c)
        c.reset();
    // The sessions start in `period`; later ones in the fixture's own again.
    DataSources().setDbq(DataSources::Main, period);
    // The login uses whatever main path DataSources holds at that moment, which is why the next
    // line restores the fixture's own path once the three sessions are in.
    for (int i = 0; i < 3; ++i) {
        // Connection i logs in as user i + 1. That is the UserID trashTotal(), nextTrashRow() and
        // the scratch voucher rows use for this connection.
        m_c[i] = m_f.login(i + 1);
        // A two-minute timeout (120000 ms) per call, so that a slow call is not mistaken for a
        // lost connection.
        m_c[i]->setTimeout(120000);
        // Steps queued against the previous file are dropped, and every connection starts its next
        // flow in good mode.
        m_queue[i].clear();
        m_badFlow[i] = false;
    }
    DataSources().setDbq(DataSources::Main, m_f.dbPath());
    m_check.reset();
    m_db = std::make_unique<PeriodDb>();
    QString error;
    if (!m_db->open(period, &error))
        qFatal("open: %s", qPrintable(error));
    m_period = period;
    // Documents are dated in the period's year.
    const qint64 start = one(QStringLiteral("SELECT StartDate FROM info"));
    // Keeps the year of StartDate and makes the 1st of the third month. Example: 14050101 / 10000
    // * 10000 = 14050000, plus 301 gives 14050301, and day() then draws 14050301 to 14050329. A
    // missing or zero StartDate falls back to 14050301.
    m_dayBase = start > 0 ? int(start / 10000 * 10000 + 301) : 14050301;
    m_check = std::make_unique<BookCheck>(m_db->database());
    // The baseline per-table digests and data_version that runStep() compares against after the
    // next call.
    m_tables = m_check->tableDigests();
    // SQLite's data_version changes whenever another connection commits to the file. The server's
    // writes therefore move it, while this checker's own reads leave it alone.
    m_dataVersion = one(QStringLiteral("PRAGMA data_version"));
    // The numbers deleted in the previous file mean nothing in this one; the bad draws of item(),
    // storage(), party() and ledger() take them from these lists.
    m_deletedItems.clear();
    m_deletedStorages.clear();
    m_deletedParties.clear();
    m_deletedLedgers.clear();
}

// ---------------------------------------------------------------------------
// Running and checking

BookFuzz::Outcome BookFuzz::execute(FuzzStep step)
{
    // Sends one step on its connection and folds every answer into an Outcome. An op call keeps
    // its result and its argument list, and a request keeps its reply. A failed apply row or a
    // ServerError marks the step refused with its message, and a connection or timeout error also
    // marks it lost.
    Outcome out;
    WireClient &c = *m_c[step.conn];
    // The log's size is taken before the call, so loggedSince reads only what this call appended.
    const qint64 logged = QFile(errorLogPath()).size();
    // What the operator was told as "could not be done" is in the log.
    const auto loggedSince = [logged] {
        // Reads from the saved offset and keeps the first entry, cut at the log's "\r\r\n"
        // separator. If the log cannot be opened or seeked, it adds nothing to the message.
        QFile log(errorLogPath());
        if (!log.open(QIODevice::ReadOnly) || !log.seek(logged))
            return QString();
        return QStringLiteral(" [") +
               QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\r\n")).value(0).trimmed() + u']';
    };
    try {
        if (!step.op.isEmpty()) {
            // The arguments are copied into the outcome because call() writes answered Out values
            // back into the list it is given; restore() and acrossYearEnd() read such values the
            // same way.
            out.args = step.args;
            out.result = c.call(step.op, out.args);
        } else {
            out.reply = c.request(step.request);
            // An apply answers its rows that failed; one row per apply here.
            if (out.reply.value(QLatin1String("count")).toInteger() > 0) {
                // The reply's "count" is the number of failed rows. Since apply() sends one row,
                // the first error is this step's.
                const QCborMap error = out.reply.value(QLatin1String("errors")).toArray().at(0).toMap();
                out.refused = true;
                out.message = error.value(QLatin1String("msg")).toString();
                // Only the generic "cannot do it" message gets the log entry appended, because
                // that message alone does not say what went wrong.
                if (error.value(QLatin1String("num")).toInteger() == messageNumber(SharedMessage::CannotDoIt))
                    out.message += loggedSince();
            }
        }
    } catch (const ServerError &e) {
        out.refused = true;
        out.message = e.message();
        // Transport errors count as lost. runStep() reports a lost step at once under its own rule
        // instead of judging it as an ordinary refusal.
        out.lost = e.code() == u"connection" || e.code() == u"timeout";
        if (e.shared() == messageNumber(SharedMessage::CannotDoIt))
            out.message += loggedSince();
    }
    return out;
}

QList<QVariantList> BookFuzz::book(const QString &sql, const QVariantList &binds)
{
    // Every read of the books goes through the checker's own connection to the period file, never
    // through a session.
    return queryRows(m_db->database(), sql, binds);
}

QList<qint64> BookFuzz::ids(const QString &sql, const QVariantList &binds)
{
    QList<qint64> result;
    for (const QVariantList &r : book(sql, binds))
        result.append(r.value(0).toLongLong());
    return result;
}

qint64 BookFuzz::one(const QString &sql, const QVariantList &binds)
{
    const QList<QVariantList> r = book(sql, binds);
    // The first column of the first row, or 0 when there are no rows. A missing row therefore
    // reads the same as a stored 0, which the COUNT and COALESCE(MAX) queries here rely on.
    return r.isEmpty() ? 0 : r.first().value(0).toLongLong();
}

// What a call promises by its arguments and the books before it, checked
// once it was accepted: the rules the books cannot show afterwards (a
// payment leaves only its voucher). Sets *after to the check; it answers the
// rule and what broke it.
void BookFuzz::claimBefore(const FuzzStep &step, Claim *after)
{
    // Only op steps reach this point; runStep() checks that, so step.args holds the op's arguments
    // in the order the flows build them.
    const QString op = step.op;
    // A ledger/detail pair is in the chart when the ledger is in Moien and BookCheck's detail
    // condition holds. The condition is evaluated over a one-row SELECT of the two bound values,
    // so the same SQL the checker uses judges the pair.
    const auto inChart = [&](qint64 moien, qint64 tafzili) {
        if (one(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien = ?"), {moien}) == 0)
            return false;
        return one(QStringLiteral("SELECT %1 FROM (SELECT ? AS M, ? AS T) P")
                       .arg(BookCheck::detailInChart(QStringLiteral("P.M"), QStringLiteral("P.T"))),
                   {moien, tafzili}) != 0;
    };
    // The rules here are decided from the arguments before the call. The claim is only set when
    // something broke, and runStep() asks for it only when the call was accepted, so an accepted
    // call whose arguments broke a rule fails with the fixed text.
    const auto promise = [after](const QString &rule, const QStringList &broken) {
        if (broken.isEmpty())
            return;
        const QString text = broken.join(u", ");
        *after = [rule, text] { return std::make_optional(std::pair{rule, text}); };
    };
    // The arguments are: the paying ledger and detail (0, 1), the receiving ledger and detail (2,
    // 3), and the amount text (4), plus the discount text (5) for PayPool only. Example: an amount
    // of "0" reads as 0 and gives "amount 0 not above 0"; a discount of "700000" on an amount of
    // 30000 gives "discount 700000 of 30000".
    if (op == u"PayPool" || op == u"PayPool2") {
        const qint64 sm = step.args.at(0).toLongLong(), st = step.args.at(1).toLongLong();
        const qint64 rm = step.args.at(2).toLongLong(), rt = step.args.at(3).toLongLong();
        const qint64 cost = money(step.args.at(4).toString());
        // PayPool2 takes no discount, so its discount is 0 and only the amount and the account
        // checks apply.
        const qint64 discount = op == u"PayPool" ? money(step.args.at(5).toString()) : 0;
        QStringList broken;
        if (cost <= 0)
            broken << QStringLiteral("amount %1 not above 0").arg(cost);
        if (discount < 0 || discount > cost)
            broken << QStringLiteral("discount %1 of %2").arg(discount).arg(cost);
        // A payment from an account into the very same ledger/detail pair is a promise broken.
        if (sm == rm && st == rt)
            broken << QStringLiteral("from %1/%2 to itself").arg(sm).arg(st);
        if (!inChart(sm, st) || !inChart(rm, rt))
            broken << QStringLiteral("between %1/%2 and %3/%4, not both in the chart")
                          .arg(sm)
                          .arg(st)
                          .arg(rm)
                          .arg(rt);
        promise(QStringLiteral("payments above 0 between two accounts of the chart"), broken);
    } else if (op == u"CreateNewHavalehIn" || op == u"CreateNewHavalehOut" || op == u"UpdateHavaleh") {
        // UpdateHavaleh sends the transfer's number first, so its party and accounts sit one place
        // later than in the two create calls.
        const int base = op == u"UpdateHavaleh" ? 1 : 0;
        const qint64 cid = step.args.at(base).toLongLong();
        const qint64 moien = step.args.at(base + 6).toLongLong(),
                     tafzili = step.args.at(base + 7).toLongLong();
        // The party's own ledger account. Because one() answers 0 for no row, both a missing party
        // and a party whose MoienNo is 0 read as not in the books.
        const qint64 own = one(QStringLiteral("SELECT MoienNo FROM Customers WHERE CID = ?"), {cid});
        // The party's own detail account is at position 8 for an incoming transfer and at base +
        // 10 otherwise: 10 for an outgoing one and 11 for an update, as moneyTransferFlow lays out
        // the arguments.
        const qint64 ownDetail = step.args.at(op == u"CreateNewHavalehIn" ? 8 : base + 10).toLongLong();
        QStringList broken;
        if (own == 0)
            broken << QStringLiteral("party %1 not in the books").arg(cid);
        // A transfer between the party's own ledger/detail pair and itself must be refused.
        if (own == moien && ownDetail == tafzili)
            broken << QStringLiteral("between the party's account %1/%2 and itself").arg(moien).arg(tafzili);
        // Paid out of a bank account, the bank's ledger account issues a
        // cheque; the detail account sent with it is not written.
        const bool outgoing =
            op == u"CreateNewHavalehOut" || (op == u"UpdateHavaleh" && !step.args.at(12).toBool());
        // The bank test counts only for an outgoing transfer. For a bank ledger, the ledger is
        // checked alone with detail 0, since the detail sent with it is not written.
        const bool bank =
            outgoing && one(QStringLiteral("SELECT COUNT(*) FROM Bank WHERE Moien = ?"), {moien}) > 0;
        // For an update, position 12 is the stored Kind of the transfer; when it is false the
        // transfer counts as outgoing.
        if (!inChart(moien, bank ? 0 : tafzili))
            broken << QStringLiteral("account %1/%2 not in the chart").arg(moien).arg(tafzili);
        promise(QStringLiteral("money transfers between a party and another account of the chart"), broken);
    } else if (op == u"SendItemTo" || op == u"AddFreeItem" || op == u"SendToProduce") {
        // The highest voucher number before the call. Afterwards, the stock rows of any higher
        // voucher number are taken as this call's movements.
        const qint64 lastVoucher = one(QStringLiteral("SELECT COALESCE(MAX(SanadNum), 0) FROM Account"));
        // Only SendItemTo has a destination (its argument 0). For the other two operations, 0 is
        // used and destExists is not consulted.
        const qint64 dest = op == u"SendItemTo" ? step.args.at(0).toLongLong() : 0;
        // The destination is judged as the books had it before the call.
        const bool destExists =
            one(QStringLiteral("SELECT COUNT(*) FROM StName WHERE StorageNo = ?"), {dest}) > 0;
        *after = [this, op, dest, destExists, lastVoucher]() -> std::optional<std::pair<QString, QString>> {
            // The rule's name depends on the operation, so a failure reports the rule this
            // particular call promised.
            const QString rule =
                op == u"SendItemTo"
                    ? QStringLiteral("a transfer between storages moves goods out of their "
                                     "sources, not below 0, into another storage of the books")
                    : QStringLiteral("a stock increase or a sending into production moves a "
                                     "quantity above 0");
            // Each stock row written since the voucher mark, with the stock figure it left and the
            // item's Kind. The LEFT JOINs make a missing stock figure read as 0 and a missing item
            // read as Kind 0.
            const QList<QVariantList> moved = book(
                QStringLiteral("SELECT D.SanadNum, D.ItemID, D.StorageNo, D.ItemNum, COALESCE(M.Num, 0), "
                               "COALESCE(S.Kind, 0) FROM StoDet D LEFT JOIN StorageMojudi M ON M.ItemID = "
                               "D.ItemID AND M.StorageNo = D.StorageNo LEFT JOIN Storage S ON S.ItemID = "
                               "D.ItemID WHERE D.SanadNum > ? ORDER BY D.SanadNum, D.RowNum"),
                {lastVoucher});
            // The rows are judged in voucher and row order, and the first row that breaks the
            // promise is the one reported.
            for (const QVariantList &m : moved) {
                const qint64 store = m.at(2).toLongLong();
                const double qty = m.at(3).toDouble(), stock = m.at(4).toDouble();
                const QString where = QStringLiteral("item %1 in storage %2 moved %3, stock now %4")
                                          .arg(m.at(1).toLongLong())
                                          .arg(store)
                                          .arg(qty)
                                          .arg(stock);
                // An AddFreeItem row must add a quantity above 0, and a SendToProduce row must
                // take one away.
                if ((op == u"AddFreeItem" && qty <= 0) || (op == u"SendToProduce" && qty >= 0))
                    return std::pair{rule, where};
                // Only SendItemTo also checks that the destination exists and in which direction
                // each row moved.
                if (op == u"SendItemTo") {
                    if (!destExists)
                        return std::pair{rule, QStringLiteral("into storage %1, not in the books").arg(dest)};
                    // In a transfer, a row in the destination storage must add goods.
                    if (store == dest && qty <= 0)
                        return std::pair{rule, QStringLiteral("out of its destination: ") + where};
                    // A row outside the destination must take goods away, and a goods item (Kind
                    // above 0) must not be left below 0. The -0.0005 margin absorbs float rounding
                    // of quantities such as 0.5 or 1.25, so -0.0001 passes while -0.001 fails.
                    if (store != dest && (qty >= 0 || (m.at(5).toInt() > 0 && stock < -0.0005)))
                        return std::pair{rule, where};
                }
            }
            return std::nullopt;
        };
    } else if (op == u"DeleteFactor" &&
               one(QStringLiteral("SELECT COUNT(*) FROM SelFactor WHERE FactNum = ? AND Pre1 <> 0"),
                   {step.args.at(0)}) > 0) {
        // Deleting a pre-invoice (Pre1 not 0) must move no stock. The count of stock rows and
        // every stock figure are taken now and must read the same after an accepted call.
        const qint64 movements = one(QStringLiteral("SELECT COUNT(*) FROM StoDet"));
        // The stock figures are ordered, so the comparison after the call is row for row.
        const QList<QVariantList> stock = book(
            QStringLiteral("SELECT ItemID, StorageNo, Num FROM StorageMojudi ORDER BY ItemID, StorageNo"));
        *after = [this, movements, stock]() -> std::optional<std::pair<QString, QString>> {
            // Either a new or removed stock row, or any changed figure, breaks the promise.
            if (one(QStringLiteral("SELECT COUNT(*) FROM StoDet")) != movements ||
                book(QStringLiteral("SELECT ItemID, StorageNo, Num FROM StorageMojudi ORDER BY ItemID, "
                                    "StorageNo")) != stock)
                return std::pair{QStringLiteral("a pre-invoice's deletion moves no stock"),
                                 QStringLiteral("stock moved")};
            return std::nullopt;
        };
    }
}

// One step from start to verdict: make the claim, baseline the version, execute, tally, then
// judge. Judging goes in this order: a lost connection, then the claim, then a refusal that still
// wrote, then every rule of the books. With `onlyRule` set (during a replay), every other rule is
// passed over, so shrinking keeps chasing the same failure.
std::optional<BookFuzz::Failure> BookFuzz::runStep(const FuzzStep &step, qsizetype index,
                                                   const QString &onlyRule)
{
    // An empty claim means the call promised nothing beyond the rules of the books.
    Claim claim;
    if (!step.op.isEmpty())
        claimBefore(step, &claim);
    // What the file holds just before the call: a write that showed only
    // after the last step's check is not this call's.
    const qint64 before = one(QStringLiteral("PRAGMA data_version"));
    // If the version moved since the last check, some write landed after that check. The baseline
    // digests are refreshed and the write is counted, so this call is not blamed for it.
    if (before != m_dataVersion) {
        m_dataVersion = before;
        m_tables = m_check->tableDigests();
        ++m_lateWrites;
    }
    // The outcome is also kept in m_lastOutcome, which run() hands to the flow's After once the
    // checks are done.
    const Outcome out = execute(step);
    m_lastOutcome = out;
    // The tally is keyed by the op name, or by "type provider" for a raw request. `first` counts
    // sends and `second` counts refusals.
    auto &t = m_tally[step.op.isEmpty() ? step.request.value(QLatin1String("t")).toString() + u' ' +
                                              step.request.value(QLatin1String("prov")).toString()
                                        : step.op];
    ++t.first;
    // Refusals are grouped by op or provider and then by message, with a count for each, for
    // tally().
    if (out.refused) {
        ++t.second;
        m_refusals[step.op.isEmpty() ? step.request.value(QLatin1String("prov")).toString() : step.op]
                  [out.message]++;
    }
    // Filters each finding through `onlyRule`: under a replay, a finding of another rule is passed
    // over and the checks go on.
    const auto failed = [&](const QString &rule, const QString &detail) -> std::optional<Failure> {
        if (!onlyRule.isEmpty() && onlyRule != rule)
            return std::nullopt;
        return Failure{index, rule, detail};
    };
    // A lost connection is reported before any other check, since nothing can be known about what
    // the call did.
    if (out.lost)
        return failed(QStringLiteral("the server answers every call"), out.message);
    // The claim is asked only of an accepted op call; a refused call has kept its promise.
    if (!out.refused && claim) {
        if (const auto broken = claim()) {
            if (auto f = failed(broken->first, broken->second))
                return f;
        }
    }
    const qint64 version = one(QStringLiteral("PRAGMA data_version"));
    // When the version did not move, nobody wrote, so the books are as last judged and neither the
    // digests nor the rules are computed again.
    if (version == m_dataVersion)
        return std::nullopt;
    m_dataVersion = version;
    const QStringList tables = m_check->tableDigests();
    // A refused call must leave every table as it was. Only the tables whose digest changed are
    // named.
    if (out.refused && tables != m_tables) {
        QStringList changed;
        for (qsizetype i = 0; i < tables.size(); ++i) {
            // Each digest entry's text before its first colon is taken as the table's name.
            // value(i) keeps a baseline of a different length from going out of range.
            if (tables.at(i) != m_tables.value(i))
                changed.append(tables.at(i).section(u':', 0, 0));
        }
        // The baseline moves on before returning, so the next step starts from the state this step
        // left.
        m_tables = tables;
        if (auto f =
                failed(QStringLiteral("a refused call changes nothing"),
                       QStringLiteral("refused (%1) yet changed %2").arg(out.message, changed.join(u", "))))
            return f;
    }
    m_tables = tables;
    // A replay runs only its one rule; an ordinary run runs every rule in BookCheck's order.
    const QList<BookCheck::Broken> broken =
        onlyRule.isEmpty() ? m_check->broken() : m_check->broken(onlyRule);
    for (const BookCheck::Broken &b : broken) {
        if (auto f = failed(b.rule, b.detail))
            return f;
    }
    return std::nullopt;
}

// Starts a reproducible run. The seed fixes every draw, so the same seed and call count rebuild
// the same steps.
std::optional<BookFuzz::Failure> BookFuzz::generate(quint64 seed, int calls, QDeadlineTimer deadline,
                                                    bool collect)
{
    m_rng.seed(seed);
    m_serial = 0;
    m_steps.clear();
    m_failures.clear();
    m_tally.clear();
    m_lateWrites = 0;
    m_refusals.clear();
    // begin() makes a fresh period; the loop after it fails with step -1, before any call, if that
    // empty period already breaks a rule.
    begin();
    for (const BookCheck::Broken &b : m_check->broken()) // the empty period keeps every rule
        return Failure{-1, b.rule, b.detail};
    // With `collect` set, run() keeps going past failures and keeps the first one of each rule.
    return run(calls, deadline, collect);
}

// Continues generating in an existing period file. The steps gathered so far are kept, so the
// indices of any failure continue after them.
std::optional<BookFuzz::Failure> BookFuzz::generateIn(const QString &period, int calls,
                                                      QDeadlineTimer deadline)
{
    openIn(period);
    // A rule already broken on opening is charged to the last step taken before it.
    for (const BookCheck::Broken &b : m_check->broken())
        return Failure{m_steps.size() - 1, b.rule, b.detail};
    return run(calls, deadline, false);
}

// ---------------------------------------------------------------------------
// Over a year end

namespace {

// The ending that every catalogued carry-over refusal must have. A refused step whose message ends
// otherwise is reported under kRefusedInPersian.
const QString kCannotSave = QStringLiteral(" امکان ثبت وجود ندارد.");
const QString kRefusedInPersian =
    QStringLiteral("a carry-over refused is told in Persian and changes nothing");
const QString kRenamedCarries = QStringLiteral("a carried account renamed in either period carries again");

// All the rules over one period file, read through a connection opened for this check alone, so
// that neither the pair's sessions nor the checker's connection take part.
QList<BookCheck::Broken> brokenFile(const QString &path)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        qFatal("open: %s", qPrintable(error));
    return BookCheck(db.database()).broken();
}

// The digest of one period file on a connection of its own, used to prove that a refused
// carry-over or restore changed nothing.
QByteArray digestOf(const QString &path)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        qFatal("open: %s", qPrintable(error));
    return BookCheck(db.database()).digest();
}

} // namespace

// Every year-end failure first keeps both files, if asked to, and is charged to the last step
// taken.
std::optional<BookFuzz::Failure> BookFuzz::failure(const QString &rule, const QString &detail)
{
    keepFiles();
    return Failure{m_steps.size() - 1, rule, detail};
}

// Copies both files only when KORVALIS_BOOKFUZZ_KEEP is set; with it unset, this does nothing.
void BookFuzz::keepFiles()
{
    // KORVALIS_BOOKFUZZ_KEEP names a folder that keeps both periods' files
    // as a failure over the year end left them, for a look with sqlite3.
    if (const QString keep = qEnvironmentVariable("KORVALIS_BOOKFUZZ_KEEP"); !keep.isEmpty()) {
        // Each period is copied under a fixed name in the folder, closing.db and next.db, so a
        // later failure overwrites the earlier copies.
        for (const auto &[file, name] : {std::pair{m_pair.old, QStringLiteral("closing.db")},
                                         std::pair{m_pair.next, QStringLiteral("next.db")}}) {
            PeriodDb db;
            QString error;
            const QString to = keep + u'/' + name;
            // Any earlier copy is removed first, because SQLite's VACUUM INTO does not write over
            // a file that already holds data.
            QFile::remove(to);
            // A file that will not open is simply not copied; VACUUM INTO writes a compacted copy
            // of the file without changing it.
            if (db.open(file, &error))
                QSqlQuery(db.database()).exec(QStringLiteral("VACUUM INTO '%1'").arg(to));
        }
    }
}

// A random working day within a period's year.
int BookFuzz::dayIn(const QString &period)
{
    PeriodDb db;
    QString error;
    if (!db.open(period, &error))
        qFatal("open: %s", qPrintable(error));
    const qint64 start =
        queryRows(db.database(), QStringLiteral("SELECT StartDate FROM info")).value(0).value(0).toLongLong();
    // Keeps the year of StartDate and draws a month from 1 to 12 and a day from 1 to 29, so the
    // day exists in every month. Example: 14050101 with month 7 and day 15 gives 14050000 + 700 +
    // 15 = 14050715. Each call draws from m_rng, so the order of calls changes every later draw.
    return int(start / 10000 * 10000 + (1 + below(12)) * 100 + 1 + below(29));
}

// Puts the three sessions in one period of the pair and the administrator's extra session in the
// other, so that both files stay in use while calls run.
void BookFuzz::switchPeriods(bool toNext)
{
    const QString period = toNext ? m_pair.next : m_pair.old;
    const QString other = toNext ? m_pair.old : m_pair.next;
    // Every session closes and the server finishes with them before openIn() logs the three new
    // ones into `period`.
    m_other.reset();
    for (auto &c : m_c)
        c.reset();
    m_f.waitForSessions();
    openIn(period);
    // Each sets the working date of its period at login, as the client does;
    // the administrator's last, in the other period.
    for (auto &c : m_c) {
        // Each of the three sessions draws its own day.
        QVariantList a{dayIn(period)};
        c->call(QStringLiteral("SetDate"), a);
    }
    // The administrator's second session (user 1) logs into the other period, and the main path
    // goes back to the fixture's own right after.
    DataSources().setDbq(DataSources::Main, other);
    m_other = m_f.login(1);
    m_other->setTimeout(120000);
    DataSources().setDbq(DataSources::Main, m_f.dbPath());
    QVariantList a{dayIn(other)};
    m_other->call(QStringLiteral("SetDate"), a);
}

// Judges a year end. The rules are run over each file on its own, with each finding prefixed by
// the period it came from, and then the rules between the two files are run. The first finding is
// returned, and the files are kept if asked.
std::optional<BookFuzz::Failure> BookFuzz::judgeBoth(bool justCarried)
{
    for (const QString &file : {m_pair.old, m_pair.next}) {
        for (const BookCheck::Broken &b : brokenFile(file)) {
            if (auto f = failure(b.rule, (file == m_pair.next ? QStringLiteral("next period: ")
                                                              : QStringLiteral("closing period: ")) +
                                             b.detail))
                return f;
        }
    }
    // `justCarried` tells brokenAcross that the carried balances and stock must equal the closing
    // ones.
    for (const BookCheck::Broken &b : BookCheck::brokenAcross(m_pair, justCarried)) {
        if (auto f = failure(b.rule, b.detail))
            return f;
    }
    return std::nullopt;
}

// Runs the carry-over from the closing period and judges the result.
std::optional<BookFuzz::Failure> BookFuzz::carryOver()
{
    // The administrator in the closing period is m_c[0] while the sessions work there, and the
    // extra session m_other otherwise.
    WireClient &admin = m_period == m_pair.old ? *m_c[0] : *m_other;
    // The administrator goes back to the closing period to run it, on a day
    // of it.
    QVariantList day{dayIn(m_pair.old)};
    // The working date is set in the closing period before any carry-over step runs.
    admin.call(QStringLiteral("SetDate"), day);
    // The next period's own masters as they stand before it runs.
    pruneMade();
    // The three carry-over steps: masters, then balances (with 0.0 and the next period's path),
    // then stock.
    QList<std::pair<QString, QVariantList>> steps = {{QStringLiteral("MovePrimaryData"), {}},
                                                     {QStringLiteral("MoveAccToNext"), {0.0, m_pair.next}},
                                                     {QStringLiteral("MoveStoToNext"), {}}};
    // The menu offers each step on its own: now and then they run in
    // another order, or only some of them (the rest at a later carry-over).
    if (const int way = below(4); way > 0) {
        // With way 0 (one time in four) the steps keep this order. Ways 1 and 2 shuffle them, and
        // way 3 also keeps only the first one or two after shuffling.
        std::shuffle(steps.begin(), steps.end(), m_rng);
        if (way == 3)
            steps.resize(1 + below(2));
    }
    // The carry-over goes into the next period only: named otherwise it is
    // refused in Persian, and neither period changes.
    if (chance(0.1)) {
        // Both digests are taken before the attempt to carry into the closing period itself. That
        // attempt must be refused with a catalogued message and leave both files unchanged; if it
        // is accepted, the accepted call is itself the failure.
        const QByteArray before[2] = {digestOf(m_pair.old), digestOf(m_pair.next)};
        try {
            QVariantList a{0.0, m_pair.old};
            admin.call(QStringLiteral("MoveAccToNext"), a);
            if (auto f =
                    failure(kRefusedInPersian, QStringLiteral("MoveAccToNext into the closing period taken")))
                return f;
        } catch (const ServerError &e) {
            // A refusal counts as correct only when it is catalogued and both digests are
            // unchanged.
            if (!e.catalogued() || digestOf(m_pair.old) != before[0] || digestOf(m_pair.next) != before[1]) {
                if (auto f = failure(kRefusedInPersian,
                                     QStringLiteral("MoveAccToNext into the closing period: ") + e.message()))
                    return f;
            }
        }
    }
    // The balances are the closing ones once the balances' step ran and
    // nothing was refused.
    bool taken = std::any_of(steps.cbegin(), steps.cend(),
                             [](const auto &step) { return step.first == QStringLiteral("MoveAccToNext"); });
    // Each step in turn; the first refusal ends the carry-over.
    for (const auto &[op, args] : steps) {
        // The next period's digest before each step, to prove that a refused step wrote nothing
        // there.
        const QByteArray before = digestOf(m_pair.next);
        // Year-end steps have their own tally key, "year end Op", apart from the same ops inside
        // ordinary runs.
        auto &t = m_tally[QStringLiteral("year end ") + op];
        ++t.first;
        try {
            QVariantList a = args;
            admin.call(op, a);
        } catch (const ServerError &e) {
            ++t.second;
            m_refusals[op][e.message()]++;
            // After any refusal, the balances can no longer be taken as the closing ones.
            taken = false;
            // A refusal must carry the catalogued ending; any other message is reported.
            if (!e.message().endsWith(kCannotSave)) {
                if (auto f = failure(kRefusedInPersian, op + QStringLiteral(" refused: ") + e.message()))
                    return f;
            }
            // A refused step must leave the next period as it found it.
            if (digestOf(m_pair.next) != before) {
                if (auto f =
                        failure(kRefusedInPersian,
                                op + QStringLiteral(" refused, yet the next period changed: ") + e.message()))
                    return f;
            }
            // A carried account renamed in either period (its number kept)
            // is no reason to stop carrying, nor a detail account each
            // period made under one number (the closing period's is carried
            // under another).
            if (e.message().contains(QStringLiteral("در دوره بعد نام"))) {
                // A refusal whose message holds the phrase tested here is the one given over a
                // renamed account. The rule kRenamedCarries treats such a refusal as a failure in
                // itself.
                if (auto f = failure(kRenamedCarries, op + QStringLiteral(" refused: ") + e.message()))
                    return f;
            }
            // The steps left over are not run; a later carry-over runs them again.
            break;
        }
    }
    // The files are judged in every case, and the carried figures are compared only when the
    // balances' step ran and nothing was refused.
    if (auto f = judgeBoth(taken))
        return f;
    // The carried cheques are saved only after a full carry, as the base that brokenAcross checks
    // them against later.
    if (taken)
        m_pair.carriedCheques = BookCheck::chequesAsCarried(m_pair);
    return std::nullopt;
}

// Keeps m_pair's record of the masters the next period made itself in line with that file. A
// number no longer there is dropped, and one still there takes its current name, so the names are
// those from just before the next carry-over.
void BookFuzz::pruneMade()
{
    // The next period's own masters as they stand now.
    for (const BookCheck::Masters which : BookCheck::kMasters) {
        QHash<qint64, QString> &made = m_pair.made(which);
        // The masters as the next period's file holds them now, read on a connection of its own.
        const QHash<qint64, QString> now = BookCheck::masters(m_pair.next, which);
        // erase() answers the following entry, which keeps the walk going while entries are
        // removed.
        for (auto it = made.begin(); it != made.end();) {
            if (!now.contains(it.key())) {
                it = made.erase(it);
            } else {
                it.value() = now.value(it.key());
                ++it;
            }
        }
    }
}

// Puts one period of the pair back to its year-end backup through RestoreAcc, then judges both
// files. `next` chooses the next period over the closing one.
std::optional<BookFuzz::Failure> BookFuzz::restore(bool next)
{
    const QString file = next ? m_pair.next : m_pair.old;
    // m_backups holds the closing period's backup first and the next period's second. They are
    // empty when no backup folder was available, and then nothing is restored.
    const QString backup = next ? m_backups.second : m_backups.first;
    if (backup.isEmpty())
        return std::nullopt;
    // Nobody else in the period while it is restored, the checker's own
    // connection neither.
    m_other.reset();
    // Every session and the checker's own connection close, and waitForSessions lets them end,
    // before anyone logs into the file being restored.
    for (auto &c : m_c)
        c.reset();
    m_check.reset();
    m_db.reset();
    m_f.waitForSessions();
    // A temporary administrator session logs into the file to be restored; the main path goes back
    // to the fixture's own right after.
    DataSources().setDbq(DataSources::Main, file);
    std::unique_ptr<WireClient> admin = m_f.login(1);
    admin->setTimeout(120000);
    DataSources().setDbq(DataSources::Main, m_f.dbPath());
    const QString op = QStringLiteral("RestoreAcc");
    auto &t = m_tally[op];
    ++t.first;
    try {
        // The backup's path, two text slots the server may fill and two flags.
        QVariantList a{backup, QString(), QString(), false, false};
        // A question (a corrected period, books the rules doubt) is agreed to.
        if (admin->call(op, a).toString().isEmpty() && !a.at(1).toString().isEmpty()) {
            // If the first call answers with empty text but writes a question into the second
            // slot, the call is repeated with that question passed back, which agrees to it.
            QVariantList again{backup, a.at(1), QString(), false, false};
            admin->call(op, again);
        }
    } catch (const ServerError &e) {
        ++t.second;
        m_refusals[op][e.message()]++;
        // A catalogued refusal is an accepted answer; only an uncatalogued refusal is reported.
        if (!e.catalogued())
            return failure(kRefusedInPersian, QStringLiteral("RestoreAcc refused: ") + e.message());
    }
    // The restoring session closes before the files are judged. The caller's switchPeriods() logs
    // the sessions in again.
    admin.reset();
    m_f.waitForSessions();
    // A restore can bring back or remove masters, so the record of the next period's own masters
    // is refreshed from the file.
    pruneMade();
    // After a restore, the balances need not be the closing ones, so they are judged without
    // `justCarried`.
    return judgeBoth(false);
}

// Runs calls in both periods of one year end, alternating between them, with carry-overs and
// restores mixed in, and ends with a carry-over.
std::optional<BookFuzz::Failure> BookFuzz::periodsInUse(int calls, QDeadlineTimer deadline)
{
    // The administrator's other session, in the next period.
    DataSources().setDbq(DataSources::Main, m_pair.next);
    // The administrator's extra session logs into the next period first, since carryOver() needs
    // an administrator in the closing period whichever period the sessions work in.
    m_other = m_f.login(1);
    m_other->setTimeout(120000);
    DataSources().setDbq(DataSources::Main, m_f.dbPath());
    // The first carry-over, before any call, fills the next period from the closing one.
    if (auto f = carryOver())
        return f;
    // Both periods as they stand after the year end, to restore later.
    m_backups = {};
    // Backups are taken only when the backup folder is valid; without them, restore() does
    // nothing.
    if (m_backupFolder.isValid()) {
        QVariantList closing{m_backupFolder.path()}, following{m_backupFolder.path()};
        // Which session sits in which period depends on where the three sessions work now.
        WireClient &inClosing = m_period == m_pair.old ? *m_c[0] : *m_other;
        WireClient &inNext = m_period == m_pair.old ? *m_other : *m_c[0];
        // BackUpAcc answers the backup's path, which restore() hands back to RestoreAcc.
        m_backups = {inClosing.call(QStringLiteral("BackUpAcc"), closing).toString(),
                     inNext.call(QStringLiteral("BackUpAcc"), following).toString()};
    }
    bool inNext = false;
    bool first = true;
    // `left` counts the calls still to make. Each pass takes n = min(left, 100 to 349) of them,
    // and the deadline can end the loop early.
    for (int left = calls; left > 0 && !deadline.hasExpired();) {
        // The first pass always works in the next period; after that, each pass picks a period
        // with even odds.
        const bool toNext = first || chance(0.5);
        // The sessions move only when the period changes, on the first pass, or after a restore
        // closed them (m_c[0] is empty then).
        if (first || toNext != inNext || !m_c[0])
            switchPeriods(toNext);
        first = false;
        inNext = toNext;
        // The next period's masters before the run, to tell afterwards which of them the run made.
        QHash<BookCheck::Masters, QHash<qint64, QString>> before;
        for (const BookCheck::Masters which : BookCheck::kMasters)
            before.insert(which, BookCheck::masters(m_pair.next, which));
        const int n = std::min(left, 100 + below(250));
        left -= n;
        if (auto f = run(n, deadline, false)) {
            keepFiles();
            return f;
        }
        // Only a run in the next period can make that period's own masters.
        if (inNext) {
            // What the next period made itself in this run.
            // A number new in this run under the name of one gone in it is
            // that master renumbered, not one of its own.
            for (const BookCheck::Masters which : BookCheck::kMasters) {
                QHash<qint64, QString> &made = m_pair.made(which);
                const QHash<qint64, QString> was = before.value(which);
                const QHash<qint64, QString> now = BookCheck::masters(m_pair.next, which);
                QSet<QString> gone;
                // The names of numbers that disappeared in this run, leaving out ones already
                // known as made. Example: item 12 named "A" changed by applyFlow to 9012 puts "A"
                // into `gone`, so 9012 named "A" is not recorded as made.
                for (auto it = was.constBegin(); it != was.constEnd(); ++it) {
                    if (!now.contains(it.key()) && !made.contains(it.key()))
                        gone.insert(it.value());
                }
                // A number new in this run is recorded as the next period's own unless its name is
                // one that disappeared in the same run.
                for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
                    if (!was.contains(it.key()) && !gone.contains(it.value()))
                        made.insert(it.key(), it.value());
                }
            }
        }
        // Both files are judged after every run, not only at the end.
        if (auto f = judgeBoth(false))
            return f;
        // Now and then a period goes back to its backup of the year end;
        // the sessions log in again at the next run.
        if (chance(0.08)) {
            // About one pass in twelve (0.08) restores one period, chosen at even odds.
            if (auto f = restore(chance(0.5)))
                return f;
            // The restore closed every session, so they log in again in the period they worked in.
            switchPeriods(inNext);
        }
        // The closing period is carried over again in about four passes out of ten.
        if (chance(0.4)) {
            if (auto f = carryOver())
                return f;
        }
    }
    // The calls end with a carry-over, so the last state judged is one just carried.
    return carryOver();
}

// Two year ends in a row. The first pair is the period now open and the next one it makes; the
// second pair is that next period and the one it makes in turn.
std::optional<BookFuzz::Failure> BookFuzz::acrossYearEnd(int calls, QDeadlineTimer deadline)
{
    // The pair starts empty, so no earlier pair's record of made masters or carried cheques is
    // carried into this year end.
    m_pair = {};
    m_pair.old = m_period;
    m_pair.next = makeNextPeriod(*m_c[0]);
    // makeNextPeriod answers an empty path when NewAcc did not make the period.
    if (m_pair.next.isEmpty())
        return Failure{m_steps.size() - 1, QStringLiteral("a year end makes the next period"),
                       QStringLiteral("NewAcc answered false")};
    // Two thirds of the calls over the first year end, the rest over a
    // second one made from the next period.
    const int second = calls / 3;
    // Two thirds of the calls go to the first year end and the rest to the second. Example: 900
    // calls gives 600 and then 300.
    if (auto f = periodsInUse(calls - second, deadline))
        return f;
    // The first pair is saved with its made masters and carried cheques, for the checks across it
    // at the end.
    const BookCheck::PeriodPair firstPair = m_pair;
    // The sessions move into the next period, so that NewAcc runs there and makes the period after
    // it.
    switchPeriods(true);
    PeriodDb info;
    QString error;
    if (!info.open(m_pair.next, &error))
        qFatal("open: %s", qPrintable(error));
    // The next period's own start and end days, read on a connection that is closed again before
    // NewAcc runs.
    const QVariantList days =
        queryRows(info.database(), QStringLiteral("SELECT StartDate, EndDate FROM info")).value(0);
    info.close();
    // NewAcc takes a name, a slot it fills with the new file's path, and start and end days one
    // year later. Example: 14060101 + 10000 = 14070101.
    QVariantList a{QStringLiteral("سال بعدي"), QString(), days.value(0).toInt() + 10000,
                   days.value(1).toInt() + 10000};
    // NewAcc answering false means no period was made, which is reported as a broken year end.
    if (!m_c[0]->call(QStringLiteral("NewAcc"), a).toBool())
        return Failure{m_steps.size() - 1, QStringLiteral("a year end makes the next period"),
                       QStringLiteral("NewAcc answered false in the next period")};
    m_pair = {};
    m_pair.old = firstPair.next;
    // The new file's path is what NewAcc wrote back into the second argument.
    m_pair.next = a.at(1).toString();
    if (auto f = periodsInUse(second, deadline))
        return f;
    // Every file of the chain is judged once more, and the first year end's
    // two periods by the rules between them.
    for (const BookCheck::Broken &b : brokenFile(firstPair.old)) {
        // The first closing period belongs to neither side of the second pair, so it is judged
        // here on its own, and then against the saved first pair.
        if (auto f = failure(b.rule, QStringLiteral("first period: ") + b.detail))
            return f;
    }
    // The first pair's balances may have moved since its last carry-over, so they are compared
    // without `justCarried`.
    for (const BookCheck::Broken &b : BookCheck::brokenAcross(firstPair, false)) {
        if (auto f = failure(b.rule, QStringLiteral("first year end: ") + b.detail))
            return f;
    }
    // The last pair is judged once more, after every run.
    return judgeBoth(false);
}

// The main loop: up to `calls` steps or until the deadline. Each step comes from a random
// connection's queue, so the three sessions' flows interleave.
std::optional<BookFuzz::Failure> BookFuzz::run(int calls, QDeadlineTimer deadline, bool collect)
{
    // The rules already collected, so that a collecting run keeps one failure per rule.
    QSet<QString> known;
    for (int i = 0; i < calls && !deadline.hasExpired(); ++i) {
        // The connection is drawn first, and its own queue supplies the step.
        const int conn = below(3);
        std::optional<FuzzStep> step;
        After after;
        // A maker answers nullopt when there is nothing for it to act on. Up to eight makers are
        // tried, starting new flows as the queue empties, before this call is skipped.
        for (int tries = 0; tries < 8 && !step; ++tries) {
            if (m_queue[conn].isEmpty())
                startFlow(conn);
            const Pending p = m_queue[conn].takeFirst();
            // m_conn is set before the maker runs, so bad(), header() and anyValue() read this
            // connection's mode.
            m_conn = conn;
            // The maker draws its values now, from the books as they stand after every earlier
            // step.
            step = p.make();
            after = p.after;
        }
        // A skipped call still counts toward `calls`.
        if (!step)
            continue;
        step->conn = conn;
        m_steps.append(*step);
        // The step is appended before it runs, so its index and m_steps.last() refer to it while
        // it is judged and in its After.
        std::optional<Failure> f = runStep(*step, m_steps.size() - 1, QString());
        // The flow reads what its step answered (a number it was given).
        if (after)
            after(m_lastOutcome);
        // A failure is returned at once unless collecting; the After above has already run, so the
        // flow's state stays consistent.
        if (f) {
            if (!collect)
                return f;
            // Only the first failure of each rule is kept.
            if (!known.contains(f->rule)) {
                known.insert(f->rule);
                m_failures.append(*f);
            }
        }
    }
    // A collecting run answers its first kept failure, or nothing.
    return m_failures.isEmpty() ? std::nullopt : std::optional<Failure>(m_failures.first());
}

// Runs a fixed list of steps in a fresh period, judging only `rule`. The list was made in an
// earlier run and is sent exactly as listed, so the steps draw nothing again.
std::optional<BookFuzz::Failure> BookFuzz::replay(const QList<FuzzStep> &steps, const QString &rule)
{
    begin();
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // A step's own index is its position in this list, which the prefix cut in shrink() relies
        // on.
        if (auto f = runStep(steps.at(i), i, rule))
            return f;
    }
    return std::nullopt;
}

// Makes a failing list shorter while the same rule still fails. It first cuts the list at the
// failing step, then tries to drop chunks from half the list down to single steps, replaying each
// candidate from a fresh period.
QList<FuzzStep> BookFuzz::shrink(QList<FuzzStep> steps, const Failure &failure, QDeadlineTimer deadline)
{
    // Steps after the failure cannot be needed, so the list is cut to step + 1.
    if (failure.step >= 0 && failure.step + 1 < steps.size())
        steps = steps.mid(0, failure.step + 1);
    // A candidate that still fails is kept only up to the step where it now fails, which can lie
    // earlier than before.
    const auto fails = [&](const QList<FuzzStep> &candidate, QList<FuzzStep> *kept) {
        const std::optional<Failure> f = replay(candidate, failure.rule);
        if (!f)
            return false;
        *kept = candidate.mid(0, f->step + 1);
        return true;
    };
    // Chunks from half the list down to single steps, each dropped while
    // the failure stays; the failing prefix is kept after each success.
    for (qsizetype chunk = std::max<qsizetype>(1, steps.size() / 2); chunk >= 1 && !deadline.hasExpired();
         chunk /= 2) {
        // One chunk size is repeated until a whole pass drops nothing.
        bool dropped = true;
        while (dropped && !deadline.hasExpired()) {
            dropped = false;
            // Chunks are dropped from the end of the list toward the start. Example: 40 steps
            // tries chunks of 20, 10, 5, 2 and 1.
            for (qsizetype start = steps.size() - chunk; start >= 0 && !deadline.hasExpired();
                 start -= chunk) {
                // Each candidate is a copy, so a candidate that passes leaves `steps` untouched.
                QList<FuzzStep> candidate = steps;
                candidate.remove(start, chunk);
                QList<FuzzStep> kept;
                if (fails(candidate, &kept)) {
                    steps = kept;
                    dropped = true;
                    // A success may have cut the list short, so the start is brought back within
                    // its new length before the loop steps back by one chunk.
                    start = std::min(start, steps.size());
                }
            }
        }
        if (chunk == 1)
            break;
    }
    return steps;
}

// A report of a run: the count of late writes, then "op accepted/sent" sorted by name, then each
// refusal message with its count.
QString BookFuzz::tally() const
{
    // Names are sorted so that two runs' reports line up.
    QStringList names = m_tally.keys();
    names.sort();
    QStringList parts;
    for (const QString &n : names)
        parts.append(QStringLiteral("%1 %2/%3")
                         .arg(n)
                         .arg(m_tally.value(n).first - m_tally.value(n).second)
                         .arg(m_tally.value(n).first));
    // Each message is cut to 160 characters and the lines are sorted, so the same refusals print
    // alike in every run.
    QStringList refusals;
    for (auto it = m_refusals.constBegin(); it != m_refusals.constEnd(); ++it) {
        for (auto m = it.value().constBegin(); m != it.value().constEnd(); ++m)
            refusals.append(
                QStringLiteral("  %1 x%2: %3").arg(it.key()).arg(m.value()).arg(m.key().left(160)));
    }
    refusals.sort();
    return QStringLiteral("writes seen only after their step's check: %1\n").arg(m_lateWrites) +
           QStringLiteral("accepted/sent: ") + parts.join(u", ") + QStringLiteral("\nrefusals:\n") +
           refusals.join(u'\n');
}

// The value of one user's scratch invoice rows, each rounded to a whole amount before summing.
// Example: 1.25 at 300 adds 375. fact -1 is the unsaved invoice.
qint64 BookFuzz::trashTotal(const char *table, int conn, qint64 fact)
{
    qint64 total = 0;
    // UserID conn + 1 matches the user that openIn() logged this connection in as.
    for (const QVariantList &r :
         book(QStringLiteral("SELECT ItemNum, UnitPrice FROM %1 WHERE UserID = ? AND FactNum = ?")
                  .arg(QLatin1String(table)),
              {conn + 1, fact}))
        total += qint64(std::nearbyint(r.at(0).toDouble() * r.at(1).toDouble()));
    // Zero when the user has no rows for that invoice.
    return total;
}

int BookFuzz::nextTrashRow(const char *table, int conn, qint64 fact)
{
    // One above the user's highest scratch row of that invoice, so the first row is 1.
    return int(
        one(QStringLiteral("SELECT COALESCE(MAX(RowNum), 0) + 1 FROM %1 WHERE UserID = ? AND FactNum = ?")
                .arg(QLatin1String(table)),
            {conn + 1, fact}));
}

// ---------------------------------------------------------------------------
// Draws

bool BookFuzz::chance(double p)
{
    // True with probability p: p = 0 is never true, and p of 1 or more is always true.
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < p;
}

int BookFuzz::below(int n)
{
    // A uniform draw from 0 to n - 1. For n of 1 or less the answer is 0 and nothing is drawn,
    // which changes the stream of later draws.
    return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng);
}

bool BookFuzz::bad()
{
    // Only a flow in bad mode can draw a bad value, and then one time in four. In good mode,
    // chance() is not even called, so the mode changes every later draw.
    return m_badFlow[m_conn] && chance(0.25);
}

qint64 BookFuzz::drawn(const QString &sql, const QList<qint64> &badOnes)
{
    // A bad draw comes from `badOnes`. A good one comes from the books, or falls back to the first
    // bad value when the books hold none.
    if (bad())
        return pick(badOnes);
    const QList<qint64> list = ids(sql);
    return list.isEmpty() ? badOnes.first() : pick(list);
}

qint64 BookFuzz::item(bool goodsOnly)
{
    // The bad items are unknown numbers plus any items this file deleted, which the server must
    // refuse as well.
    return drawn(goodsOnly ? QStringLiteral("SELECT ItemID FROM Storage WHERE Kind > 0 ORDER BY 1")
                           : QStringLiteral("SELECT ItemID FROM Storage ORDER BY 1"),
                 QList<qint64>{9999, 0, -1} + m_deletedItems);
}

qint64 BookFuzz::storage()
{
    // The bad storages include those deleted in this file.
    return drawn(QStringLiteral("SELECT StorageNo FROM StName ORDER BY 1"),
                 QList<qint64>{7, 9, 0} + m_deletedStorages);
}

qint64 BookFuzz::party()
{
    // The bad parties include those deleted in this file.
    return drawn(QStringLiteral("SELECT CID FROM Customers ORDER BY 1"),
                 QList<qint64>{9999, 0} + m_deletedParties);
}

qint64 BookFuzz::ledger()
{
    // The bad ledgers include those deleted in this file.
    return drawn(QStringLiteral("SELECT Moien FROM Moien ORDER BY 1"),
                 QList<qint64>{9999, 0, 1145} + m_deletedLedgers);
}

qint64 BookFuzz::detailOf(qint64 ledger)
{
    // 77 is the bad detail account.
    if (bad())
        return 77;
    // Only detail accounts filed under the given ledger are drawn.
    const QList<qint64> list =
        ids(QStringLiteral("SELECT TafziliNo FROM Tafzili WHERE MoienNo = ? ORDER BY 1"), {ledger});
    // Half the time the ledger alone (detail 0), even when it has detail accounts.
    return list.isEmpty() || chance(0.5) ? 0 : pick(list);
}

qint64 BookFuzz::bank()
{
    // The bad banks are 99 and 0, and deleted banks are not tracked.
    return drawn(QStringLiteral("SELECT BankNo FROM Bank ORDER BY 1"), {99, 0});
}

QString BookFuzz::amountText(qint64 v)
{
    // Every amount travels as the text of a whole number.
    return QString::number(v);
}

QString BookFuzz::amount()
{
    // Bad amounts: zero, negatives, and very large texts. Some of these parse and some fall
    // outside qint64, which money() reads as 0.
    if (bad())
        return pick(QStringList{
            QStringLiteral("0"), QStringLiteral("-30000"), QStringLiteral("999999999999999"),
            QStringLiteral("-1"), QStringLiteral("1000000000000000"), QStringLiteral("1000000000000001"),
            QStringLiteral("4611686018427387904"), QStringLiteral("9223372036854775807")});
    // A good amount from 100 to 30000 in steps of 100.
    return amountText(100 * (1 + below(300)));
}

double BookFuzz::quantity()
{
    // Bad quantities: zero, negatives and very large values.
    if (bad())
        return pick(QList<double>{0.0, -2.0, -5.0, 1e9, 1e9 + 1, 1e15, 1e300});
    // Good quantities include fractions, which is why the stock checks allow for rounding.
    return pick(QList<double>{1, 2, 3, 0.5, 1.25, 4, 10});
}

int BookFuzz::day()
{
    // A bad day is one that no calendar has, drawn from kBadDays.
    if (bad())
        return pick(kBadDays);
    // A good day lies from m_dayBase to m_dayBase + 28, in the third month of the period's year.
    return m_dayBase + below(29);
}

QString BookFuzz::text()
{
    // Descriptions: empty, a word, a text holding single quotes, or "x".
    return pick(
        QStringList{QString(), QStringLiteral("بابت"), QStringLiteral("شرح 'يك'"), QStringLiteral("x")});
}

// A value for a parameter of the index by its name and kind: drawn from the
// books where the name tells what it names, else a number or a text.
QVariant BookFuzz::anyValue(const QString &name, char type)
{
    // A value for one parameter of the index, from its lower-cased name and its kind: 'b' bool,
    // 'd' date-time, 'f' float and 't' text, with anything else an int. The name tests run in this
    // order, so a name holding "itemid" is an item even when it also matches a later test.
    const QString n = name.toLower();
    if (type == 'b')
        return chance(0.5);
    // A fixed day with a random minute.
    if (type == 'd')
        return QDateTime(QDate(2026, 6, 5), QTime(8, below(60)));
    // Numbers take the parameter's kind, double for 'f' and int otherwise, whatever they were
    // drawn as.
    const auto number = [&](qint64 v) -> QVariant {
        return type == 'f' ? QVariant(double(v)) : QVariant(int(v));
    };
    if (n.contains(u"itemid"))
        return number(item());
    if (n == u"storageno" || n == u"sn")
        return number(storage());
    if (n == u"cid" || n == u"customerid")
        return number(party());
    if (n == u"bankno")
        return number(bank());
    if (n.contains(u"moien") || n == u"mno" || n == u"hesabno" || n == u"bhesabno")
        return number(ledger());
    // A detail account is 0 seven times in ten, otherwise 1, 2 or 77.
    if (n.contains(u"tafzili") || n == u"tno")
        return number(chance(0.7) ? 0 : pick(QList<qint64>{1, 2, 77}));
    // A date is half the time a good day and half the time a day no calendar has.
    if (n.contains(u"date") || n == u"d1" || n == u"dt" || n == u"gdatepay")
        return number(chance(0.5) ? day() : pick(kBadDays));
    // A voucher is one of the books' vouchers, or one in five times -1, 0 or 9999.
    if (n.contains(u"sanadnum")) {
        const QList<qint64> v = ids(QStringLiteral("SELECT SanadNum FROM Account ORDER BY 1"));
        return number(v.isEmpty() || chance(0.2) ? pick(QList<qint64>{-1, 0, 9999}) : pick(v));
    }
    // A text invoice number is its digits, or "-1".
    if (n.contains(u"factnum")) {
        const QList<qint64> v = ids(QStringLiteral("SELECT FactNum FROM SelFactor UNION SELECT FactNum FROM "
                                                   "BuyFactor ORDER BY 1"));
        if (type == 't')
            return QString::number(v.isEmpty() || chance(0.3) ? -1 : pick(v));
        return number(v.isEmpty() || chance(0.3) ? pick(QList<qint64>{-1, 0, 9999}) : pick(v));
    }
    if (n.contains(u"checkid")) {
        const QList<qint64> v = ids(QStringLiteral("SELECT CheckID FROM CheckIn UNION SELECT CheckID FROM "
                                                   "CheckOut ORDER BY 1"));
        // A cheque is one of the books' cheques, or 99.
        return number(v.isEmpty() || chance(0.2) ? 99 : pick(v));
    }
    if (type == 't') {
        if (n.contains(u"cost") || n.contains(u"price") || n.contains(u"takhfif") || n.contains(u"nesie") ||
            n == u"kasri" || n == u"base") {
            // An amount parameter flips the flow's mode at even odds. A blind call that started
            // bad may turn good for the amount and for every draw after it in the same call.
            m_badFlow[m_conn] = chance(0.5);
            return amount();
        }
        return text();
    }
    // A float is half the time a quantity and half the time an amount read through money(), so an
    // unparsable bad amount gives 0.0.
    if (type == 'f')
        return chance(0.5) ? quantity() : double(money(amount()));
    // Any other integer is drawn from a small set of edge values.
    return pick(QList<int>{-1, 0, 1, 2, 3, 9999});
}

// An invoice header that fits its rows and cheques: total = rows + other - discount, and total =
// cash + cheque + credit. A bad flow breaks one of these relations six times in ten.
BookFuzz::Header BookFuzz::header(qint64 rows, qint64 cheques)
{
    Header h;
    // Other costs are zero, or seven times in twenty... rather, three times in ten, from 0 to 1900
    // in hundreds.
    const qint64 other = chance(0.3) ? 100 * below(20) : 0;
    // The discount never exceeds the rows' value.
    const qint64 discount = chance(0.3) ? std::min<qint64>(rows, 100 * below(10)) : 0;
    qint64 total = rows + other - discount;
    qint64 cheque = cheques;
    qint64 left = total - cheque;
    // Cash is drawn from 0 up to what is left, in hundreds. Example: rows 10000, other 300 and
    // discount 200 give a total of 10100; with no cheques, cash is below(102) * 100, say 4000, so
    // credit is 6100. Cheques above the total leave cash 0 and a negative credit.
    qint64 cash = left > 0 ? std::min<qint64>(left, 100 * below(int(left / 100) + 1)) : 0;
    qint64 credit = left - cash;
    qint64 otherShown = other, discountShown = discount;
    // Each case breaks one relation, as its note says; the default case shows an "other" amount
    // 100 below the one in the total.
    if (m_badFlow[m_conn] && chance(0.6)) {
        switch (below(6)) {
        case 0:
            total += 1000;
            cash += 1000;
            break; // a header above its rows
        case 1:
            cheque += 30000;
            credit -= 30000;
            break; // a cheque part without its cheque
        case 2:
            cash += 500;
            break; // a settlement above the final amount
        case 3:
            discountShown += 70000;
            total -= 70000;
            cash -= 70000;
            break; // below 0
        case 4:
            cheque = 0;
            credit += cheques;
            break; // a cheque and no cheque part
        default:
            otherShown -= 100;
            break;
        }
    }
    // Every field is sent as whole-number text.
    h.total = amountText(total);
    h.other = amountText(otherShown);
    h.cash = amountText(cash);
    h.cheque = amountText(cheque);
    h.credit = amountText(credit);
    h.discount = amountText(discountShown);
    return h;
}

// A provider's rows as the server serves them, each a map from column name to value. A refused
// fetch gives an empty list.
QList<QCborMap> BookFuzz::served(int conn, const QString &provider)
{
    QList<QCborMap> result;
    QCborMap packet;
    try {
        packet = m_c[conn]->request(fetchRequest(provider));
    } catch (const ServerError &) {
        return result;
    }
    // Column positions are zipped with each row, so every value goes under its column's name.
    const QCborArray cols = packet.value(QLatin1String("cols")).toArray();
    for (const QCborValue &row : packet.value(QLatin1String("rows")).toArray()) {
        QCborMap values;
        for (qsizetype i = 0; i < cols.size(); ++i)
            values.insert(cols.at(i).toMap().value(QLatin1String("n")), row.toArray().at(i));
        result.append(values);
    }
    return result;
}

// An apply of one delta row with maxErrors 0. An insert carries only the new row, a deletion only
// the old one, and an update both; an empty map leaves its key out.
QCborMap BookFuzz::apply(const QString &provider, const char *op, const QCborMap &oldRow,
                         const QCborMap &newRow)
{
    QCborMap row;
    row.insert(QLatin1String("op"), QLatin1String(op));
    if (!oldRow.isEmpty())
        row.insert(QLatin1String("old"), oldRow);
    if (!newRow.isEmpty())
        row.insert(QLatin1String("new"), newRow);
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("apply"));
    r.insert(QLatin1String("prov"), provider);
    r.insert(QLatin1String("maxErrors"), 0);
    r.insert(QLatin1String("delta"), QCborArray{row});
    return r;
}

// ---------------------------------------------------------------------------
// Documents

void BookFuzz::push(int conn, Maker make, After after)
{
    // Makers wait in order per connection and run only when run() reaches them.
    m_queue[conn].append(Pending{std::move(make), std::move(after)});
}

// Picks the next flow for a connection and queues its steps. One draw decides for the whole flow
// whether it is bad, and that mode lasts until the next flow starts.
void BookFuzz::startFlow(int conn)
{
    m_conn = conn;
    m_badFlow[conn] = chance(0.3);
    // The empty period first gets what documents name.
    if (one(QStringLiteral("SELECT COUNT(*) FROM Storage")) < 4 && chance(0.7))
        return itemFlow(conn);
    // While the books are nearly empty, the flows that make what documents name come first: items,
    // then parties, then storages, then a bank, each at these odds.
    if (one(QStringLiteral("SELECT COUNT(*) FROM Customers")) < 4 && chance(0.5))
        return partyFlow(conn);
    if (one(QStringLiteral("SELECT COUNT(*) FROM StName")) < 3 && chance(0.5))
        return applyFlow(conn);
    if (one(QStringLiteral("SELECT COUNT(*) FROM Bank")) < 1 && chance(0.5)) {
        // The serial gives each bank its own branch and account text.
        const int serial = ++m_serial;
        push(conn, [=] {
            return callStep(conn, "NewBank",
                            {QStringLiteral("ملت"), QStringLiteral("شعبه %1").arg(serial), serial,
                             QStringLiteral("AC-%1").arg(serial), QString()});
        });
        return;
    }
    struct Choice
    {
        int weight;
        void (BookFuzz::*flow)(int);
    };
    // The weights sum to 95, and a flow's share is its weight out of that. The draw below picks
    // one flow.
    static const Choice choices[] = {
        {12, &BookFuzz::saleFlow},          {8, &BookFuzz::purchaseFlow},
        {4, &BookFuzz::preInvoiceFlow},     {3, &BookFuzz::registerPreInvoiceFlow},
        {3, &BookFuzz::saleCorrectionFlow}, {2, &BookFuzz::purchaseCorrectionFlow},
        {3, &BookFuzz::salesReturnFlow},    {2, &BookFuzz::purchaseReturnFlow},
        {5, &BookFuzz::stockDocumentFlow},  {2, &BookFuzz::countFlow},
        {6, &BookFuzz::voucherFlow},        {2, &BookFuzz::scratchVoucherFlow},
        {5, &BookFuzz::paymentFlow},        {4, &BookFuzz::moneyTransferFlow},
        {5, &BookFuzz::chequeFlow},         {3, &BookFuzz::instalmentSaleFlow},
        {2, &BookFuzz::collectionFlow},     {2, &BookFuzz::loanFlow},
        {3, &BookFuzz::chartFlow},          {3, &BookFuzz::partyFlow},
        {3, &BookFuzz::itemFlow},           {3, &BookFuzz::deletionFlow},
        {1, &BookFuzz::assetFlow},          {4, &BookFuzz::applyFlow},
        {5, &BookFuzz::blindFlow},
    };
    // Example: r = 15 passes saleFlow (weight 12) with 3 left, which is below 8, so purchaseFlow
    // runs.
    int total = 0;
    for (const Choice &c : choices)
        total += c.weight;
    int r = below(total);
    for (const Choice &c : choices) {
        if (r < c.weight)
            return (this->*c.flow)(conn);
        r -= c.weight;
    }
}

// Queues a new invoice's scratch steps: close pending cheque edits, clear the scratch rows, add 1
// to maxRows rows and maybe dependent cheques. The answer is the total of the cheques the server
// accepted; it is filled by their Afters as they run and read by the header step the caller queues
// after.
std::shared_ptr<qint64> BookFuzz::newInvoice(int conn, bool sale, int maxRows, bool cheques)
{
    auto registered = std::make_shared<qint64>(0);
    // A sale's cheques are incoming and a purchase's outgoing, so the matching edits are dropped.
    push(conn, [=] { return callStep(conn, sale ? "CancelCheckInUpdates" : "CancelCheckOutUpdates", {}); });
    // The window keeps an unsaved invoice's rows; mostly they are dropped.
    const bool keep = cheques && chance(0.15);
    // -1 names the unsaved invoice. The second flag is !keep, so the earlier scratch rows stay
    // only in the 15% of cheque-capable invoices drawn to keep them.
    push(conn, [=] {
        return callStep(conn, sale ? "ClearSeltrashFactor" : "ClearBuytrashFactor", {-1, !keep});
    });
    const char *trash = sale ? "SelTrash" : "BuyTrash";
    // 1 to maxRows rows.
    const int rows = 1 + below(maxRows);
    for (int i = 0; i < rows; ++i)
        push(conn, [=, this] {
            // The row number is read when the step is made, so every earlier queued row is already
            // counted.
            const QVariantList head{-1,         int(item()), int(storage()), nextTrashRow(trash, conn, -1),
                                    quantity(), amount()};
            return sale ? callStep(conn, "NewSelDetTrash", head + QVariantList{QStringLiteral("0"), text()})
                        : callStep(conn, "NewBuyDetTrash", head + QVariantList{text()});
        });
    // Three in ten cheque-capable invoices get one or two dependent cheques.
    const int count = cheques && chance(0.3) ? 1 + below(2) : 0;
    // `pending` holds the amount of the cheque just made. Its After runs right after that step and
    // before any other maker, so the amount added is that cheque's own.
    auto pending = std::make_shared<qint64>(0);
    for (int i = 0; i < count; ++i)
        push(
            conn,
            [=, this] {
                const QString cost = amount();
                *pending = money(cost);
                if (sale)
                    return callStep(conn, "AddDependentCheckIn",
                                    {int(party()), QStringLiteral("ملت"),
                                     QStringLiteral("S%1").arg(++m_serial), QStringLiteral("مركزي"),
                                     QStringLiteral("77"), cost, day(), day(), text()});
                // An outgoing cheque's payee account is a party's ledger, or 1101 when the party
                // has none or is missing.
                const qint64 moien =
                    one(QStringLiteral("SELECT MoienNo FROM Customers WHERE CID = ?"), {party()});
                return callStep(conn, "AddDependentCheckOut",
                                {int(bank()), cost, QStringLiteral("P%1").arg(++m_serial), day(), day(),
                                 text(), int(moien ? moien : 1101), 0, -1});
            },
            [=](const Outcome &o) {
                // Only accepted cheques count toward the header's cheque part.
                if (!o.refused)
                    *registered += *pending;
            });
    return registered;
}

void BookFuzz::saleFlow(int conn)
{
    // The rows and cheques are queued first, and the header after them.
    const std::shared_ptr<qint64> cheques = newInvoice(conn, true, 4, true);
    push(conn, [=, this] {
        // The header reads the scratch rows and accepted cheques as they stand when its turn
        // comes.
        const Header h = header(trashTotal("SelTrash", conn, -1), *cheques);
        const qint64 taken = one(QStringLiteral("SELECT COALESCE(MAX(FactNum), 0) FROM SelFactor"));
        // The invoice number asked for: the highest taken (two in ten), 0 (about one in ten of the
        // rest), or the next free one. Example: with 7 taken, it asks for 7, 0 or 8.
        const int requested = chance(0.2) ? int(taken) : chance(0.1) ? 0 : int(taken + 1);
        // One sale in ten is to a reseller, with a ledger account and "100".
        const bool reseller = chance(0.1);
        return callStep(conn, "NewSelFactor",
                        {-1, int(party()), kParty, day(), h.total, h.other, h.cash, h.cheque, h.credit,
                         h.discount, reseller ? int(ledger()) : 0,
                         reseller ? QStringLiteral("100") : QStringLiteral("0"), chance(0.1), 0, text(),
                         requested});
    });
}

void BookFuzz::purchaseFlow(int conn)
{
    const std::shared_ptr<qint64> cheques = newInvoice(conn, false, 4, true);
    push(conn, [=, this] {
        // A purchase has no requested number; "-1" and a fresh serial reference are sent instead.
        const Header h = header(trashTotal("BuyTrash", conn, -1), *cheques);
        return callStep(conn, "NewBuyFactor",
                        {int(party()), kParty, day(), QStringLiteral("-1"), h.total, h.other, h.cash,
                         h.cheque, h.credit, h.discount, chance(0.1), QStringLiteral("F-%1").arg(++m_serial),
                         0, text()});
    });
}

// Builds a pre-invoice from rows on invoice -1 and saves it with a header of the accepted rows'
// value and no cheques.
void BookFuzz::preInvoiceFlow(int conn)
{
    // Shared by the flow's makers and Afters: `rows` is the accepted rows' value, `pending` the
    // value of the row just made and `n` its row number.
    struct State
    {
        qint64 rows = 0, pending = 0;
        int n = 0;
    };
    auto st = std::make_shared<State>();
    push(conn, [=] { return callStep(conn, "ClearSelFactor", {-1}); });
    const int rows = 1 + below(3);
    for (int i = 0; i < rows; ++i)
        push(
            conn,
            [=, this] {
                const double q = quantity();
                const QString price = amount();
                // A row's value is its quantity times its price, rounded. Example: 1.25 at "300"
                // gives 375; an unparsable price counts as 0.
                st->pending = qint64(std::nearbyint(q * double(money(price))));
                return callStep(
                    conn, "NewSelDet",
                    {-1, int(item()), int(storage()), ++st->n, q, price, QStringLiteral("0"), text()});
            },
            [=](const Outcome &o) {
                // Only rows the server accepted add to the header's value.
                if (!o.refused)
                    st->rows += st->pending;
            });
    push(conn, [=, this] {
        const Header h = header(st->rows, 0);
        // Asks for the highest taken number two times in ten, otherwise the next free one.
        const qint64 taken = one(QStringLiteral("SELECT COALESCE(MAX(FactNum), 0) FROM SelFactor"));
        return callStep(
            conn, "NewPreSelFactor",
            {int(chance(0.2) ? taken : taken + 1), int(party()), kParty, day(), h.total, h.other});
    });
}

void BookFuzz::registerPreInvoiceFlow(int conn)
{
    // Turns a stored pre-invoice into an invoice. With none in the books, a pre-invoice is made
    // instead.
    const QList<qint64> pre = ids(QStringLiteral("SELECT FactNum FROM SelFactor WHERE Pre1 <> 0 ORDER BY 1"));
    if (pre.isEmpty())
        return preInvoiceFlow(conn);
    struct State
    {
        qint64 fact = 0, added = 0, pending = 0, cheques = 0;
    };
    auto st = std::make_shared<State>();
    st->fact = pick(pre);
    push(conn, [=] { return callStep(conn, "CancelCheckInUpdates", {}); });
    // The chosen pre-invoice's number is read from the shared state when its turn comes.
    push(conn, [=] { return callStep(conn, "SetSelSaveTables", {int(st->fact)}); });
    // Four times in ten, a row is added to the pre-invoice.
    if (chance(0.4))
        push(
            conn,
            [=, this] {
                const double q = quantity();
                const QString price = amount();
                st->pending = qint64(std::nearbyint(q * double(money(price))));
                // The new row is numbered one above the invoice's stored rows.
                const int row = int(
                    one(QStringLiteral("SELECT COALESCE(MAX(RowNum), 0) + 1 FROM SelDet WHERE FactNum = ?"),
                        {st->fact}));
                return callStep(
                    conn, "NewSelDet",
                    {int(st->fact), int(item()), int(storage()), row, q, price, QStringLiteral("0"), text()});
            },
            [=](const Outcome &o) {
                if (!o.refused)
                    st->added += st->pending;
            });
    if (chance(0.3))
        push(conn, [=, this] {
            const QString cost = amount();
            // The cheque's amount joins the header's cheque part when the step is made, before the
            // server answers.
            st->cheques += money(cost);
            return callStep(conn, "AddDependentCheckIn",
                            {int(party()), QStringLiteral("ملت"), QStringLiteral("R%1").arg(++m_serial),
                             QStringLiteral("مركزي"), QStringLiteral("77"), cost, day(), day(), text()});
        });
    push(conn, [=, this] {
        // The header's value is the accepted added row plus the invoice's stored rows, as read
        // when the save step is made.
        qint64 rows = st->added;
        for (const QVariantList &r :
             book(QStringLiteral("SELECT ItemNum, UnitPrice FROM SelDet WHERE FactNum = ?"), {st->fact}))
            rows += qint64(std::nearbyint(r.at(0).toDouble() * r.at(1).toDouble()));
        const Header h = header(rows, st->cheques);
        return callStep(conn, "SavePreSelFactor",
                        {int(st->fact), int(party()), kParty, day(), h.total, h.other, h.cash, h.cheque,
                         h.credit, h.discount, 0, QStringLiteral("0"), 0});
    });
}

void BookFuzz::saleCorrectionFlow(int conn)
{
    // Only saved sales (not pre-invoices) with rows and without an instalment plan are corrected;
    // with none, a new sale is made instead.
    const QList<qint64> sales = ids(QStringLiteral(
        "SELECT FactNum FROM SelFactor F WHERE Pre1 = 0 AND EXISTS (SELECT 1 FROM SelDet D WHERE D.FactNum = "
        "F.FactNum) AND NOT EXISTS (SELECT 1 FROM Aghsat A WHERE A.SanadNum = F.SanadNum) ORDER BY 1"));
    if (sales.isEmpty())
        return saleFlow(conn);
    struct State
    {
        qint64 fact = 0, cheques = 0;
    };
    auto st = std::make_shared<State>();
    st->fact = pick(sales);
    push(conn, [=] { return callStep(conn, "CancelCheckInUpdates", {}); });
    // The invoice's number and false go to the scratch clearing before any row is added.
    push(conn, [=] { return callStep(conn, "ClearSeltrashFactor", {int(st->fact), false}); });
    if (chance(0.4))
        push(conn, [=, this] {
            return callStep(conn, "NewSelDetTrash",
                            {int(st->fact), int(item()), int(storage()),
                             nextTrashRow("SelTrash", conn, st->fact), quantity(), amount(),
                             QStringLiteral("0"), text()});
        });
    if (chance(0.3))
        push(conn, [=, this] {
            const QString cost = amount();
            st->cheques += money(cost);
            return callStep(conn, "AddDependentCheckIn",
                            {int(party()), QStringLiteral("ملت"), QStringLiteral("K%1").arg(++m_serial),
                             QStringLiteral("مركزي"), QStringLiteral("77"), cost, day(), day(), text()});
        });
    push(conn, [=, this] {
        // The header is priced from the user's scratch rows of that invoice.
        const Header h = header(trashTotal("SelTrash", conn, st->fact), st->cheques);
        return callStep(conn, "UpdateSelFactor1",
                        {int(st->fact), int(party()), kParty, day(), h.total, h.other, h.cash, h.cheque,
                         h.credit, h.discount, 0, QStringLiteral("0"), 0, text()});
    });
}

void BookFuzz::purchaseCorrectionFlow(int conn)
{
    // Only purchases with rows are corrected; with none, a new purchase is made instead.
    const QList<qint64> buys = ids(QStringLiteral(
        "SELECT FactNum FROM BuyFactor F WHERE EXISTS (SELECT 1 FROM BuyDet D WHERE D.FactNum = F.FactNum) "
        "ORDER BY 1"));
    if (buys.isEmpty())
        return purchaseFlow(conn);
    const qint64 fact = pick(buys);
    push(conn, [=] { return callStep(conn, "CancelCheckOutUpdates", {}); });
    push(conn, [=] { return callStep(conn, "ClearBuytrashFactor", {int(fact), false}); });
    push(conn, [=, this] {
        // A purchase correction adds no cheques, so the cheque part is 0.
        const Header h = header(trashTotal("BuyTrash", conn, fact), 0);
        return callStep(conn, "UpdateBuyFactor",
                        {int(fact), int(party()), kParty, day(), QString::number(fact), h.total, h.other,
                         h.cash, h.cheque, h.credit, h.discount, 0});
    });
}

// Queues a return against a random invoice with rows (for a sale, one that is not a pre-invoice)
// and answers that invoice, or nothing when none qualifies.
std::optional<QVariantList> BookFuzz::newReturn(int conn, bool sale, int maxRows)
{
    // %2 adds the pre-invoice filter for sales only.
    const QList<QVariantList> invoices = book(
        QStringLiteral("SELECT FactNum, SanadNum, CID FROM %1 F WHERE %2 EXISTS (SELECT 1 FROM %3 D WHERE "
                       "D.FactNum = F.FactNum) ORDER BY 1")
            .arg(sale ? QStringLiteral("SelFactor") : QStringLiteral("BuyFactor"),
                 sale ? QStringLiteral("Pre1 = 0 AND") : QString(),
                 sale ? QStringLiteral("SelDet") : QStringLiteral("BuyDet")));
    if (invoices.isEmpty())
        return std::nullopt;
    const QVariantList invoice = pick(invoices);
    const int fact = invoice.at(0).toInt();
    const QString rows = sale ? QStringLiteral("SelDet") : QStringLiteral("BuyDet");
    // The quantity returned per row in this flow, keyed by row number.
    auto returned = std::make_shared<QHash<int, double>>();
    // The cheque edits dropped are the reverse of newInvoice's: a sales return drops outgoing
    // edits and a purchase return incoming ones.
    push(conn, [=] { return callStep(conn, sale ? "CancelCheckOutUpdates" : "CancelCheckInUpdates", {}); });
    push(conn, [=] {
        return callStep(conn, sale ? "SetSelRejTables" : "SetBuyRejTables", {fact, invoice.at(1).toInt()});
    });
    const int count = 1 + below(maxRows);
    for (int i = 0; i < count; ++i)
        push(conn, [=, this]() -> std::optional<FuzzStep> {
            const QList<QVariantList> lines = book(
                QStringLiteral("SELECT RowNum, ItemNum FROM %1 WHERE FactNum = ? ORDER BY RowNum").arg(rows),
                {fact});
            // An invoice whose rows are gone by this step gives no step.
            if (lines.isEmpty())
                return std::nullopt;
            const QVariantList line = pick(lines);
            const double sold = line.at(1).toDouble();
            // A good return is at most what was sold, 1 or 2. A bad one is more than sold, -1 or
            // 0.
            const double n =
                bad() ? pick(QList<double>{sold + 3, -1.0, 0.0}) : std::min(sold, double(1 + below(2)));
            // Returning the same row twice keeps the later quantity.
            returned->insert(line.at(0).toInt(), n);
            return callStep(conn, sale ? "RejectSelDet" : "RejectBuyDet", {fact, line.at(0).toInt(), n});
        });
    // The goods given back at the invoice's prices, for the header.
    push(conn, [=, this] {
        // The goods given back, row by row.
        qint64 goods = 0;
        for (const QVariantList &r :
             book(QStringLiteral("SELECT RowNum, RejNum, UnitPrice FROM %1 WHERE FactNum = ?").arg(rows),
                  {fact}))
            goods += qint64(
                std::nearbyint(returned->value(r.at(0).toInt(), r.at(1).toDouble()) * r.at(2).toDouble()));
        // Returns carry no cheques.
        const Header h = header(goods, 0);
        if (sale)
            return callStep(conn, "NewSelRejFactor",
                            {invoice.at(2).toInt(), kParty, QStringLiteral("S-%1").arg(fact), day(), h.total,
                             h.cash, h.cheque, h.credit, h.discount, h.other, QStringLiteral("0")});
        return callStep(conn, "NewBuyRejFactor",
                        {invoice.at(2).toInt(), fact, day(), h.total, h.cash, h.cheque, h.credit, h.discount,
                         h.other, QString::number(fact)});
    });
    // The caller falls back to a new invoice when nothing was queued.
    return invoice;
}

void BookFuzz::salesReturnFlow(int conn)
{
    if (!newReturn(conn, true, 2))
        saleFlow(conn);
}

void BookFuzz::purchaseReturnFlow(int conn)
{
    if (!newReturn(conn, false, 1))
        purchaseFlow(conn);
}

void BookFuzz::stockDocumentFlow(int conn)
{
    // Row numbers of the stock document, shared by its row makers.
    auto n = std::make_shared<int>(0);
    push(conn, [=] { return callStep(conn, "ClearSelFactor", {-1}); });
    const int rows = 1 + below(3);
    for (int i = 0; i < rows; ++i)
        push(conn, [=, this] {
            // Goods only, on the unsaved document -1, with price 0.
            return callStep(conn, "NewSelDet",
                            {-1, int(item(true)), int(storage()), ++*n, quantity(), QStringLiteral("0"),
                             QStringLiteral("0"), text()});
        });
    // kind 0 to 4 is a transfer between storages (half the time), 5 to 6 a stock increase, 7 to 8
    // a sending into production, and 9 a receipt from or return out of production.
    const int kind = below(10);
    push(conn, [=, this] {
        // These calls take the rows just written to document -1, with only a destination storage
        // for a transfer.
        if (kind < 5)
            return callStep(conn, "SendItemTo", {int(storage())});
        if (kind < 7)
            return callStep(conn, "AddFreeItem", {});
        if (kind < 9)
            return callStep(conn, "SendToProduce", {});
        return callStep(conn, chance(0.5) ? "GetFromProduce" : "RejectFromProduce", {});
    });
}

void BookFuzz::countFlow(int conn)
{
    struct State
    {
        int count = 0, storage = 1, n = 0;
    };
    auto st = std::make_shared<State>();
    // Starts a stock count in one storage. The After keeps the count number that StartSTG answers,
    // and the later steps read it when their turn comes.
    push(
        conn,
        [=, this] {
            // The storage drawn here is kept, and the counted rows and the applying step use it.
            st->storage = int(storage());
            return callStep(conn, "StartSTG", {st->storage});
        },
        [=](const Outcome &o) { st->count = o.result.toInt(); });
    const int rows = 1 + below(3);
    for (int i = 0; i < rows; ++i)
        push(conn, [=, this] {
            // A bad count quantity is -10; a good one is from 0 to 11.
            const double q = bad() ? -10.0 : double(below(12));
            return callStep(conn, "NewSTG", {st->count, int(item(true)), st->storage, ++st->n, q, text()});
        });
    push(conn, [=, this] {
        // The highest count number in the books. A bad flow applies that one instead of its own.
        const int taken = int(one(QStringLiteral("SELECT COALESCE(MAX(STGID), 0) FROM STGMaster")));
        return callStep(conn, "NewMasterSTG",
                        {bad() ? int(storage()) : st->storage, bad() ? taken : st->count, day(), text(),
                         int(chance(0.5) ? 5401 : ledger())});
    });
    // Now and then the count is acted on again, applied or not: applied
    // once more, or a counted row deleted.
    if (chance(0.3))
        push(conn, [=, this] {
            // The same count applied again, to ledger 5401.
            return callStep(conn, "NewMasterSTG", {st->storage, st->count, day(), text(), 5401});
        });
    if (chance(0.3))
        push(conn, [=, this]() -> std::optional<FuzzStep> {
            // A row of the count, deleted by its full key and description through the STGDeleteRow
            // statement.
            const QList<QVariantList> counted = book(
                QStringLiteral(
                    "SELECT RowNum, ItemID, StorageNo, COALESCE(Descr, '') FROM STGardani WHERE STGID = ?"),
                {st->count});
            // A count with no rows gives no step.
            if (counted.isEmpty())
                return std::nullopt;
            const QVariantList r = pick(counted);
            return requestStep(conn, statementRequest(QStringLiteral("STGDeleteRow"),
                                                      {{QStringLiteral("STGID"), st->count},
                                                       {QStringLiteral("RowNum"), r.at(0)},
                                                       {QStringLiteral("ItemID"), r.at(1)},
                                                       {QStringLiteral("StorageNo"), r.at(2)},
                                                       {QStringLiteral("Descr"), r.at(3)}}));
        });
}

// A balanced voucher of 2 to 4 rows in the scratch voucher, then saved.
void BookFuzz::voucherFlow(int conn)
{
    push(conn, [=] { return callStep(conn, "InitNewSanad", {}); });
    // Each row adds its amount to `left`, and the last row takes -left, so the rows sum to 0.
    // Example: 300 and -500 leave -200, and the last row is 200.
    const int rows = 2 + below(3);
    auto left = std::make_shared<qint64>(0);
    for (int i = 0; i < rows; ++i)
        push(conn, [=, this] {
            const qint64 moien = ledger();
            qint64 cost = money(amount());
            // `i` is captured per maker, so only the last row balances; a bad flow keeps its drawn
            // amount there and the voucher does not balance.
            if (i == rows - 1)
                cost = bad() ? cost : -*left;
            else if (chance(0.5))
                cost = -cost;
            *left += cost;
            return callStep(conn, "AccDetailCatchAddRecord",
                            {i + 1, -1, amountText(cost), int(moien), int(detailOf(moien)), text()});
        });
    push(conn, [=, this] {
        // One voucher in ten is saved through SaveSanadFor with "L2" or "L4".
        if (chance(0.1))
            return callStep(conn, "SaveSanadFor",
                            {pick(QStringList{QStringLiteral("L2"), QStringLiteral("L4")})});
        return callStep(conn, "SaveCatchSanad", {});
    });
}

// Fills the scratch voucher rows directly through the AccDetailCatchInsert statement. Four times
// in ten, when vouchers exist, it loads a stored voucher, may add one row and saves it back;
// otherwise it writes two or three rows and saves them as a new voucher.
void BookFuzz::scratchVoucherFlow(int conn)
{
    const QList<qint64> vouchers = ids(QStringLiteral("SELECT SanadNum FROM Account ORDER BY 1"));
    const bool correction = !vouchers.isEmpty() && chance(0.4);
    const qint64 sanad = correction ? pick(vouchers) : 0;
    if (correction)
        push(conn, [=] { return callStep(conn, "AccTrashLoadSanad", {int(sanad)}); });
    auto left = std::make_shared<qint64>(0);
    // A correction adds 0 or 1 rows, a new voucher 2 or 3.
    const int rows = correction ? below(2) : 2 + below(2);
    // A correction's added rows start at number 50; a new voucher's start at 1.
    const int first = correction ? 50 : 1;
    for (int i = 0; i < rows; ++i)
        push(conn, [=, this] {
            const qint64 moien = ledger();
            qint64 cost = money(amount());
            // The last row takes -left unless bad. In a correction the one row is also the last,
            // so its amount is 0 unless bad.
            if (i == rows - 1 && !bad())
                cost = -*left;
            *left += cost;
            // The rows belong to UserID conn + 1, as openIn() logged this connection in.
            return requestStep(conn, statementRequest(QStringLiteral("AccDetailCatchInsert"),
                                                      {{QStringLiteral("UserID"), conn + 1},
                                                       {QStringLiteral("RowNum"), first + i},
                                                       {QStringLiteral("MoienNo"), moien},
                                                       {QStringLiteral("TafziliNo"), detailOf(moien)},
                                                       {QStringLiteral("Cost"), amountText(cost)},
                                                       {QStringLiteral("Descr"), text()},
                                                       {QStringLiteral("sanadNum"), sanad}}));
        });
    // A correction saves under its voucher's number and then restores the scratch rows; a new
    // voucher is saved from them.
    if (correction) {
        push(conn, [=] { return callStep(conn, "SaveUpdateSanad", {int(sanad)}); });
        push(conn, [=] { return callStep(conn, "AccTrashRestore", {}); });
    } else {
        push(conn, [=] { return callStep(conn, "SaveTrashSanad", {}); });
    }
}

void BookFuzz::paymentFlow(int conn)
{
    push(conn, [=, this] {
        // The payer is ledger 1001 six times in ten, otherwise any ledger.
        const qint64 from = chance(0.6) ? 1001 : ledger();
        const qint64 to = ledger();
        const QString cost = amount();
        // Half the payments use PayPool2, which has no discount.
        if (chance(0.5))
            return callStep(conn, "PayPool2",
                            {int(from), int(detailOf(from)), int(to), int(detailOf(to)), cost, text(), 0});
        // A bad discount is 700000, far above any good amount; otherwise 50 or 0.
        const QString discount = bad()         ? QStringLiteral("700000")
                                 : chance(0.3) ? QStringLiteral("50")
                                               : QStringLiteral("0");
        return callStep(conn, "PayPool",
                        {int(from), int(detailOf(from)), int(to), int(detailOf(to)), cost, discount,
                         QString(), 0, text(), false, 0});
    });
}

void BookFuzz::moneyTransferFlow(int conn)
{
    // The stored transfers. With none, only the two create calls can be drawn.
    const QList<QVariantList> transfers =
        book(QStringLiteral("SELECT HNO, SanadNum, Kind FROM Havaleh ORDER BY 1"));
    // kind 0 makes an incoming transfer and 1 an outgoing one; 2 updates and 3 deletes a stored
    // transfer.
    const int kind = below(transfers.isEmpty() ? 2 : 4);
    push(conn, [=, this] {
        // The other account is ledger 1001 half the time.
        const qint64 moien = chance(0.5) ? 1001 : ledger();
        const qint64 detail = detailOf(moien);
        if (kind == 0)
            return callStep(conn, "CreateNewHavalehIn",
                            {int(party()), amount(), day(), text(), QStringLiteral("ملت"),
                             QStringLiteral("مركزي"), int(moien), int(detail), 0});
        if (kind == 1)
            return callStep(conn, "CreateNewHavalehOut",
                            {int(party()), amount(), day(), text(), QStringLiteral("ملت"),
                             QStringLiteral("مركزي"), int(moien), int(detail), QString(), 0, 0});
        const QVariantList t = pick(transfers);
        if (kind == 2)
            return callStep(conn, "UpdateHavaleh",
                            {t.at(0).toInt(), int(party()), amount(), day(), text(), QStringLiteral("ملت"),
                             QStringLiteral("مركزي"), int(moien), int(detail), QString(), 0, 0,
                             t.at(2).toBool(), t.at(1).toInt()});
        return callStep(conn, "DelHavale", {t.at(0).toInt(), t.at(1).toInt()});
    });
}

void BookFuzz::chequeFlow(int conn)
{
    // kind 0 makes an incoming cheque and 1 an outgoing one; 2 to 7 act on an incoming cheque and
    // 8 to 11 on an outgoing one.
    const int kind = below(12);
    push(conn, [=, this]() -> std::optional<FuzzStep> {
        if (kind == 0)
            return callStep(conn, "AddCheckIn",
                            {int(party()), QStringLiteral("ملت"), QStringLiteral("I%1").arg(++m_serial),
                             QStringLiteral("مركزي"), QStringLiteral("77"), amount(), day(), day(), text(),
                             0});
        if (kind == 1)
            return callStep(conn, "AddCheckOut",
                            {int(bank()), amount(), QStringLiteral("O%1").arg(++m_serial), day(), day(),
                             text(), int(party()), 0});
        const bool in = kind < 8;
        // Cheque 1 is left out of the draw.
        const QList<qint64> cheques =
            ids(in ? QStringLiteral("SELECT CheckID FROM CheckIn WHERE CheckID > 1 ORDER BY 1")
                   : QStringLiteral("SELECT CheckID FROM CheckOut WHERE CheckID > 1 ORDER BY 1"));
        // With no cheque of that direction, no step is made.
        if (cheques.isEmpty())
            return std::nullopt;
        const int id = int(pick(cheques));
        // The first bank's ledger account, standing in for 1001 or a drawn ledger when there is no
        // bank.
        const qint64 bankMoien = one(QStringLiteral("SELECT Moien FROM Bank ORDER BY BankNo LIMIT 1"));
        switch (kind) {
        case 2:
            return callStep(conn, "PassCheckIn", {id, int(bankMoien ? bankMoien : 1001), text()});
        case 3:
            return callStep(conn, "SelCheck", {int(party()), id});
        case 4:
            return callStep(conn, "RejectCheck", {id});
        case 5:
            return callStep(conn, "UnpassCheckIn", {id});
        case 6:
            return callStep(conn, "bhesabcheck", {id, int(bankMoien ? bankMoien : ledger())});
        case 7:
            return callStep(conn, "unbhesabcheck", {id});
        case 8:
            return callStep(conn, "PassCheckOut", {id, text()});
        case 9:
            return callStep(conn, "UnpassCheckOut", {id});
        case 10:
            return callStep(conn, "DirectRejectCheckOut", {id});
        // Case 11 repeats UnpassCheckOut, so outgoing cheques are unpassed two times in twelve.
        default:
            return callStep(conn, "UnpassCheckOut", {id});
        }
    });
}

// An instalment sale: scratch rows, an instalment plan, then the invoice. The plan's amounts come
// from the rows' value, computed once when the first instalment is made.
void BookFuzz::instalmentSaleFlow(int conn)
{
    struct State
    {
        qint64 rows = 0;
        qint64 cash = 0, financed = 0, final = 0;
        int count = 2;
    };
    auto st = std::make_shared<State>();
    // Instalment sales carry no cheques, so the cheque total is not used.
    newInvoice(conn, true, 2, false);
    push(conn, [=] { return callStep(conn, "ClearAghsat", {}); });
    // Two or three instalments.
    st->count = 2 + below(2);
    for (int i = 1; i <= st->count; ++i)
        push(conn, [=, this] {
            if (i == 1) {
                st->rows = trashTotal("SelTrash", conn, -1);
                // Cash is a fifth of the rows' value rounded down to a hundred, and the financed
                // part carries 10% more. Example: rows 12345 give cash 2400, financed 9945 and a
                // final amount of 9945 + 994 = 10939.
                st->cash = st->rows / 5 / 100 * 100;
                st->financed = st->rows - st->cash;
                st->final = st->financed + st->financed / 10;
            }
            const qint64 each = st->final / st->count;
            // The last instalment takes the remainder, so the instalments add up to the final
            // amount. Example: 10939 over 3 gives 3646, 3646 and 3647.
            qint64 cost = i == st->count ? st->final - each * (st->count - 1) : each;
            // A bad instalment is 0 or -22000.
            if (bad())
                cost = pick(QList<qint64>{0, -22000});
            // Good due dates are fixed days of the 10th of months 5 to 7 of year 1405. Example:
            // instalment 2 is due 14050610.
            return callStep(conn, "NewAghsatDet",
                            {i, amountText(cost), bad() ? pick(kBadDays) : 14050400 + i * 100 + 10, false,
                             QString(), QStringLiteral("قسط"), 77});
        });
    push(conn, [=, this] {
        // Each instalment's figure is sent as the rounded-down share.
        const qint64 each = st->final / st->count;
        return callStep(conn, "NewAghsatiSelFactor",
                        {-1, int(party()), kParty, day(), amountText(st->rows), QStringLiteral("0"),
                         amountText(st->cash), amountText(st->financed), QStringLiteral("0"),
                         QStringLiteral("0"), amountText(st->final), st->count, amountText(each),
                         QStringLiteral("اقساط"), 1601, 0, QStringLiteral("0"), text()});
    });
}

void BookFuzz::collectionFlow(int conn)
{
    // The instalments still owed, with the party's ledger. Two times in ten the bound 1 makes the
    // condition true for every instalment, including paid ones and ones whose sale was deleted
    // since.
    const QList<QVariantList> due = book(QStringLiteral("SELECT D.AghsatID, D.GhestNo, D.Cost - D.Completed, "
                                                        "C.MoienNo FROM AghsatDetail D JOIN Aghsat A ON "
                                                        "A.AghsatID = D.AghsatID LEFT JOIN Customers C ON "
                                                        "C.CID = A.CID WHERE D.Cost > D.Completed OR ? ORDER "
                                                        "BY 1, 2"),
                                         // Now and then any instalment, one of a sale deleted since too.
                                         {chance(0.2) ? 1 : 0});
    // With nothing to collect, an instalment sale is made instead.
    if (due.isEmpty())
        return instalmentSaleFlow(conn);
    const QVariantList d = pick(due);
    push(conn, [=, this] {
        // A good payment is the amount still owed. When bad, or when nothing is owed, it is the
        // larger of twice that and 2800. Example: 3000 owed and bad gives 6000; nothing owed gives
        // 2800.
        const double cost =
            bad() || d.at(2).toDouble() <= 0 ? std::max(d.at(2).toDouble() * 2, 2800.0) : d.at(2).toDouble();
        return callStep(conn, "GetGhest",
                        {d.at(0).toInt(), d.at(1).toInt(), 0, cost, d.at(3).toInt() ? d.at(3).toInt() : 1101,
                         1001, 0, QStringLiteral("وصول"), 0, QStringLiteral("0"), 1607});
    });
}

void BookFuzz::loanFlow(int conn)
{
    // One time in three a loan with its instalments; otherwise a guarantee.
    const int kind = below(3);
    if (kind == 0) {
        const int count = 1 + below(3);
        for (int i = 1; i <= count; ++i)
            push(conn, [=, this] {
                return callStep(conn, "AddNewLoanGhestDet", {i, day(), double(money(amount())), 0});
            });
        push(conn, [=, this] {
            // The loan is repaid at 110% of its amount.
            const double cost = double(money(amount()));
            return callStep(conn, "AddNewLoan",
                            {cost, 1001, cost * 1.1, count, 0, 300, QStringLiteral("وام"),
                             QStringLiteral("بانك"), 0, QStringLiteral("0"), 0});
        });
    } else {
        push(conn, [=, this] {
            return callStep(conn, "AddNewZemanat",
                            {0, QStringLiteral("ضمانت"), 2, chance(0.5),
                             QStringLiteral("Z%1").arg(++m_serial), double(money(amount())), day(),
                             chance(0.5) ? 0 : day(), 0, text(), int(party()), 3, kParty});
        });
    }
}

void BookFuzz::chartFlow(int conn)
{
    // kind 0 adds a ledger, 1 a group, 2 deletes a group, 3 deletes a ledger, 4 deletes a detail
    // account, and 5 to 6 add a detail account through the NewTafzili statement.
    const int kind = below(7);
    push(
        conn,
        [=, this]() -> std::optional<FuzzStep> {
            // The groups are read when the step is made.
            const QList<qint64> groups = ids(QStringLiteral("SELECT Coll FROM Coll ORDER BY 1"));
            switch (kind) {
            case 0:
                return callStep(conn, "NewMoien",
                                {int(pick(groups)), QStringLiteral("معين %1").arg(++m_serial)});
            case 1:
                return callStep(conn, "NewColl", {QStringLiteral("گروه %1").arg(++m_serial), 0, 0});
            case 2:
                return callStep(conn, "CollDel", {int(pick(groups))});
            case 3:
                return callStep(conn, "MoienDel", {int(ledger())});
            case 4: {
                const QList<QVariantList> details =
                    book(QStringLiteral("SELECT TafziliNo, MoienNo FROM Tafzili ORDER BY 2, 1"));
                if (details.isEmpty())
                    return std::nullopt;
                const QVariantList t = pick(details);
                return callStep(conn, "TafziliDel", {t.at(0).toInt(), t.at(1).toInt()});
            }
            default: {
                const qint64 moien = ledger();
                return requestStep(conn, statementRequest(QStringLiteral("NewTafzili"),
                                                          {{QStringLiteral("MoienNo"), moien},
                                                           {QStringLiteral("TafziliName"),
                                                            QStringLiteral("تفصيلي %1").arg(++m_serial)}}));
            }
            }
        },
        [=, this](const Outcome &o) {
            // An accepted ledger deletion records its number for the bad draws. m_steps.last() is
            // this step, because the After runs right after it.
            if (!o.refused && kind == 3)
                m_deletedLedgers.append(m_steps.last().args.at(0).toLongLong());
        });
}

void BookFuzz::partyFlow(int conn)
{
    // Half the draws add a party; then a group is added, a group is updated, a party is deleted,
    // or a party's cash or trust setting is changed.
    const int kind = below(8);
    push(
        conn,
        [=, this]() -> std::optional<FuzzStep> {
            const QList<qint64> groups = ids(QStringLiteral("SELECT CGID FROM CustGroup ORDER BY 1"));
            // A bad new party goes into group 9.
            if (kind < 4) {
                const int serial = ++m_serial;
                return callStep(conn, "NewCustomer",
                                {QStringLiteral("طرف %1").arg(serial), 1, QString(), QString(), QString(),
                                 QStringLiteral("0"), QStringLiteral("C%1").arg(serial),
                                 int(bad() ? 9 : pick(groups))});
            }
            if (kind == 4)
                return callStep(
                    conn, "InsertUpdateCustGroup",
                    {-1, QStringLiteral("گروه طرف %1").arg(++m_serial), 0, false, 0, QString(), 0, 0});
            // Updating a group sends its stored name, Coll and discount back with it.
            if (kind == 5) {
                const QList<QVariantList> g = book(
                    QStringLiteral("SELECT CGID, CGName, Coll, DarsadTakhfif FROM CustGroup WHERE CGID > 1 "
                                   "ORDER BY 1"));
                if (g.isEmpty())
                    return std::nullopt;
                const QVariantList r = pick(g);
                return callStep(conn, "InsertUpdateCustGroup",
                                {r.at(0).toInt(), QString(), 0, true, 0, r.at(1).toString(), r.at(2).toInt(),
                                 r.at(3).toInt()});
            }
            // The deletion sends the party's stored fields as the window holds them, with empty
            // text for NULLs.
            if (kind == 6) {
                const QList<QVariantList> p = book(QStringLiteral(
                    "SELECT CID, COALESCE(Code, ''), COALESCE(CName, ''), Gender, COALESCE(TelNo, ''), "
                    "COALESCE(Address, ''), COALESCE(MName, ''), ValidateNo FROM Customers WHERE CID > 1 "
                    "ORDER BY 1"));
                if (p.isEmpty())
                    return std::nullopt;
                const QVariantList r = pick(p);
                return callStep(conn, "DeleteCustomer",
                                {r.at(0).toInt(), r.at(1).toString(), r.at(2).toString(), r.at(3).toInt(),
                                 r.at(4).toString(), r.at(5).toString(), r.at(6).toString(),
                                 r.at(7).toString()});
            }
            return callStep(conn, "NaghdiOrAmaniCustomer", {int(party()), chance(0.5), 0});
        },
        [=, this](const Outcome &o) {
            // An accepted deletion records the party's number for the bad draws.
            if (!o.refused && kind == 6)
                m_deletedParties.append(m_steps.last().args.at(0).toLongLong());
        });
}

void BookFuzz::itemFlow(int conn)
{
    // Half the draws add a goods item and one in six a service; the rest add or update an item
    // group.
    const int kind = below(6);
    push(conn, [=, this]() -> std::optional<FuzzStep> {
        const QList<qint64> groups = ids(QStringLiteral("SELECT TafziliNo FROM StGroups ORDER BY 1"));
        if (kind < 4) {
            // A service is Kind 0 with ledger 5101; goods are Kind 1 with no ledger.
            const bool service = kind == 3;
            const int serial = ++m_serial;
            return callStep(conn, "NewItem",
                            {QStringLiteral("كالا %1").arg(serial), QStringLiteral("M"),
                             QStringLiteral("عدد"), QString(), 1.0, 0.0, 0.0, QStringLiteral("1000"),
                             QStringLiteral("900"), 0.0, QString(), service ? 0 : 1, service ? 5101 : 0,
                             int(bad() ? 77 : pick(groups)), 0.0});
        }
        if (kind == 4) {
            // The next free group number; a bad flow reuses the highest taken one.
            const int next = int(one(QStringLiteral("SELECT COALESCE(MAX(TafziliNo), 0) + 1 FROM StGroups")));
            return callStep(
                conn, "InsertUpdateStGroup",
                {bad() ? next - 1 : next, QStringLiteral("گروه كالا %1").arg(++m_serial), false, QString()});
        }
        // An existing group with a number above 0, updated under its own name.
        const QList<QVariantList> g =
            book(QStringLiteral("SELECT TafziliNo, GroupName FROM StGroups WHERE TafziliNo > 0 ORDER BY 1"));
        if (g.isEmpty())
            return std::nullopt;
        const QVariantList r = pick(g);
        return callStep(conn, "InsertUpdateStGroup", {r.at(0).toInt(), QString(), true, r.at(1).toString()});
    });
}

void BookFuzz::deletionFlow(int conn)
{
    // kind 0 deletes a sale, kind 1 a purchase, and kinds 2 to 4 a voucher, so vouchers take three
    // draws in five.
    const int kind = below(5);
    // The sale is opened in the scratch rows in 85% of cases. A bad deletion sends a voucher
    // number one above the sale's own.
    if (kind == 0) {
        const QList<QVariantList> sales =
            book(QStringLiteral("SELECT FactNum, SanadNum FROM SelFactor ORDER BY 1"));
        if (sales.isEmpty())
            return saleFlow(conn);
        const QVariantList s = pick(sales);
        // The sales window opens the invoice before it deletes it.
        if (chance(0.85))
            push(conn, [=] { return callStep(conn, "ClearSeltrashFactor", {s.at(0).toInt(), true}); });
        push(conn, [=, this] {
            return callStep(conn, "DeleteFactor",
                            {s.at(0).toInt(), bad() ? s.at(1).toInt() + 1 : s.at(1).toInt()});
        });
    } else if (kind == 1) {
        // With no purchase to delete, a purchase is made instead.
        const QList<qint64> buys = ids(QStringLiteral("SELECT FactNum FROM BuyFactor ORDER BY 1"));
        if (buys.isEmpty())
            return purchaseFlow(conn);
        const int fact = int(pick(buys));
        if (chance(0.85))
            push(conn, [=] { return callStep(conn, "ClearBuytrashFactor", {fact, true}); });
        push(conn, [=, this] {
            return callStep(conn, chance(0.5) ? "DeleteBuyFactor" : "DelBuyFactor", {fact, false});
        });
    } else {
        const QList<qint64> vouchers = ids(QStringLiteral("SELECT SanadNum FROM Account ORDER BY 1"));
        if (vouchers.isEmpty())
            return voucherFlow(conn);
        const qint64 sanad = pick(vouchers);
        // The voucher is read as the viewer reads it before it is deleted or reversed.
        push(conn, [=] { return requestStep(conn, showVoucherRequest(sanad)); });
        push(conn, [=, this] {
            return callStep(conn, chance(0.5) ? "DeleteSanad" : "SanadReverse", {int(sanad)});
        });
    }
}

void BookFuzz::assetFlow(int conn)
{
    const QList<qint64> assets = ids(QStringLiteral("SELECT PropNO FROM ConstProperty ORDER BY 1"));
    push(conn, [=, this] {
        // A new asset half the time, or always when there is none; otherwise an existing one is
        // disposed of under its own ledger account.
        if (assets.isEmpty() || chance(0.5))
            return callStep(conn, "AddProperty",
                            {int(ledger()), 1001, double(money(amount())), 1405, QStringLiteral("دارايي"),
                             QString(), day(), 0, 0, false, text()});
        const int prop = int(pick(assets));
        const int moien =
            int(one(QStringLiteral("SELECT MoienNO FROM ConstProperty WHERE PropNO = ?"), {prop}));
        return callStep(conn, "AddDestroy",
                        {moien, double(money(amount())), prop, 1405, text(), int(ledger()), chance(0.5),
                         QString(), day()});
    });
}

// One change through a provider's apply, as a grid edit sends it: a storage is added, or an item,
// storage, party, ledger, detail account, group, stock figure or bank is deleted or changed. Every
// row sent is one the server just served, so an old row matches what it holds.
void BookFuzz::applyFlow(int conn)
{
    const int kind = below(15);
    struct State
    {
        qint64 id = 0;
        int what = 0; // 1 item, 2 storage, 3 party, 4 ledger
    };
    // `what` is set only for the deletions whose numbers the bad draws reuse, and the After reads
    // it.
    auto st = std::make_shared<State>();
    push(
        conn,
        [=, this]() -> std::optional<FuzzStep> {
            // Draws a number from the books and finds its row among the provider's served rows. A
            // number that is not served gives nothing.
            const auto rowOf = [&](const QString &provider, const QString &key,
                                   const QList<qint64> &among) -> std::optional<QCborMap> {
                if (among.isEmpty())
                    return std::nullopt;
                const qint64 id = pick(among);
                for (const QCborMap &r : served(conn, provider)) {
                    if (r.value(key).toInteger() == id)
                        return r;
                }
                return std::nullopt;
            };
            switch (kind) {
            case 0:
            case 1: { // a storage added
                // The storage added takes the next free number, with a name built from it.
                const qint64 next = one(QStringLiteral("SELECT COALESCE(MAX(StorageNo), 0) + 1 FROM StName"));
                QCborMap row;
                row.insert(QLatin1String("StorageNo"), next);
                row.insert(QLatin1String("StName"), QStringLiteral("انبار %1").arg(next));
                return requestStep(conn, apply(QStringLiteral("StNameDSP1"), "ins", {}, row));
            }
            case 2: { // a storage deleted
                const auto r =
                    rowOf(QStringLiteral("StNameDSP1"), QStringLiteral("StorageNo"),
                          ids(QStringLiteral("SELECT StorageNo FROM StName WHERE StorageNo > 1 ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                st->what = 2;
                st->id = r->value(QLatin1String("StorageNo")).toInteger();
                return requestStep(conn, apply(QStringLiteral("StNameDSP1"), "del", *r, {}));
            }
            case 3: { // an item deleted
                const auto r = rowOf(QStringLiteral("StorageDSP1"), QStringLiteral("ItemID"),
                                     ids(QStringLiteral("SELECT ItemID FROM Storage ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                st->what = 1;
                st->id = r->value(QLatin1String("ItemID")).toInteger();
                return requestStep(conn, apply(QStringLiteral("StorageDSP1"), "del", *r, {}));
            }
            case 4: { // an item's kind or group changed
                const auto r = rowOf(QStringLiteral("StorageDSP1"), QStringLiteral("ItemID"),
                                     ids(QStringLiteral("SELECT ItemID FROM Storage ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                QCborMap changed = *r;
                // An item's change is either its group (0 or 77) or its Kind flipped between 0 and
                // 1.
                if (chance(0.5))
                    changed.insert(QLatin1String("TafziliNo"), pick(QList<qint64>{0, 77}));
                else
                    changed.insert(QLatin1String("Kind"),
                                   r->value(QLatin1String("Kind")).toInteger() ? 0 : 1);
                return requestStep(conn, apply(QStringLiteral("StorageDSP1"), "upd", *r, changed));
            }
            case 5: { // a party deleted
                const auto r =
                    rowOf(QStringLiteral("CustomersDSP1"), QStringLiteral("CID"),
                          ids(QStringLiteral("SELECT CID FROM Customers WHERE CID > 1 ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                st->what = 3;
                st->id = r->value(QLatin1String("CID")).toInteger();
                return requestStep(conn, apply(QStringLiteral("CustomersDSP1"), "del", *r, {}));
            }
            case 6: { // a party's ledger account or group changed
                const auto r = rowOf(QStringLiteral("CustomersDSP1"), QStringLiteral("CID"),
                                     ids(QStringLiteral("SELECT CID FROM Customers ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                QCborMap changed = *r;
                if (chance(0.5))
                    changed.insert(QLatin1String("MoienNo"), ledger());
                else
                    changed.insert(QLatin1String("CGID"), pick(QList<qint64>{1, 9}));
                return requestStep(conn, apply(QStringLiteral("CustomersDSP1"), "upd", *r, changed));
            }
            case 7: { // a ledger account deleted
                const auto r = rowOf(QStringLiteral("MoienDSP1"), QStringLiteral("Moien"),
                                     ids(QStringLiteral("SELECT Moien FROM Moien ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                st->what = 4;
                st->id = r->value(QLatin1String("Moien")).toInteger();
                return requestStep(conn, apply(QStringLiteral("MoienDSP1"), "del", *r, {}));
            }
            case 8: { // a detail account deleted, or over a year end renamed
                const QList<QCborMap> details = served(conn, QStringLiteral("TafziliDSP1"));
                if (details.isEmpty())
                    return std::nullopt;
                // Once a year end exists, half the detail account edits rename one instead of
                // deleting it, which the carry-over must then carry.
                if (!m_pair.next.isEmpty() && chance(0.5)) {
                    const QCborMap r = pick(details);
                    QCborMap changed = r;
                    changed.insert(QLatin1String("TafziliName"), QStringLiteral("نام %1").arg(++m_serial));
                    return requestStep(conn, apply(QStringLiteral("TafziliDSP1"), "upd", r, changed));
                }
                return requestStep(conn, apply(QStringLiteral("TafziliDSP1"), "del", pick(details), {}));
            }
            case 9: { // a group deleted
                const auto r = rowOf(QStringLiteral("CollDSP1"), QStringLiteral("Coll"),
                                     ids(QStringLiteral("SELECT Coll FROM Coll ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                return requestStep(conn, apply(QStringLiteral("CollDSP1"), "del", *r, {}));
            }
            case 10: { // a stock figure written by hand
                const QList<QCborMap> figures = served(conn, QStringLiteral("StorageMojudiDSP1"));
                // A stock figure is inserted at 5 when none is served or three times in ten;
                // otherwise a served one is raised by 5.
                if (figures.isEmpty() || chance(0.3)) {
                    QCborMap row;
                    row.insert(QLatin1String("ItemID"), item(true));
                    row.insert(QLatin1String("StorageNo"), storage());
                    row.insert(QLatin1String("Num"), 5.0);
                    return requestStep(conn, apply(QStringLiteral("StorageMojudiDSP1"), "ins", {}, row));
                }
                const QCborMap r = pick(figures);
                QCborMap changed = r;
                changed.insert(QLatin1String("Num"), r.value(QLatin1String("Num")).toDouble() + 5);
                return requestStep(conn, apply(QStringLiteral("StorageMojudiDSP1"), "upd", r, changed));
            }
            case 11: { // a key changed: an item, a storage, a party, a ledger account, a bank account
                // Provider, key column and the query of its numbers, for each master whose key can
                // be changed.
                static const char *const kKeys[][3] = {
                    {"StorageDSP1", "ItemID", "SELECT ItemID FROM Storage"},
                    {"StNameDSP1", "StorageNo", "SELECT StorageNo FROM StName"},
                    {"CustomersDSP1", "CID", "SELECT CID FROM Customers"},
                    {"MoienDSP1", "Moien", "SELECT Moien FROM Moien"},
                    {"BankDSP1", "BankNo", "SELECT BankNo FROM Bank"}};
                const auto &k = kKeys[below(int(std::size(kKeys)))];
                const QString key = QLatin1String(k[1]);
                const auto r = rowOf(QLatin1String(k[0]), key, ids(QLatin1String(k[2])));
                if (!r)
                    return std::nullopt;
                QCborMap changed;
                // The new row carries only the key, 9000 above the old one. Example: item 12
                // becomes 9012, which periodsInUse() treats as a renumbering rather than a master
                // of the next period's own.
                changed.insert(key, r->value(key).toInteger() + 9000);
                return requestStep(conn, apply(QLatin1String(k[0]), "upd", *r, changed));
            }
            case 12:
            case 13: { // an item's kind, price or the server's own figures, of a number or not
                const auto r = rowOf(QStringLiteral("StorageDSP1"), QStringLiteral("ItemID"),
                                     ids(QStringLiteral("SELECT ItemID FROM Storage ORDER BY 1")));
                if (!r)
                    return std::nullopt;
                // One column of an item and one value, drawn apart, so a number column may receive
                // a text.
                const QString column = pick(QStringList{QStringLiteral("Kind"), QStringLiteral("SelPrice"),
                                                        QStringLiteral("MinNum"), QStringLiteral("PNum"),
                                                        QStringLiteral("MidP"), QStringLiteral("Num")});
                // The values are a text, a fraction, small integers and a large number.
                const QCborValue value =
                    pick(QList<QCborValue>{QCborValue(QStringLiteral("خدمت")), QCborValue(0.4), QCborValue(1),
                                           QCborValue(0), QCborValue(50), QCborValue(999999.0)});
                QCborMap changed;
                changed.insert(column, value);
                return requestStep(conn, apply(QStringLiteral("StorageDSP1"), "upd", *r, changed));
            }
            default: { // a bank account deleted
                const QList<QCborMap> banks = served(conn, QStringLiteral("BankDSP1"));
                if (banks.isEmpty())
                    return std::nullopt;
                return requestStep(conn, apply(QStringLiteral("BankDSP1"), "del", pick(banks), {}));
            }
            }
        },
        [=, this](const Outcome &o) {
            // Refused deletions are not recorded.
            if (o.refused)
                return;
            if (st->what == 1)
                m_deletedItems.append(st->id);
            else if (st->what == 2)
                m_deletedStorages.append(st->id);
            else if (st->what == 3)
                m_deletedParties.append(st->id);
            else if (st->what == 4)
                m_deletedLedgers.append(st->id);
        });
}

// Calls any write operation of kBlindOps with values drawn for each parameter by its name and
// kind, and always in bad mode.
void BookFuzz::blindFlow(int conn)
{
    // The name is drawn when the flow starts; the values are drawn when its turn comes.
    const QString name = QString::fromLatin1(kBlindOps[below(int(std::size(kBlindOps)))]);
    push(conn, [=, this]() -> std::optional<FuzzStep> {
        const OperationInfo *op = findOperation(name);
        // A name the index does not list makes no step.
        if (!op)
            return std::nullopt;
        // The flow is made bad for this connection before any value is drawn, though anyValue()
        // may reset the mode for an amount.
        m_badFlow[conn] = true;
        FuzzStep s;
        s.conn = conn;
        s.op = op->name;
        // Unlike callStep's arguments, every parameter gets a slot here, and an Out parameter's
        // slot is an invalid value.
        for (const ParamInfo &p : op->params)
            s.args.append(p.dir == ParamDir::Out ? QVariant() : anyValue(p.name, char(p.type)));
        return s;
    });
}

} // namespace korvalis::test
