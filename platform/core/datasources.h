#pragma once

#include <QString>
#include <QStringList>

namespace korvalis {

// The data sources of the suite, kept the way unixODBC keeps them: one
// section per source in <home>/odbc.ini, each with its "DBQ" line naming the
// database file:
//
//   [KORVALIS]
//   DBQ=DB/KORVALIS1.db
//
// A file inside the folder of odbc.ini (the home) is written relative to
// that folder, so that a copy of the home works on its own files; a path
// outside it is written as it stands. An absolute path written by an older
// version is read as it stands.
//
// Source and entry names are matched without regard to letter case ("Korvalis"
// is the section "KORVALIS"). Other lines and sections of the file are kept
// as they are. The file is owner-only (0600) and is replaced atomically on
// every change. Safe to use from any thread and from several processes.
class DataSources
{
public:
    static inline const QString Main = QStringLiteral("KORVALIS");
    static inline const QString BackUp = QStringLiteral("KorvalisBackUp");
    static inline const QString Veltraxon = QStringLiteral("Veltraxon4");
    static inline const QString Phone = QStringLiteral("IVR");

    // The data sources of the home folder (<home>/odbc.ini).
    DataSources();
    // Data sources kept in another file (tests, tools).
    explicit DataSources(const QString &file);

    QString file() const { return m_file; }

    // True when the file has a section for the source.
    bool exists(const QString &name) const;
    // The source's DBQ path, a relative one resolved against the folder of
    // the file; empty when the source or its DBQ is missing.
    QString dbq(const QString &name) const;
    // Sets the source's DBQ, adding the section or the line when missing; a
    // path inside the folder of the file is written relative to it. False
    // (with a message in *error) when the file cannot be written or the path
    // holds a line break.
    bool setDbq(const QString &name, const QString &path, QString *error = nullptr);
    // Points the main source at the period file `path` and keeps "Veltraxon4"
    // (the books the telephone program reads) on the period in use, in one
    // change of the file: "Veltraxon4" follows when it names no file or named
    // the file the main source named until now. One naming another file was
    // written by hand and stays as it is.
    bool setPeriodInUse(const QString &path, QString *error = nullptr);

    // Every source whose DBQ names a file outside the folder of the file,
    // as "[name] path": a copy of a home whose odbc.ini an older version
    // wrote still works on the original's files.
    QStringList outsideFolder() const;

private:
    QString m_file;
};

} // namespace korvalis
