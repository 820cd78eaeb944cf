-- The dashboard reports of the demo installation (POST /authdata/GetReportform), over the
-- pastures of 04_farms_demo.sql: a small ledger of costs by pasture, department and kind (repair,
-- upkeep, electricity, water, diesel), dated relative to the day the file is loaded, and the
-- forty report statements. Each statement takes its arguments in the order its report binds them.
-- Safe to load again: existing rows and statements are kept as they are.

CREATE TABLE IF NOT EXISTS `report_fee_demo` (
  `id` INT(10) NOT NULL,
  `pasture` VARCHAR(50) NOT NULL,
  `department` VARCHAR(50) NOT NULL,
  `kind` VARCHAR(10) NOT NULL COMMENT '维修, 保养, 电, 水, 柴油',
  `eq_id` INT(10) DEFAULT NULL COMMENT 'equipment_demo.id, 维修和保养',
  `day` DATE NOT NULL,
  `amount` DECIMAL(12, 2) NOT NULL,
  `budget` DECIMAL(12, 2) NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `idx_pasture_day` (`pasture`, `day`)
) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `report_fee_demo` (`id`, `pasture`, `department`, `kind`, `eq_id`, `day`, `amount`, `budget`) VALUES
  (1, '东区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 52000.00, 55000.00),
  (2, '东区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 8600.00, 9000.00),
  (3, '东区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 12800.00, 12000.00),
  (4, '东区牧场', '挤奶厅', '维修', 1, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 6300.00, 8000.00),
  (5, '东区牧场', '饲喂班', '保养', 5, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 2400.00, 3000.00),
  (6, '东区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 55640.00, 55000.00),
  (7, '东区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 9202.00, 9000.00),
  (8, '东区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 13696.00, 12000.00),
  (9, '东区牧场', '挤奶厅', '维修', 1, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 6741.00, 8000.00),
  (10, '东区牧场', '饲喂班', '保养', 5, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 2568.00, 3000.00),
  (11, '东区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 59280.00, 55000.00),
  (12, '东区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 9804.00, 9000.00),
  (13, '东区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 14592.00, 12000.00),
  (14, '东区牧场', '挤奶厅', '维修', 1, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 7182.00, 8000.00),
  (15, '东区牧场', '饲喂班', '保养', 5, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 2736.00, 3000.00),
  (16, '东区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 46800.00, 55000.00),
  (17, '东区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 7740.00, 9000.00),
  (18, '东区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 11520.00, 12000.00),
  (19, '东区牧场', '挤奶厅', '维修', 1, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 5670.00, 8000.00),
  (20, '东区牧场', '饲喂班', '保养', 5, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 2160.00, 3000.00),
  (21, '西区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 36400.00, 38500.00),
  (22, '西区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 6020.00, 6300.00),
  (23, '西区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 8960.00, 8400.00),
  (24, '西区牧场', '挤奶厅', '维修', 13, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 4410.00, 5600.00),
  (25, '西区牧场', '饲喂班', '保养', 17, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 1680.00, 2100.00),
  (26, '西区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 38948.00, 38500.00),
  (27, '西区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 6441.40, 6300.00),
  (28, '西区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 9587.20, 8400.00),
  (29, '西区牧场', '挤奶厅', '维修', 13, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 4718.70, 5600.00),
  (30, '西区牧场', '饲喂班', '保养', 17, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 1797.60, 2100.00),
  (31, '西区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 41496.00, 38500.00),
  (32, '西区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 6862.80, 6300.00),
  (33, '西区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 10214.40, 8400.00),
  (34, '西区牧场', '挤奶厅', '维修', 13, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 5027.40, 5600.00),
  (35, '西区牧场', '饲喂班', '保养', 17, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 1915.20, 2100.00),
  (36, '西区牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 32760.00, 38500.00),
  (37, '西区牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 5418.00, 6300.00),
  (38, '西区牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 8064.00, 8400.00),
  (39, '西区牧场', '挤奶厅', '维修', 13, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 3969.00, 5600.00),
  (40, '西区牧场', '饲喂班', '保养', 17, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 1512.00, 2100.00),
  (41, '南山牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 72800.00, 77000.00),
  (42, '南山牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 12040.00, 12600.00),
  (43, '南山牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 17920.00, 16800.00),
  (44, '南山牧场', '挤奶厅', '维修', 23, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 8820.00, 11200.00),
  (45, '南山牧场', '饲喂班', '保养', 25, DATE_FORMAT(CURDATE() - INTERVAL 0 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 3360.00, 4200.00),
  (46, '南山牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 77896.00, 77000.00),
  (47, '南山牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 12882.80, 12600.00),
  (48, '南山牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 19174.40, 16800.00),
  (49, '南山牧场', '挤奶厅', '维修', 23, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 9437.40, 11200.00),
  (50, '南山牧场', '饲喂班', '保养', 25, DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 3595.20, 4200.00),
  (51, '南山牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 82992.00, 77000.00),
  (52, '南山牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 13725.60, 12600.00),
  (53, '南山牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 20428.80, 16800.00),
  (54, '南山牧场', '挤奶厅', '维修', 23, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 10054.80, 11200.00),
  (55, '南山牧场', '饲喂班', '保养', 25, DATE_FORMAT(CURDATE() - INTERVAL 2 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 3830.40, 4200.00),
  (56, '南山牧场', '配电房', '电', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(2, DAYOFMONTH(CURDATE()) - 1) DAY, 65520.00, 77000.00),
  (57, '南山牧场', '泌乳牛舍', '水', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(6, DAYOFMONTH(CURDATE()) - 1) DAY, 10836.00, 12600.00),
  (58, '南山牧场', '配电房', '柴油', NULL, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(9, DAYOFMONTH(CURDATE()) - 1) DAY, 16128.00, 16800.00),
  (59, '南山牧场', '挤奶厅', '维修', 23, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(12, DAYOFMONTH(CURDATE()) - 1) DAY, 7938.00, 11200.00),
  (60, '南山牧场', '饲喂班', '保养', 25, DATE_FORMAT(CURDATE() - INTERVAL 12 MONTH, '%Y-%m-01') + INTERVAL LEAST(16, DAYOFMONTH(CURDATE()) - 1) DAY, 3024.00, 4200.00);

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepageFeeWX',
       'SELECT (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind IN (''维修'', ''保养'') AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS monthBudget, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind IN (''维修'', ''保养'') AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS sumPrice, (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind IN (''维修'', ''保养'') AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS monthBudgetL, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind IN (''维修'', ''保养'') AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS sumPriceL, (SELECT IFNULL(SUM(cows), 0) FROM pasture WHERE (? = '''' OR name = ?)) AS cowS',
       '', 1, '报表: 首页: 本月与本年维修预算和费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepageFeeWX');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepageFeeElec',
       'SELECT (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind = ''电'' AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS monthBudget, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind = ''电'' AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS sumPrice, (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind = ''电'' AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS monthBudgetL, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind = ''电'' AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS sumPriceL, (SELECT IFNULL(SUM(cows), 0) FROM pasture WHERE (? = '''' OR name = ?)) AS cowS',
       '', 1, '报表: 首页: 本月与本年电费预算和费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepageFeeElec');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepageFeeWater',
       'SELECT (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind = ''水'' AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS monthBudget, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind = ''水'' AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS sumPrice, (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind = ''水'' AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS monthBudgetL, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind = ''水'' AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS sumPriceL, (SELECT IFNULL(SUM(cows), 0) FROM pasture WHERE (? = '''' OR name = ?)) AS cowS',
       '', 1, '报表: 首页: 本月与本年水费预算和费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepageFeeWater');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepageFeeDiesel',
       'SELECT (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind = ''柴油'' AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS monthBudget, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind = ''柴油'' AND (? = '''' OR pasture = ?) AND DATE_FORMAT(day, ''%Y-%m'') = DATE_FORMAT(CURDATE(), ''%Y-%m'')) AS sumPrice, (SELECT IFNULL(SUM(budget), 0) FROM report_fee_demo WHERE kind = ''柴油'' AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS monthBudgetL, (SELECT IFNULL(SUM(amount), 0) FROM report_fee_demo WHERE kind = ''柴油'' AND (? = '''' OR pasture = ?) AND YEAR(day) = YEAR(CURDATE())) AS sumPriceL, (SELECT IFNULL(SUM(cows), 0) FROM pasture WHERE (? = '''' OR name = ?)) AS cowS',
       '', 1, '报表: 首页: 本月与本年柴油预算和费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepageFeeDiesel');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepageEqRunstatueListEqclass',
       'SELECT name, ROUND(SUM(status = ''在用'') / COUNT(*) * 100, 2) AS rate FROM equipment_demo WHERE pasture LIKE CONCAT(?, ''%'') GROUP BY name ORDER BY name',
       '', 1, '报表: 首页: 各类设备完好率'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepageEqRunstatueListEqclass');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepageEqRunstatueListPasture',
       'SELECT pasture AS name, ROUND(SUM(status = ''在用'') / COUNT(*) * 100, 2) AS rate FROM equipment_demo WHERE pasture LIKE CONCAT(?, ''%'') GROUP BY pasture ORDER BY pasture',
       '', 1, '报表: 首页: 各牧场设备完好率'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepageEqRunstatueListPasture');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepageEqstatus',
       'SELECT status, COUNT(*) AS cou FROM equipment_demo WHERE (? = '''' OR pasture = ?) GROUP BY status ORDER BY status',
       '', 1, '报表: 首页: 各状态设备台数'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepageEqstatus');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'homepagePastureInfor',
       'SELECT name, longitude, latitude FROM pasture WHERE name <> ''Loravin'' ORDER BY sort',
       '', 1, '报表: 首页: 牧场坐标'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'homepagePastureInfor');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getReportEqCostYear',
       'SELECT YEAR(day) AS yearR, SUM(IF(kind = ''保养'', amount, 0)) AS Ucost, SUM(IF(kind = ''维修'', amount, 0)) AS Rcost FROM report_fee_demo WHERE eq_id IN (?, ?, ?) GROUP BY yearR ORDER BY yearR',
       '', 1, '报表: 单台设备历年保养和维修费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getReportEqCostYear');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getEqRunSurveyListDay',
       'SELECT IFNULL(SUM(status = ''在用''), 0) AS eqUse, IFNULL(SUM(status = ''闲置''), 0) AS eqXZ, IFNULL(SUM(status = ''报废''), 0) AS eqBF, IFNULL(SUM(status = ''封存''), 0) AS eqFC, COUNT(*) AS eqSum FROM equipment_demo WHERE pasture LIKE CONCAT(?, ''%'') AND purchase_date <= IFNULL(NULLIF(?, ''''), CURDATE())',
       '', 1, '报表: 一个牧场各状态设备台数'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getEqRunSurveyListDay');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getEqRunSurveyListPasture',
       'SELECT pasture AS pastureName, IFNULL(SUM(status = ''在用''), 0) AS eqUse, IFNULL(SUM(status = ''闲置''), 0) AS eqXZ, IFNULL(SUM(status = ''报废''), 0) AS eqBF, IFNULL(SUM(status = ''封存''), 0) AS eqFC, COUNT(*) AS eqSum FROM equipment_demo WHERE purchase_date <= IFNULL(NULLIF(?, ''''), CURDATE()) GROUP BY pasture',
       '', 1, '报表: 各牧场设备状态占比'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getEqRunSurveyListPasture');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteqclassFeeSum',
       'SELECT e.name AS typeName, SUM(f.amount) AS psum FROM report_fee_demo f JOIN equipment_demo e ON e.id = f.eq_id WHERE YEAR(f.day) = ? AND DATE_FORMAT(f.day, ''%m'') = LPAD(?, 2, ''0'') AND (? = '''' OR e.name = ?) AND f.kind IN (''维修'', ''保养'') GROUP BY e.name ORDER BY psum DESC',
       '', 1, '报表: 按设备类别的当月维修保养费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteqclassFeeSum');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteqclassFeeSumPasture',
       'SELECT f.pasture AS typeName, SUM(f.amount) AS psum FROM report_fee_demo f JOIN equipment_demo e ON e.id = f.eq_id WHERE YEAR(f.day) = ? AND DATE_FORMAT(f.day, ''%m'') = LPAD(?, 2, ''0'') AND (? = '''' OR e.name = ?) AND f.kind IN (''维修'', ''保养'') GROUP BY f.pasture ORDER BY psum DESC',
       '', 1, '报表: 按牧场的当月维修保养费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteqclassFeeSumPasture');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteqclassSumMonth',
       'SELECT e.name AS typeName, SUM(f.amount) AS psum FROM report_fee_demo f JOIN equipment_demo e ON e.id = f.eq_id WHERE f.pasture LIKE CONCAT(?, ''%'') AND DATE_FORMAT(f.day, ''%Y-%m'') = ? AND f.department LIKE CONCAT(?, ''%'') AND f.kind IN (''维修'', ''保养'') GROUP BY e.name ORDER BY psum DESC',
       '', 1, '报表: 一个月各类设备维修保养费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteqclassSumMonth');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteqclassSumMonthElec',
       'SELECT department AS typeName, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND DATE_FORMAT(day, ''%Y-%m'') = ? AND department LIKE CONCAT(?, ''%'') AND kind = ''电'' GROUP BY department ORDER BY psum DESC',
       '', 1, '报表: 一个月各部门电费'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteqclassSumMonthElec');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteqclassSumMonthWater',
       'SELECT department AS typeName, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND DATE_FORMAT(day, ''%Y-%m'') = ? AND department LIKE CONCAT(?, ''%'') AND kind = ''水'' GROUP BY department ORDER BY psum DESC',
       '', 1, '报表: 一个月各部门水费'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteqclassSumMonthWater');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteqclassSumMonthDiesel',
       'SELECT department AS typeName, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND DATE_FORMAT(day, ''%Y-%m'') = ? AND department LIKE CONCAT(?, ''%'') AND kind = ''柴油'' GROUP BY department ORDER BY psum DESC',
       '', 1, '报表: 一个月各部门柴油'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteqclassSumMonthDiesel');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getReportEqCostMonth',
       'SELECT m.yearR, IFNULL(u.cost, 0) AS Ucost, IFNULL(r.cost, 0) AS Rcost FROM (SELECT DISTINCT eq_id, DATE_FORMAT(day, ''%Y-%m'') AS yearR FROM report_fee_demo WHERE YEAR(day) = ? AND eq_id = ?) m LEFT JOIN (SELECT eq_id, DATE_FORMAT(day, ''%Y-%m'') AS yearR, SUM(amount) AS cost FROM report_fee_demo WHERE kind = ''保养'' AND YEAR(day) = ? GROUP BY eq_id, yearR) u ON u.eq_id = m.eq_id AND u.yearR = m.yearR LEFT JOIN (SELECT eq_id, DATE_FORMAT(day, ''%Y-%m'') AS yearR, SUM(amount) AS cost FROM report_fee_demo WHERE kind = ''维修'' AND YEAR(day) = ? AND eq_id = ? GROUP BY eq_id, yearR) r ON r.eq_id = m.eq_id AND r.yearR = m.yearR WHERE m.yearR BETWEEN CONCAT(?, ''-01'') AND CONCAT(?, ''-12'') ORDER BY m.yearR',
       '', 1, '报表: 单台设备一年各月保养和维修费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getReportEqCostMonth');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowAllMonthList',
       'SELECT DATE_FORMAT(f.day, ''%Y-%m'') AS month, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE YEAR(f.day) IN (?, ?, ?, ?, ?, ?) AND f.kind IN (''维修'', ''保养'', ''电'', ''水'', ''柴油'') AND f.pasture = ? GROUP BY month, p.cows ORDER BY month',
       '', 1, '报表: 一个牧场各月单头总成本与预算'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowAllMonthList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowAllList',
       'SELECT f.pasture AS name, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.kind IN (''维修'', ''保养'', ''电'', ''水'', ''柴油'') GROUP BY f.pasture, p.cows',
       '', 1, '报表: 各牧场单头总成本与预算(截至日期)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowAllList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowElecMonthList',
       'SELECT DATE_FORMAT(f.day, ''%Y-%m'') AS month, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE YEAR(f.day) IN (?, ?, ?) AND f.kind = ''电'' AND f.pasture = ? GROUP BY month, p.cows ORDER BY month',
       '', 1, '报表: 一个牧场各月单头电成本与预算'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowElecMonthList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowElecList',
       'SELECT f.pasture AS name, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.kind = ''电'' GROUP BY f.pasture, p.cows',
       '', 1, '报表: 各牧场单头电成本与预算(截至日期)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowElecList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowWaterMonthList',
       'SELECT DATE_FORMAT(f.day, ''%Y-%m'') AS month, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE YEAR(f.day) IN (?, ?, ?) AND f.kind = ''水'' AND f.pasture = ? GROUP BY month, p.cows ORDER BY month',
       '', 1, '报表: 一个牧场各月单头水成本与预算'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowWaterMonthList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowWaterList',
       'SELECT f.pasture AS name, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.kind = ''水'' GROUP BY f.pasture, p.cows',
       '', 1, '报表: 各牧场单头水成本与预算(截至日期)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowWaterList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowDieselMonthList',
       'SELECT DATE_FORMAT(f.day, ''%Y-%m'') AS month, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE YEAR(f.day) IN (?, ?, ?) AND f.kind = ''柴油'' AND f.pasture = ? GROUP BY month, p.cows ORDER BY month',
       '', 1, '报表: 一个牧场各月单头柴油成本与预算'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowDieselMonthList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowDieselList',
       'SELECT f.pasture AS name, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.kind = ''柴油'' GROUP BY f.pasture, p.cows',
       '', 1, '报表: 各牧场单头柴油成本与预算(截至日期)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowDieselList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowMaintainMonthList',
       'SELECT DATE_FORMAT(f.day, ''%Y-%m'') AS month, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE YEAR(f.day) IN (?, ?, ?) AND f.kind IN (''维修'', ''保养'') AND f.pasture = ? GROUP BY month, p.cows ORDER BY month',
       '', 1, '报表: 一个牧场各月单头维修成本与预算'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowMaintainMonthList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'geteCowMaintainList',
       'SELECT f.pasture AS name, ROUND(SUM(f.amount) / p.cows, 4) AS psum, ROUND(SUM(f.budget) / p.cows, 4) AS lsum FROM report_fee_demo f JOIN pasture p ON p.name = f.pasture WHERE f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.day BETWEEN CONCAT(?, ''-01-01'') AND ? AND f.kind IN (''维修'', ''保养'') GROUP BY f.pasture, p.cows',
       '', 1, '报表: 各牧场单头维修成本与预算(截至日期)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'geteCowMaintainList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumMonth',
       'SELECT DATE_FORMAT(day, ''%Y-%m'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND YEAR(day) = ? AND kind IN (''维修'', ''保养'') AND (? = '''' OR department = ?) AND (? = '''' OR department = ?) AND (? = '''' OR department = ?) GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场各月维修费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumMonth');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getpSumNow',
       'SELECT pasture AS name, SUM(amount) AS psum FROM report_fee_demo WHERE (? = '''' OR day <= ?) AND YEAR(day) = ? AND kind IN (''维修'', ''保养'') AND (? = '''' OR department = ?) AND (? = '''' OR department = ?) AND (? = '''' OR department = ?) GROUP BY pasture',
       '', 1, '报表: 各牧场维修费用(去年截至同日)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getpSumNow');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumMonthElec',
       'SELECT DATE_FORMAT(day, ''%Y-%m'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND YEAR(day) = ? AND kind = ''电'' GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场各月电费费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumMonthElec');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getpSumNowElec',
       'SELECT pasture AS name, SUM(amount) AS psum FROM report_fee_demo WHERE (? = '''' OR day <= ?) AND YEAR(day) = ? AND kind = ''电'' GROUP BY pasture',
       '', 1, '报表: 各牧场电费费用(去年截至同日)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getpSumNowElec');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumMonthWater',
       'SELECT DATE_FORMAT(day, ''%Y-%m'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND YEAR(day) = ? AND kind = ''水'' GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场各月水费费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumMonthWater');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getpSumNowWater',
       'SELECT pasture AS name, SUM(amount) AS psum FROM report_fee_demo WHERE (? = '''' OR day <= ?) AND YEAR(day) = ? AND kind = ''水'' GROUP BY pasture',
       '', 1, '报表: 各牧场水费费用(去年截至同日)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getpSumNowWater');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumMonthDiesel',
       'SELECT DATE_FORMAT(day, ''%Y-%m'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND YEAR(day) = ? AND kind = ''柴油'' GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场各月柴油费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumMonthDiesel');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getpSumNowDiesel',
       'SELECT pasture AS name, SUM(amount) AS psum FROM report_fee_demo WHERE (? = '''' OR day <= ?) AND YEAR(day) = ? AND kind = ''柴油'' GROUP BY pasture',
       '', 1, '报表: 各牧场柴油费用(去年截至同日)'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getpSumNowDiesel');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumDay',
       'SELECT DATE_FORMAT(day, ''%Y-%m'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND YEAR(day) = LEFT(?, 4) AND kind IN (''维修'', ''保养'') AND (? = '''' OR department = ?) AND (? = '''' OR department = ?) AND (? = '''' OR department = ?) GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场一个部门各月维修费用'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumDay');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumDayElec',
       'SELECT DATE_FORMAT(day, ''%Y-%m-%d'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND DATE_FORMAT(day, ''%Y-%m'') = ? AND kind = ''电'' GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场一个月每日电费'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumDayElec');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumDayWater',
       'SELECT DATE_FORMAT(day, ''%Y-%m-%d'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND DATE_FORMAT(day, ''%Y-%m'') = ? AND kind = ''水'' GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场一个月每日水费'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumDayWater');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getPastureSumDayDiesel',
       'SELECT DATE_FORMAT(day, ''%Y-%m-%d'') AS month, SUM(amount) AS psum FROM report_fee_demo WHERE pasture LIKE CONCAT(?, ''%'') AND DATE_FORMAT(day, ''%Y-%m'') = ? AND kind = ''柴油'' GROUP BY month ORDER BY month',
       '', 1, '报表: 一个牧场一个月每日柴油'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getPastureSumDayDiesel');
