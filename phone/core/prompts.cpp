/*
 * Lists the prompt files that the voice menu plays, finds which of them are missing from the home
 * folder, and builds the shell command that makes placeholders for them. requiredPrompts gives the
 * names in the form the home uses. missingPrompts resolves each name through waveFile and keeps
 * the ones that are not a regular file.
 */
#include "phone/core/prompts.h"

#include "phone/core/wavefiles.h"

#include <QFileInfo>

namespace teldrum {

namespace {

// The path as the home names it: "Sound/Greeting1.Wav" for ".\Sound\Greeting1.Wav".
QString shown(QString path)
{
    // Backslashes are turned into slashes first, so that the "./" test also catches values written
    // with backslashes, like the default prompts.
    path.replace(u'\\', u'/');
    if (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    return path;
}

} // namespace

QStringList requiredPrompts(const Settings &settings)
{
    QStringList files;
    // An empty Greeting falls back to kDefaultGreeting, as InitRegValues does. An empty About adds
    // no file.
    for (const QString &setting :
         {settings.Greeting.isEmpty() ? kDefaultGreeting : settings.Greeting, settings.About})
        if (!setting.isEmpty())
            files << shown(setting);
    for (const char *name :
         {"Menu", "DisableOption", "CodKala", "EnterMoeen", "CodeKalaIs", "PriceIs", "RialIs", "MojudiIs",
          "UnitIs", "MoeenIs", "CreditIs", "Bed", "Bes", "Gardesh", "Delay", "Bye"})
        files << QStringLiteral("Sound/%1.Wav").arg(QLatin1String(name));
    files << QStringLiteral("Sound/wait1.wav") << QStringLiteral("Sound/beep.wav")
          << QStringLiteral("Sound/ring.wav");
    // The words of every number: 0 to 19, the tens and hundreds alone and
    // joined ("twenty-and"), and the scale words.
    files << QStringLiteral("Snd/0.Wav");
    for (int i = 1; i < 20; ++i)
        files << QStringLiteral("Snd/%1.wav").arg(i);
    // Each word gives two files, the word alone and the joined form: 20 gives "Snd/20.Wav" and
    // "Snd/20_1.Wav".
    for (int word : {20,  30,  40,  50,  60,  70,  80,  90,   100,     200,
                     300, 400, 500, 600, 700, 800, 900, 1000, 1000000, 1000000000})
        files << QStringLiteral("Snd/%1.Wav").arg(word) << QStringLiteral("Snd/%1_1.Wav").arg(word);
    return files;
}

QStringList missingPrompts(const Settings &settings)
{
    QStringList missing;
    for (const QString &f : requiredPrompts(settings))
        if (!QFileInfo(waveFile(f)).isFile())
            missing << f;
    return missing;
}

QString makePromptsCommand(const QString &home)
{
    QString quoted = home;
    // Each single quote becomes '\'', which closes the quoted text, adds an escaped quote and
    // reopens it. For example, /h/o'k becomes 'h/o'\''k' inside the command.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("scripts/make-prompts '%1'").arg(quoted);
}

} // namespace teldrum
