#pragma once

#include "phone/core/settings.h"

#include <QStringList>

namespace teldrum {

// The prompt files the voice menu plays, as they are named in the home
// folder (found without regard to case): the greeting and the about prompt
// of the settings (when set), the fixed prompts of the menu and the
// announcements in Sound/, the operator's ring, and every number word that
// an announcement can say in Snd/.
QStringList requiredPrompts(const Settings &settings);

// Those of requiredPrompts() that are missing from the home folder. The
// voice menu skips a missing file of a list and plays the rest; scripts/
// make-prompts makes placeholders of them all.
QStringList missingPrompts(const Settings &settings);

// The command that makes the placeholders for the home `home`, to be pasted
// into a shell as it stands: "scripts/make-prompts '<home>'", the folder in
// single quotes (a quote inside it written '\'') so that blanks and other
// characters of the shell stay part of the one argument.
QString makePromptsCommand(const QString &home);

} // namespace teldrum
