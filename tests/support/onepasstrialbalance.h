/*
 * Two SQL statements sum voucher rows into trial-balance lines, one per Coll and one per Moien.
 * Each sums costs dated before :D1 as Cost00, and splits costs dated from :D1 to :D2 into positive
 * Cost11 and negative Cost22. Any Moien listed in MoienAccess for level :A is left out. HAVING
 * drops a group whose rows all fall in the period with zero cost. The date bound MAX(:D1-1, :D2)
 * keeps opening rows even when :D2 < :D1: with :D1=100 and :D2=50, rows up to 99 are read.
 */
#pragma once

// The trial balance's earlier one-pass statements: every voucher row read
// through its voucher, then grouped and sorted. The catalogue's grouped-first
// statements replaced them; the tests compare their rows and the benchmark
// times the two.
inline constexpr const char *kOnePassColl =
    R"(SELECT C.Coll, C.Coll AS AccNo, -1 AS TafziliNo1, C.CollName AS MoienName,
  SUM(CASE WHEN A.Date1<:D1 THEN D.Cost ELSE 0 END) AS Cost00,
  SUM(CASE WHEN A.Date1>=:D1 AND A.Date1<=:D2 AND D.Cost>0 THEN D.Cost ELSE 0 END) AS Cost11,
  SUM(CASE WHEN A.Date1>=:D1 AND A.Date1<=:D2 AND D.Cost<0 THEN D.Cost ELSE 0 END) AS Cost22,
  C.CollCode AS AccCode
FROM Account A, AccDetail D, Moien M, Coll C
WHERE A.Date1<=MAX(:D1-1, :D2) AND D.SanadNum=A.SanadNum AND M.Moien=D.MoienNo AND C.Coll=M.Coll
AND M.Moien NOT IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
GROUP BY C.Coll, C.CollName, C.CollCode
HAVING SUM(CASE WHEN A.Date1<:D1 OR D.Cost<>0 THEN 1 ELSE 0 END)>0
ORDER BY C.Coll)";
// A nonzero :Detail splits each Moien into one row per TafziliNo and looks up its TafziliName when
// that number is positive; otherwise TafziliNo1 is -1 for all. A :Coll of 0 takes every Coll.
inline constexpr const char *kOnePassMoien = R"(SELECT M.Coll, M.Moien AS AccNo, M.MoienName,
  CASE WHEN :Detail<>0 THEN D.TafziliNo ELSE -1 END AS TafziliNo1,
  SUM(CASE WHEN A.Date1<:D1 THEN D.Cost ELSE 0 END) AS Cost00,
  SUM(CASE WHEN A.Date1>=:D1 AND A.Date1<=:D2 AND D.Cost>0 THEN D.Cost ELSE 0 END) AS Cost11,
  SUM(CASE WHEN A.Date1>=:D1 AND A.Date1<=:D2 AND D.Cost<0 THEN D.Cost ELSE 0 END) AS Cost22,
  M.MoienCode AS AccCode,
  CASE WHEN :Detail<>0 AND D.TafziliNo>0 THEN
    (SELECT T.TafziliName FROM Tafzili T WHERE T.MoienNo=M.Moien AND T.TafziliNo=D.TafziliNo) END AS TafziliName
FROM Account A, AccDetail D, Moien M
WHERE A.Date1<=MAX(:D1-1, :D2) AND D.SanadNum=A.SanadNum AND M.Moien=D.MoienNo
AND (:Coll=0 OR M.Coll=:Coll)
AND M.Moien NOT IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=:A)
GROUP BY M.Coll, M.Moien, M.MoienName, TafziliNo1, M.MoienCode
HAVING SUM(CASE WHEN A.Date1<:D1 OR D.Cost<>0 THEN 1 ELSE 0 END)>0
ORDER BY M.Coll, M.Moien)";
