// Every method the client calls on a window by its name exists on that
// window: QMetaObject::invokeMethod and callOrShow with a method's name find
// nothing at compile time, and a window whose method was renamed or changed
// its arguments only logs a warning when the call comes. The calls are read
// from the client's sources (comments left out); the window each call reaches
// is the class named in the Windows().use/show call around it, or, where the
// class travels in a variable, the entry of kIndirect. The method is looked up
// in the registered class's meta-object as invokeMethod looks it up: by the
// signature the Q_ARG types make and the type Q_RETURN_ARG reads, by name for
// callOrShow. A call the test cannot place fails, so no new call is missed.

#include "client/admin/windows.h"
#include "client/ledger/windows.h"
#include "client/parts/windows.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "client/trade/windows.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace korvalis;
using namespace Qt::StringLiterals;

namespace {

// Calls whose window is named away from the call: the class comes through a
// variable, a table or a helper of the window's owner. (file, method):
// the classes the call can reach.
struct Indirect
{
    const char *file;
    const char *method;
    QStringList classes;
};
const Indirect kIndirect[] = {
    // openingSteps(): the two cheque steps open the cheque windows.
    {"client/ledger/opening/initform1.cpp",
     "NewNotDependentCheck",
     {u"TCheckInForm1"_s, u"TCheckOutForm1"_s}},
    // The menu's command tables: invoiceWindow, freeCheque, the group windows.
    {"client/shell/mainform_commands.cpp", "ShowModal1", {u"TBuyForm1"_s, u"TSelForm1"_s}},
    {"client/shell/mainform_commands.cpp", "NewNotDependentCheck", {u"TCheckOutForm1"_s, u"TCheckInForm1"_s}},
    {"client/shell/mainform_commands.cpp", "AddRemove", {u"TCustomerGroupForm1"_s, u"TStGroupForm1"_s}},
    // TInvoiceForm::chequeWindow(): the received cheques' window.
    {"client/trade/invoices/invoiceform_confirm.cpp", "NewDependentCheck", {u"TCheckInForm1"_s}},
    {"client/trade/invoices/invoiceform_confirm.cpp", "SetTopCheck", {u"TCheckInForm1"_s}},
    {"client/trade/invoices/invoiceform_confirm.cpp", "TopCheck", {u"TCheckInForm1"_s}},
    {"client/trade/invoices/aghsatform1.cpp", "InitForm", {u"TCheckInForm1"_s}},
    {"client/trade/invoices/aghsatform1.cpp", "SetDueDateAndDescr", {u"TCheckInForm1"_s}},
    {"client/trade/invoices/aghsatform1.cpp", "NewDependentCheck", {u"TCheckInForm1"_s}},
    {"client/trade/invoices/aghsatform1.cpp", "TopCheck", {u"TCheckInForm1"_s}},
    // The purchase's printed invoice: the kept custom-width layout.
    {"client/trade/invoices/buyform1.cpp", "SetScale", {u"TDynamicfactorForm1"_s}},
    {"client/trade/invoices/buyform1.cpp", "PrintFactor", {u"TDynamicfactorForm1"_s}},
    // showInvoice(field, window): the two invoice lists.
    {"client/trade/stock/serialrptform1.cpp",
     "ShowFactor",
     {u"TBuyFactorRptForm1"_s, u"TSelFactorRptForm1"_s}},
};

QString sourceRoot()
{
    return QStringLiteral(KORVALIS_SOURCE_ROOT);
}

// The text with every comment blanked out (line breaks kept, so offsets and
// line numbers stay), string and character literals kept.
QString withoutComments(const QString &text)
{
    QString out = text;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && text.at(j) != c)
                j += text.at(j) == u'\\' ? 2 : 1;
            i = j + 1;
        } else if (text.mid(i, 2) == u"//"_s || text.mid(i, 2) == u"/*"_s) {
            const bool line = text.at(i + 1) == u'/';
            qsizetype end = text.indexOf(line ? u"\n"_s : u"*/"_s, i);
            end = end < 0 ? n : (line ? end : end + 2);
            for (qsizetype k = i; k < end; ++k)
                if (out.at(k) != u'\n')
                    out[k] = u' ';
            i = end;
        } else {
            ++i;
        }
    }
    return out;
}

// The index just past the literal that opens at `i`.
qsizetype pastLiteral(const QString &text, qsizetype i)
{
    const QChar quote = text.at(i);
    qsizetype j = i + 1;
    while (j < text.size() && text.at(j) != quote)
        j += text.at(j) == u'\\' ? 2 : 1;
    return j + 1;
}

// The arguments of the call whose '(' stands just before `from`, each as
// written (top-level commas split them); empty when it does not close.
QStringList arguments(const QString &text, qsizetype from)
{
    QStringList args;
    int depth = 0;
    qsizetype start = from;
    for (qsizetype i = from; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\'') {
            i = pastLiteral(text, i);
            continue;
        }
        if (c == u'(' || c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u')' || c == u']' || c == u'}') {
            if (depth == 0) {
                args << text.mid(start, i - start).trimmed();
                return args;
            }
            --depth;
        } else if (c == u',' && depth == 0) {
            args << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
        ++i;
    }
    return {};
}

// The first argument of the innermost use(…) or show(…) call around
// `at`, or a null string when none encloses it.
QString enclosingWindowArgument(const QString &text, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u')' || c == u']' || c == u'}') {
            ++depth;
        } else if (c == u'(' || c == u'[' || c == u'{') {
            if (depth > 0) {
                --depth;
                continue;
            }
            if (c != u'(')
                continue;
            qsizetype end = i;
            while (end > 0 && text.at(end - 1).isSpace())
                --end;
            qsizetype begin = end;
            while (begin > 0 && (text.at(begin - 1).isLetterOrNumber() || text.at(begin - 1) == u'_'))
                --begin;
            const QString name = text.mid(begin, end - begin);
            if (name == u"use"_s || name == u"show"_s) {
                const QStringList args = arguments(text, i + 1);
                return args.isEmpty() ? QString() : args.first();
            }
        }
    }
    return QString();
}

// The registered classes named by literals in `text`.
QStringList classesNamedIn(const QString &text, const QStringList &registered)
{
    QStringList classes;
    static const QRegularExpression literal(u"\"(\\w+)\""_s);
    for (auto it = literal.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (registered.contains(name) && !classes.contains(name))
            classes << name;
    }
    return classes;
}

// A call of a window's method by name, as written.
struct NamedCall
{
    QString where;       // file:line
    QString name;        // the method's name, or the variable that holds it
    QString indirectKey; // "file method" of the kIndirect entry that gave its classes
    bool signatureKnown = false;
    QByteArrayList argumentTypes;
    QByteArray returnType;                      // empty: the call reads no answer
    QList<std::pair<QString, QString>> targets; // the classes and methods it reaches
};

// The type written in Q_ARG(type, value) or Q_RETURN_ARG(type, value).
QByteArray macroType(const QString &arg, const QString &macro)
{
    const QStringList inner = arguments(arg, macro.size() + 1);
    return inner.isEmpty() ? QByteArray() : inner.first().toLatin1();
}

// The client's sources, comments left out, by their path from the top.
QHash<QString, QString> clientSources()
{
    QHash<QString, QString> sources;
    QDirIterator it(sourceRoot() + u"/client"_s, {u"*.h"_s, u"*.cpp"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            sources.insert(file.fileName().mid(sourceRoot().size() + 1),
                           withoutComments(QString::fromUtf8(file.readAll())));
    }
    return sources;
}

// The last identifier of `text` ("const char *className" → className).
QString lastIdentifier(const QString &text)
{
    static const QRegularExpression last(u"(\\w+)\\s*$"_s);
    return last.match(text).captured(1);
}

// For a call that takes the method's name from parameter `variable` of the
// function around it (openWith(className, method, number)): the classes and
// methods that function's callers pass, side by side, read from every source.
QList<std::pair<QString, QString>> helperTargets(const QString &text, qsizetype at, const QString &variable,
                                                 const QString &windowArgument,
                                                 const QHash<QString, QString> &sources,
                                                 const QStringList &registered)
{
    static const QRegularExpression header(u"\\b(\\w+)\\s*\\(([^()]*)\\)\\s*\\{"_s);
    QString function;
    qsizetype classAt = -1;
    qsizetype methodAt = -1;
    for (auto it = header.globalMatch(text.left(at)); it.hasNext();) {
        const auto m = it.next();
        QStringList names;
        for (const QString &parameter : m.captured(2).split(u','))
            names << lastIdentifier(parameter);
        if (!names.contains(variable))
            continue;
        function = m.captured(1);
        methodAt = names.indexOf(variable);
        classAt = -1;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!names.at(i).isEmpty() &&
                QRegularExpression(u"\\b"_s + names.at(i) + u"\\b"_s).match(windowArgument).hasMatch())
                classAt = i;
    }
    QList<std::pair<QString, QString>> targets;
    if (function.isEmpty() || classAt < 0)
        return targets;
    const QRegularExpression caller(u"\\b"_s + function + u"\\s*\\("_s);
    for (const QString &source : sources) {
        for (auto it = caller.globalMatch(source); it.hasNext();) {
            const QStringList args = arguments(source, it.next().capturedEnd());
            if (args.size() <= std::max(classAt, methodAt))
                continue;
            const QString &method = args.at(methodAt);
            if (!method.startsWith(u'"') || !method.endsWith(u'"'))
                continue; // the definition or a declaration
            for (const QString &cls : classesNamedIn(args.at(classAt), registered))
                targets.append({cls, method.mid(1, method.size() - 2)});
        }
    }
    return targets;
}

QList<NamedCall> namedCalls(const QHash<QString, QString> &sources, const QStringList &registered)
{
    QList<NamedCall> calls;
    static const QRegularExpression call(u"\\b(invokeMethod|callOrShow)\\s*\\("_s);
    static const QRegularExpression identifier(u"^\\w+$"_s);
    for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
        const QString &text = source.value();
        for (auto m = call.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            const QStringList args = arguments(text, match.capturedEnd());
            if (args.size() < 2 || args.first() == u"this"_s)
                continue; // the window's own method, or no call at all
            const QString &name = args.at(1);
            NamedCall c;
            c.where =
                source.key() + u':' + QString::number(text.left(match.capturedStart()).count(u'\n') + 1);
            c.signatureKnown = match.captured(1) == u"invokeMethod"_s;
            for (const QString &arg : args.mid(2)) {
                if (arg.startsWith(u"Q_RETURN_ARG("_s))
                    c.returnType = macroType(arg, u"Q_RETURN_ARG"_s);
                else if (arg.startsWith(u"Q_ARG("_s))
                    c.argumentTypes << macroType(arg, u"Q_ARG"_s);
                else if (!arg.startsWith(u"Qt::"_s))
                    c.signatureKnown = false;
            }
            const QString windowArgument = enclosingWindowArgument(text, match.capturedStart());
            if (name.startsWith(u'"') && name.endsWith(u'"')) {
                const QString method = name.mid(1, name.size() - 2);
                QStringList classes = classesNamedIn(windowArgument, registered);
                if (classes.isEmpty()) {
                    for (const Indirect &i : kIndirect) {
                        if (source.key() == QLatin1String(i.file) && method == QLatin1String(i.method)) {
                            classes = i.classes;
                            c.indirectKey = source.key() + u' ' + method;
                        }
                    }
                }
                for (const QString &cls : std::as_const(classes))
                    c.targets.append({cls, method});
                c.name = method;
            } else if (identifier.match(name).hasMatch()) {
                c.targets =
                    helperTargets(text, match.capturedStart(), name, windowArgument, sources, registered);
                c.name = name;
            } else {
                continue; // a functor or a member pointer: the compiler checks it
            }
            calls << c;
        }
    }
    return calls;
}

// Why `mo` cannot answer the call, or an empty string when it can.
QString missing(const QMetaObject *mo, const QString &method, const NamedCall &c)
{
    if (!c.signatureKnown) {
        for (int i = 0; i < mo->methodCount(); ++i)
            if (mo->method(i).name() == method.toLatin1())
                return QString();
        return u"has no method %1"_s.arg(method);
    }
    const QByteArray signature = QMetaObject::normalizedSignature(
        (method.toLatin1() + '(' + c.argumentTypes.join(',') + ')').constData());
    const int index = mo->indexOfMethod(signature.constData());
    if (index < 0)
        return u"has no method %1"_s.arg(QString::fromLatin1(signature));
    if (!c.returnType.isEmpty()) {
        const QByteArray wanted = QMetaObject::normalizedType(c.returnType.constData());
        const QMetaMethod found = mo->method(index);
        if (wanted != found.typeName() && QMetaType::fromName(wanted) != found.returnMetaType())
            return u"answers %1 to %2, the call reads %3"_s.arg(QString::fromLatin1(found.typeName()),
                                                                QString::fromLatin1(signature),
                                                                QString::fromLatin1(wanted));
    }
    return QString();
}

} // namespace

class TstNamedMethods : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerShellWindows();
        registerPartsWindows();
        registerAdminWindows();
        registerLedgerWindows();
        registerTradeWindows();
    }

    // Every call reaches a method its window has, with the arguments and the
    // answer the call passes.
    void everyNamedCallFindsItsMethod()
    {
        const QStringList registered = Windows().classNames();
        const QList<NamedCall> calls = namedCalls(clientSources(), registered);
        // The sources were read: the by-name calls of the main window and
        // of the invoices are among them.
        QVERIFY(calls.size() > 40);
        QStringList failures;
        QSet<QString> indirectUsed;
        for (const NamedCall &c : calls) {
            if (!c.indirectKey.isEmpty())
                indirectUsed.insert(c.indirectKey);
            if (c.targets.isEmpty())
                failures
                    << u"%1: cannot tell the window %2 is called on: name its class in Windows().use/show "
                       u"or add the call to kIndirect"_s.arg(c.where, c.name);
            for (const auto &[cls, method] : c.targets) {
                const QMetaObject *mo = Windows().metaObjectOf(cls);
                const QString why = mo ? missing(mo, method, c) : u"is registered without its type"_s;
                if (!why.isEmpty())
                    failures << u"%1: %2 %3"_s.arg(c.where, cls, why);
            }
        }
        for (const Indirect &i : kIndirect) {
            if (!indirectUsed.contains(QLatin1String(i.file) + u' ' + QLatin1String(i.method)))
                failures << u"kIndirect: %1 calls %2 by name no more without its class"_s.arg(
                    QLatin1String(i.file), QLatin1String(i.method));
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TstNamedMethods)
#include "tst_namedmethods.moc"
