-- Maintenance plans and jobs of the demo ledger (/authdata/GetUpkeepPlan), the import procedure
-- of the ledger's rows (/authdata/ImportExcel) and the schema script of /authdata/Testpartitions.
-- Safe to load again: existing rows, procedures and statements are kept as they are.
CREATE TABLE IF NOT EXISTS `seviceplan` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `eqId` INT NOT NULL COMMENT '设备 id',
  `month` VARCHAR(7) NOT NULL COMMENT '计划月份',
  `upkeepName` VARCHAR(100) NOT NULL COMMENT '保养项目',
  PRIMARY KEY (`id`),
  KEY `idx_eq` (`eqId`)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS `bigupkeep` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `seviceplanId` INT NOT NULL COMMENT '保养计划 id',
  `plantime` DATE NOT NULL COMMENT '计划日期',
  `flowCompeleted` INT NOT NULL DEFAULT 0 COMMENT '2 及以上为已完成',
  `pushbackId` VARCHAR(32) DEFAULT NULL,
  PRIMARY KEY (`id`),
  KEY `idx_plan` (`seviceplanId`)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS `sql_new` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `sql` TEXT NOT NULL COMMENT '新建数据库的建表脚本, 以 ; 分隔',
  PRIMARY KEY (`id`)
) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `seviceplan` (`id`, `eqId`, `month`, `upkeepName`) VALUES
  (1, 1, '2026-12', '挤奶机月度保养'),
  (2, 5, '2026-12', 'TMR更换机油'),
  (3, 5, '2026-11', 'TMR绞龙检查');

INSERT IGNORE INTO `bigupkeep` (`id`, `seviceplanId`, `plantime`, `flowCompeleted`, `pushbackId`) VALUES
  (1, 1, '2026-12-03', 2, ''),
  (2, 1, '2026-12-20', 0, ''),
  (3, 2, '2026-12-08', 0, ''),
  (4, 3, '2026-11-25', 2, ''),
  (5, 3, '2026-12-28', 0, '');

INSERT INTO `sql_new` (`id`, `sql`)
SELECT 1, 'CREATE TABLE IF NOT EXISTS equipment (id INT AUTO_INCREMENT PRIMARY KEY, code VARCHAR(32) NOT NULL, name VARCHAR(100) NOT NULL) DEFAULT CHARSET = utf8mb4;\nCREATE TABLE IF NOT EXISTS seviceplan (id INT AUTO_INCREMENT PRIMARY KEY, eqId INT NOT NULL, month VARCHAR(7) NOT NULL, upkeepName VARCHAR(100) NOT NULL) DEFAULT CHARSET = utf8mb4;\n'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `sql_new`);

-- One imported row: code, name and pasture required, a code not yet in the ledger; answers
-- "success" or why the row was refused.
DELIMITER ;;
CREATE PROCEDURE IF NOT EXISTS `import_equipment_demo`(IN p_code VARCHAR(32), IN p_name VARCHAR(100),
    IN p_pasture VARCHAR(50), IN p_department VARCHAR(50), IN p_login VARCHAR(50))
BEGIN
  IF IFNULL(p_code, '') = '' OR IFNULL(p_name, '') = '' OR IFNULL(p_pasture, '') = '' THEN
    SELECT '设备编号、名称和牧场不能为空' AS msg;
  ELSEIF EXISTS (SELECT 1 FROM equipment_demo WHERE code = p_code) THEN
    SELECT CONCAT('设备编号已存在：', p_code) AS msg;
  ELSE
    INSERT INTO equipment_demo (code, name, pasture, department, created_by)
    VALUES (p_code, p_name, p_pasture, NULLIF(p_department, ''), p_login);
    SELECT 'success' AS msg;
  END IF;
END;;
DELIMITER ;

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'importEquipmentDemo', 'CALL import_equipment_demo(?, ?, ?, ?, ?)',
       'code,name,pasture,department,jwt_username', 1, '演示: Excel 导入设备台账, 每行调用一次'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'importEquipmentDemo');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getUpkeepEquipmentDemo',
       'SELECT id, code, name, pasture FROM equipment_demo WHERE (? = '''' OR pasture = ?) ORDER BY id',
       'pasture,pasture', 1, '演示: 保养日历的设备行'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getUpkeepEquipmentDemo');
