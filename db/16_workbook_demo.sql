-- Indicator workbooks of the demo installation: a figure table for two pastures of
-- 04_farms_demo.sql (南山牧场 and 北湖牧场, with their departments), the six indicator
-- statements that the cost-item blocks read (POST /authdata/downloadmailreport, the nightly
-- build) and the fifteen of the equipment export. Safe to load again.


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

-- The equipment export's fifteen statements over the same figures (POST /authdata/downloadmailreport
-- with "name":"DownloadEquipment"): the year-to-date rows of each cost item, per pasture on the
-- whole-plant sheet and per department on the item's sheet, with per-cow figures (money items in
-- yuan per cow). "parammaps":{"pastureName":...} keeps one pasture; left out, every pasture.
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT s.sqlname,
       CONCAT('SELECT ', IF(s.dept, 'ROW_NUMBER() OVER (ORDER BY p.sort, d.id) AS sort, ', ''),
              'p.name AS pastureName, ', IF(s.dept, 'd.name AS deptname, ', ''),
              'i.monthBudget, i.monthLimit, i.qmonthBudget, i.sumPrice, i.asave, i.dac AS realReason, ',
              'ROUND(i.monthBudget * ', s.f, ' / i.cowNum, 2) AS oneCowBudget, ',
              'ROUND(i.monthLimit * ', s.f, ' / i.cowNum, 2) AS oneCowLimit, ',
              'ROUND(i.qmonthBudget * ', s.f, ' / i.cowNum, 2) AS oneCowQmonthBudget, ',
              'ROUND(i.sumPrice * ', s.f, ' / i.cowNum, 2) AS oneCowSumPrice, ',
              'ROUND(i.asave * ', s.f, ' / i.cowNum, 2) AS oneCowAsave ',
              'FROM indicator_demo i JOIN pasture p ON p.id = i.pastureId ',
              IF(s.dept, 'JOIN department d ON d.id = i.departmentId WHERE i.departmentId <> 0 ',
                 'WHERE i.departmentId = 0 '),
              'AND i.num = '''' AND i.ftype = ''', s.ftype, ''' AND COALESCE(?, '''') IN ('''', p.name) ',
              'ORDER BY p.sort', IF(s.dept, ', d.id', '')),
       'pastureName', 1, CONCAT('演示: 设备指标导出 ', s.ftype)
FROM (
  SELECT 'getChooseEqMonthBudgetListSumAll' AS sqlname, '设备指标（万元）' AS ftype, 0 AS dept, 10000 AS f
  UNION ALL SELECT 'getChooseMonthWX', '维修费（万元）', 0, 10000
  UNION ALL SELECT 'getChooseElectricityPrice', '电费（万元）', 0, 10000
  UNION ALL SELECT 'getChooseMonthiolPrice', '燃动费（万元）', 0, 10000
  UNION ALL SELECT 'getChooseWaterPrice', '水费（万元）', 0, 10000
  UNION ALL SELECT 'getChooseMonthElectricity', '电量（度）', 0, 1
  UNION ALL SELECT 'getChooseMonthWater', '用水量（吨）', 0, 1
  UNION ALL SELECT 'getChooseMonthOilT', '柴油用量（L）', 0, 1
  UNION ALL SELECT 'getChooseMonthWXDepartment', '维修费（万元）', 1, 10000
  UNION ALL SELECT 'getChooseWaterPriceDepartment', '水费（万元）', 1, 10000
  UNION ALL SELECT 'getChooseElectricityPriceDepartment', '电费（万元）', 1, 10000
  UNION ALL SELECT 'getChooseMonthiolPriceDepartment', '燃动费（万元）', 1, 10000
  UNION ALL SELECT 'getChooseMonthWaterDepartment', '用水量（吨）', 1, 1
  UNION ALL SELECT 'getChooseMonthElectricityDepartment', '电量（度）', 1, 1
  UNION ALL SELECT 'getChooseMonthOilTDepartment', '柴油用量（L）', 1, 1
) s WHERE NOT EXISTS (SELECT 1 FROM `apisql` a WHERE a.sqlname = s.sqlname);
