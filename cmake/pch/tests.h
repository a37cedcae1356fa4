// The precompiled header of every test (korvalis_test_pch): the Qt headers of
// the libraries, and those the tests' fixtures use. QtTest stays out: its
// headers read the test's own QT_TESTCASE_BUILDDIR.
#pragma once
#include "widgets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
