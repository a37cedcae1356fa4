#pragma once

#include <QString>

namespace korvalis {

// The data sources of the suite, kept the way unixODBC keeps them: one
// section per source in <home>/odbc.ini, each with its "DBQ" line naming the
// database file:
//
//   [KORVALIS]
//   DBQ=/home/user/.local/share/korvalis/DB/KORVALIS1.db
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
    // The source's DBQ path; empty when the source or its DBQ is missing.
    QString dbq(const QString &name) const;
    // Sets the source's DBQ, adding the section or the line when missing.
    // False (with a message in *error) when the file cannot be written or the
    // path holds a line break.
    bool setDbq(const QString &name, const QString &path, QString *error = nullptr);

private:
    QString m_file;
};

} // namespace korvalis
