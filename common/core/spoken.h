#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

namespace korvalis {

// Plays recorded words one after the other, each to its end before the next.
// The telephone program provides the real player; the other programs build
// the prompt lists only.
class IPromptPlayer
{
public:
    virtual ~IPromptPlayer() = default;
    virtual void play(const QStringList &files) = 0;
};

// A prompt list is a text of recorded-word file names, each followed by ";",
// in the order in which they are to be played: ".\Snd\20_1.Wav;.\Snd\5.wav;"
// for 25. The names are relative to the telephone program's folder; the
// player resolves them.
//
// Every operation below returns the prompt list it built and, when a player
// is given, hands the files to it in list order once the list is complete.

// The file names of a prompt list, in order (empty names dropped).
QStringList promptFiles(const QString &list);

// One word: 0 to 19 (Play1nd), the tens digit 2 to 9 (Play2nd), the hundreds
// digit 1 to 9 (Play3nd); `joining` picks the form read as "twenty-and". A
// value outside the range gives an empty name (the list is ";").
QString Play1nd(int value, IPromptPlayer *player = nullptr);
QString Play2nd(int tensDigit, bool joining, IPromptPlayer *player = nullptr);
QString Play3nd(int hundredsDigit, bool joining, IPromptPlayer *player = nullptr);

// A number 0 to 999.
QString PlayTree(int value, IPromptPlayer *player = nullptr);

// Any 64-bit number: groups of three digits, higher groups first, each with
// its scale word (thousand, million, billion); the billions count is itself
// spoken as a number, so 10^12 is "thousand billion". 0 is the zero word; a
// negative number gives an empty list.
QString PlayNum(qint64 value, IPromptPlayer *player = nullptr);

// A telephone number or account code read in groups: a leading "0" alone,
// then groups of three digits while five or more remain (or exactly three),
// then groups of two; a group is padded with zero words to its width. A text
// with a character other than a digit gives an empty list, plays nothing
// and sets *ok to false.
QString PlayPhone(const QString &digits, IPromptPlayer *player = nullptr, bool *ok = nullptr);

// Ordinal words of dates: 1 to 19 (Play1ndDate), the tens word of a day that
// a unit follows or not (Play2ndDate), a day or month 1 to 31
// (Play2NumOfDate).
QString Play1ndDate(int value, IPromptPlayer *player = nullptr);
QString Play2ndDate(int tensDigit, bool unitFollows, IPromptPlayer *player = nullptr);
QString Play2NumOfDate(int value, IPromptPlayer *player = nullptr);

// An integer date yyyymmdd: the day and the month as ordinal words, then the
// last two digits of the year as a number.
QString PlayDate(int date, IPromptPlayer *player = nullptr);

// Hour words: 0 to 19 (Play1ndTime), an hour 1 to 24 (Play2NumOfTime), each
// in its joining form when minutes follow.
QString Play1ndTime(int value, bool minutesFollow, IPromptPlayer *player = nullptr);
QString Play2NumOfTime(int hour, bool minutesFollow, IPromptPlayer *player = nullptr);

// A time of day: the hour (0 said as 24), then the minutes as a number when
// they are not 0. Seconds are not said.
QString PlayTime(QTime time, IPromptPlayer *player = nullptr);

} // namespace korvalis
