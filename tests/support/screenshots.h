#pragma once

// Where the tests put what a person may want to look at (pictures of
// windows, printed pages): the folder SCREENSHOT_DIR, which the build gives
// every test (build/tests/client/screens). It is the only place; no
// environment variable moves it.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QWidget>

#ifndef SCREENSHOT_DIR
#error "SCREENSHOT_DIR names the tests' picture folder; korvalis_test() defines it"
#endif

namespace testing {

// The path of `fileName` in the folder, which is made when missing.
inline QString screenshotPath(const QString &fileName)
{
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + fileName;
}

// A picture of a window as "<name>.png" in the folder.
inline void saveShot(QWidget *w, const QByteArray &name)
{
    w->grab().save(screenshotPath(QString::fromLatin1(name) + QStringLiteral(".png")));
}

} // namespace testing
