-- Indicator workbooks of the demo installation: a figure table for two pastures of
-- 04_farms_demo.sql (南山牧场 and 北湖牧场, with their departments) and the six indicator
-- statements that the cost-item blocks read (POST /authdata/downloadmailreport, the nightly
-- build). Safe to load again.

-- One row per entity (pasture, or department when departmentId is not 0), cost item and month
-- (num '' for the year-to-date row).
CREATE TABLE IF NOT EXISTS `indicator_demo` (
  `pastureId` INT NOT NULL,
  `departmentId` INT NOT NULL DEFAULT 0,
  `ftype` VARCHAR(40) NOT NULL,
  `num` VARCHAR(2) NOT NULL DEFAULT '',
  `monthBudget` DOUBLE, `monthLimit` DOUBLE, `qmonthBudget` DOUBLE, `sumPrice` DOUBLE, `asave` DOUBLE,
  `dac` VARCHAR(10), `dacY` VARCHAR(10),
  `cowNum` DOUBLE, `saleNum` DOUBLE, `cowprice` DOUBLE, `milkprice` DOUBLE
) DEFAULT CHARSET = utf8mb4;


INSERT INTO `indicator_demo`
SELECT e.p, e.d, i.ftype, m.num,
       ROUND(i.base * e.f, 2), ROUND(i.base * e.f * 0.95, 2), ROUND(i.base * e.f * m.share, 2),
       ROUND(i.base * e.f * m.share * 0.9, 2), ROUND(i.base * e.f * m.share * 0.1, 2), '90%', '45%',
       ROUND(36000 * e.f), ROUND(540000 * e.f), 8.2, 1.1
FROM (SELECT 2 AS p, 0 AS d, 1.0 AS f UNION ALL SELECT 2, 11, 0.6 UNION ALL SELECT 2, 12, 0.4
      UNION ALL SELECT 4, 0, 0.7 UNION ALL SELECT 4, 21, 0.7) e
CROSS JOIN (SELECT '维修费（万元）' AS ftype, 120.0 AS base UNION ALL SELECT '电费（万元）', 80
            UNION ALL SELECT '燃动费（万元）', 45 UNION ALL SELECT '水费（万元）', 12
            UNION ALL SELECT '设备指标（万元）', 257 UNION ALL SELECT '电量（度）', 1200000
            UNION ALL SELECT '用水量（吨）', 30000 UNION ALL SELECT '柴油用量（L）', 85000) i
CROSS JOIN (SELECT '' AS num, 0.5 AS share UNION ALL SELECT '1', 0.08 UNION ALL SELECT '2', 0.09) m
WHERE NOT EXISTS (SELECT 1 FROM `indicator_demo`);

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT s.sqlname, s.sqlstr, s.params, 1, s.remark FROM (
  SELECT 'getMailReportMY' AS sqlname,
         'SELECT * FROM indicator_demo WHERE pastureId = ? AND departmentId = 0 AND num = '''' AND ? <> ''''' AS sqlstr,
         'pastureId, month' AS params, '演示: 牧场迄今指标' AS remark
  UNION ALL SELECT 'getMailReportMM',
         'SELECT * FROM indicator_demo WHERE pastureId = ? AND departmentId = 0 AND num <> ''''', 'pastureId',
         '演示: 牧场月度指标'
  UNION ALL SELECT 'getMailReportBY',
         'SELECT * FROM indicator_demo WHERE pastureId = ? AND departmentId = ? AND num = ''''',
         'pastureId, departmentId', '演示: 部门迄今指标'
  UNION ALL SELECT 'getMailReportBM',
         'SELECT * FROM indicator_demo WHERE pastureId = ? AND departmentId = ? AND num <> ''''',
         'pastureId, departmentId', '演示: 部门月度指标'
  UNION ALL SELECT 'getMailReportJY',
         'SELECT ftype, SUM(monthBudget) AS monthBudget, SUM(monthLimit) AS monthLimit, SUM(qmonthBudget) AS qmonthBudget, SUM(sumPrice) AS sumPrice, SUM(asave) AS asave, ''90%'' AS dac, ''45%'' AS dacY, SUM(cowNum) AS cowNum, SUM(saleNum) AS saleNum, 8.2 AS cowprice, 1.1 AS milkprice FROM indicator_demo WHERE departmentId = 0 AND num = '''' GROUP BY ftype',
         '', '演示: 集团迄今指标'
  UNION ALL SELECT 'getMailReportJM',
         'SELECT ftype, num, SUM(monthBudget) AS monthBudget, SUM(monthLimit) AS monthLimit, SUM(qmonthBudget) AS qmonthBudget, SUM(sumPrice) AS sumPrice, SUM(asave) AS asave, ''90%'' AS dac, ''45%'' AS dacY FROM indicator_demo WHERE departmentId = 0 AND num <> '''' GROUP BY ftype, num',
         '', '演示: 集团月度指标'
) s WHERE NOT EXISTS (SELECT 1 FROM `apisql` a WHERE a.sqlname = s.sqlname);
