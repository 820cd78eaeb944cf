-- ERP bill sync of the demo installation: the bill tables a sync marks (`issync` 1 once pushed,
-- `msg` the text of the last failure), the lines of the demo bills by bill code, the part master
-- fields, and the five statements that give a bill's rows under the column names the sync reads.
-- Table names are lower case. Safe to load again: existing rows are kept as they are.
ALTER TABLE `bigpartlaid` ADD COLUMN IF NOT EXISTS `laidCode` VARCHAR(50) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS `issync` TINYINT NOT NULL DEFAULT 0, ADD COLUMN IF NOT EXISTS `msg` VARCHAR(500) DEFAULT NULL;
ALTER TABLE `bigpartuse` ADD COLUMN IF NOT EXISTS `useForm` VARCHAR(50) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS `issync` TINYINT NOT NULL DEFAULT 0, ADD COLUMN IF NOT EXISTS `msg` VARCHAR(500) DEFAULT NULL;
ALTER TABLE `parts` ADD COLUMN IF NOT EXISTS `partCode` VARCHAR(50) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS `name` VARCHAR(100) DEFAULT NULL, ADD COLUMN IF NOT EXISTS `model` VARCHAR(100) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS `unit` VARCHAR(20) DEFAULT NULL, ADD COLUMN IF NOT EXISTS `msg` VARCHAR(500) DEFAULT NULL;
CREATE TABLE IF NOT EXISTS `bigpartquit` (
  `id` INT NOT NULL PRIMARY KEY, `quitCode` VARCHAR(50), `useForm` VARCHAR(50), `quitTime` DATETIME,
  `issync` TINYINT NOT NULL DEFAULT 0, `msg` VARCHAR(500) DEFAULT NULL, KEY `idx_useForm` (`useForm`));
CREATE TABLE IF NOT EXISTS `bigpartrefund` (
  `id` INT NOT NULL PRIMARY KEY, `refundCode` VARCHAR(50), `refundTime` DATETIME,
  `issync` TINYINT NOT NULL DEFAULT 0, `msg` VARCHAR(500) DEFAULT NULL);
CREATE TABLE IF NOT EXISTS `bigparttransfer` (
  `id` INT NOT NULL PRIMARY KEY, `transferCode` VARCHAR(50), `useCode` VARCHAR(50), `transferTime` DATETIME,
  `issync` TINYINT NOT NULL DEFAULT 0, `msg` VARCHAR(500) DEFAULT NULL);
-- `isZeroStock` '1': a line booked in by a zero-stock receipt before it is issued.
CREATE TABLE IF NOT EXISTS `erp_bill_line_demo` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `billCode` VARCHAR(50) NOT NULL, `material` VARCHAR(50),
  `unit` VARCHAR(20), `qty` DECIMAL(12, 2), `price` DECIMAL(12, 2), `supplier` VARCHAR(50), `warehouse` VARCHAR(50),
  `isZeroStock` CHAR(1) NOT NULL DEFAULT '0', KEY `idx_billCode` (`billCode`)) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `bigpartlaid` (`id`, `storageTime`, `laidCode`) VALUES (101, '2026-12-01 09:30:00', 'RK-2026-001');
INSERT IGNORE INTO `bigpartuse` (`id`, `pastureId`, `receiveTime`, `useForm`) VALUES
  (101, 2, '2026-12-02 10:00:00', 'LY-2026-001'), (102, 2, '2026-12-03 10:00:00', 'DBCK-2026-001');
INSERT IGNORE INTO `bigpartquit` VALUES (101, 'TK-2026-001', 'LY-2026-001', '2026-12-04 15:00:00', 0, NULL);
INSERT IGNORE INTO `bigpartrefund` VALUES (101, 'TH-2026-001', '2026-12-05 11:00:00', 0, NULL);
INSERT IGNORE INTO `bigparttransfer` VALUES (101, 'DBRK-2026-001', 'DBCK-2026-001', '2026-12-03 09:00:00', 0, NULL);
INSERT IGNORE INTO `erp_bill_line_demo` VALUES
  (1, 'RK-2026-001', 'PJ-0001', '个', 4, 35.50, 'GYS-01', 'CK-01', '0'),
  (2, 'RK-2026-001', 'PJ-0002', '条', 2, 120.00, 'GYS-01', 'CK-01', '0'),
  (3, 'LY-2026-001', 'PJ-0001', '个', 1, 35.50, 'GYS-01', 'CK-01', '0'),
  (4, 'LY-2026-001', 'PJ-0003', '套', 1, 860.00, 'GYS-02', 'CK-01', '1'),
  (5, 'TK-2026-001', 'PJ-0001', '个', 1, 35.50, 'GYS-01', 'CK-01', '0'),
  (6, 'TH-2026-001', 'PJ-0002', '条', 1, 120.00, 'GYS-01', 'CK-01', '0'),
  (7, 'DBRK-2026-001', 'PJ-0002', '条', 1, 120.00, 'GYS-01', 'CK-02', '0'),
  (8, 'DBCK-2026-001', 'PJ-0002', '条', 1, 120.00, 'GYS-01', 'CK-01', '0');
INSERT INTO `parts` (`id`, `partCode`, `name`, `model`, `unit`) VALUES
  (1, 'PJ-0001', '挤奶杯内衬', 'ZP-80', '个'), (2, 'PJ-0002', 'TMR传动皮带', 'B-2240', '条')
  ON DUPLICATE KEY UPDATE `partCode` = IFNULL(`partCode`, VALUES(`partCode`)), `name` = IFNULL(`name`, VALUES(`name`)),
  `model` = IFNULL(`model`, VALUES(`model`)), `unit` = IFNULL(`unit`, VALUES(`unit`));

-- Receipts and transfer receipts by their code (a transfer receipt also gives its issue's code).
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'syncEASPpartlaid' AS sqlname,
  'SELECT h.id, h.code AS BillNumber, ''RK01'' AS BizType, DATE_FORMAT(h.day, ''%Y-%m-%d'') AS BizDate, '''' AS Description, ''004'' AS PaymentType, ''001'' AS TransactionType, ''NSMC'' AS StorageOrgUnit, ''BB01'' AS Currency, ''admin'' AS Creator, h.useCode, l.isZeroStock, l.supplier AS BalanceSupplier, l.price AS ActualPrice, l.price AS ActualTaxPrice, l.price AS UnitActualCost, l.price AS UnitPurchaseCost, l.price AS TaxPrice, l.price AS Price, l.price * l.qty AS ActualCost, l.price * l.qty AS PurchaseCost, l.price * l.qty AS Amount, l.price * l.qty AS TaxAmount, '''' AS ContractNumber, l.warehouse AS Warehouse, l.unit AS Unit, l.material AS Material, l.qty AS Qty FROM (SELECT id, laidCode AS code, storageTime AS day, '''' AS useCode FROM bigpartlaid UNION ALL SELECT id, transferCode, transferTime, useCode FROM bigparttransfer) h JOIN erp_bill_line_demo l ON l.billCode = h.code WHERE h.code = ? ORDER BY l.id' AS sqlstr,
  'billCode' AS params, 1 AS enable, 'ERP入库单' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'syncEASPpartlaid');
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'syncEASPpartrefund' AS sqlname,
  'SELECT h.id, h.refundCode AS BillNumber, ''TH01'' AS BizType, DATE_FORMAT(h.refundTime, ''%Y-%m-%d'') AS BizDate, '''' AS Description, ''004'' AS PaymentType, ''002'' AS TransactionType, ''NSMC'' AS StorageOrgUnit, ''BB01'' AS Currency, ''admin'' AS Creator, l.isZeroStock, l.supplier AS BalanceSupplier, l.price AS ActualPrice, l.price AS ActualTaxPrice, l.price AS UnitActualCost, l.price AS UnitPurchaseCost, l.price AS TaxPrice, l.price AS Price, l.price * l.qty AS ActualCost, l.price * l.qty AS PurchaseCost, l.price * l.qty AS Amount, l.price * l.qty AS TaxAmount, '''' AS ContractNumber, l.warehouse AS Warehouse, l.unit AS Unit, l.material AS Material, l.qty AS Qty FROM bigpartrefund h JOIN erp_bill_line_demo l ON l.billCode = h.refundCode WHERE h.id = ? ORDER BY l.id' AS sqlstr,
  'id' AS params, 1 AS enable, 'ERP退货单' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'syncEASPpartrefund');
-- Issues and transfer issues by their use form; quits by their id.
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'syncEASPpartuse' AS sqlname,
  'SELECT h.id, h.useForm AS BillNumber, DATE_FORMAT(h.receiveTime, ''%Y-%m-%d'') AS BizDate, DATE_FORMAT(h.receiveTime, ''%Y-%m-%d'') AS BizDate1, ''LY01'' AS BizTypeNumber, ''001'' AS TransactionType, ''WX01'' AS Department, ''NSMC'' AS SupplyStorageOrg, ''NSMC'' AS StorageOrg, '''' AS Remark, ''admin'' AS Creator, ''004'' AS PaymentType, '''' AS Description, l.isZeroStock, l.qty AS Amount, '''' AS EntryRemark, '''' AS Lot, l.material AS MaterielNumber, l.unit AS MeteredUnit, ''admin'' AS Picker, l.warehouse AS WareHouse, '''' AS Location, l.supplier AS BalanceSupplier, l.price * l.qty AS SumPrice, l.price AS Price, '''' AS ContractNumber FROM bigpartuse h JOIN erp_bill_line_demo l ON l.billCode = h.useForm WHERE h.useForm = ? ORDER BY l.id' AS sqlstr,
  'useForm' AS params, 1 AS enable, 'ERP领用单' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'syncEASPpartuse');
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'syncEASPpartquit' AS sqlname,
  'SELECT h.id, h.quitCode AS BillNumber, DATE_FORMAT(h.quitTime, ''%Y-%m-%d'') AS BizDate, DATE_FORMAT(h.quitTime, ''%Y-%m-%d'') AS BizDate1, ''TK01'' AS BizTypeNumber, ''002'' AS TransactionType, ''WX01'' AS Department, ''NSMC'' AS SupplyStorageOrg, ''NSMC'' AS StorageOrg, '''' AS Remark, ''admin'' AS Creator, ''004'' AS PaymentType, '''' AS Description, l.isZeroStock, l.qty AS Amount, '''' AS EntryRemark, '''' AS Lot, l.material AS MaterielNumber, l.unit AS MeteredUnit, ''admin'' AS Picker, l.warehouse AS WareHouse, '''' AS Location, l.supplier AS BalanceSupplier, l.price * l.qty AS SumPrice, l.price AS Price, '''' AS ContractNumber FROM bigpartquit h JOIN erp_bill_line_demo l ON l.billCode = h.quitCode WHERE h.id = ? ORDER BY l.id' AS sqlstr,
  'id' AS params, 1 AS enable, 'ERP退库单' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'syncEASPpartquit');
-- The part master record by the part's id.
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'syncEASParts' AS sqlname,
  'SELECT partCode AS materialNumber, name AS materialName, ''0101'' AS materialGroup, model, unit AS baseUnit, ''1'' AS kaClass FROM parts WHERE id = ?' AS sqlstr,
  'id' AS params, 1 AS enable, 'ERP物料' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'syncEASParts');
-- The charge of a part (statue 1: charged), which pushes the part's record to the ERP once committed.
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'partsCharge' AS sqlname, 'UPDATE parts SET chargeDate = NOW() WHERE id = ?' AS sqlstr,
  'id' AS params, 1 AS enable, '备件入账' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'partsCharge');
