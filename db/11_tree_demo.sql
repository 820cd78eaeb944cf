-- Demo rows of the tree read (/authdata/GetRecuDataByName), the relation rewrite
-- (/authdata/UpdateDataRelation), the meter rows (/authdata/PostThirdPartyData) and the
-- statement-tree executor (/authdata/ExecDataByConfig), with the named statements they call.
-- Safe to load again: existing rows and statements are kept as they are.
CREATE TABLE IF NOT EXISTS `menu_demo` (
  `id` INT NOT NULL,
  `parent_id` INT NOT NULL DEFAULT 0 COMMENT '上级菜单, 0 为顶层',
  `title` VARCHAR(50) NOT NULL COMMENT '菜单名称',
  PRIMARY KEY (`id`),
  KEY `idx_parent` (`parent_id`)
) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `menu_demo` (`id`, `parent_id`, `title`) VALUES
  (1, 0, '设备管理'), (2, 1, '设备台账'), (3, 1, '保养计划'), (4, 0, '备件管理'), (5, 4, '备件领用'),
  (6, 4, '备件入库'), (7, 5, '领用审批');

CREATE TABLE IF NOT EXISTS `role_menu_demo` (
  `role_id` INT NOT NULL,
  `menu_id` INT NOT NULL,
  PRIMARY KEY (`role_id`, `menu_id`)
) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `role_menu_demo` (`role_id`, `menu_id`) VALUES (1, 1), (1, 2), (1, 4);

-- The meters that PostThirdPartyData checks each row against.
CREATE TABLE IF NOT EXISTS `measure` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `meterNumber` VARCHAR(32) NOT NULL COMMENT '表号',
  `meterType` VARCHAR(10) NOT NULL COMMENT '电表, 水表',
  `isdel` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `idx_meter` (`meterNumber`)
) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `measure` (`id`, `meterNumber`, `meterType`, `isdel`) VALUES
  (1, 'DB-001', '电表', 0), (2, 'DB-002', '电表', 0), (3, 'SB-001', '水表', 0);

CREATE TABLE IF NOT EXISTS `meter_reading_demo` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `meterNumber` VARCHAR(32) NOT NULL,
  `reading` DOUBLE DEFAULT NULL COMMENT '读数(kWh)',
  `read_at` DATETIME DEFAULT NULL,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS `parts_bill_demo` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `code` VARCHAR(32) NOT NULL COMMENT '领用单号',
  `pasture` VARCHAR(50) DEFAULT NULL,
  `created_by` VARCHAR(50) DEFAULT NULL,
  PRIMARY KEY (`id`),
  UNIQUE KEY `uk_code` (`code`)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS `parts_bill_line_demo` (
  `id` INT NOT NULL AUTO_INCREMENT,
  `bill_id` INT NOT NULL,
  `part` VARCHAR(50) NOT NULL COMMENT '备件',
  `qty` INT NOT NULL,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET = utf8mb4;

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getMenuDemoTree',
       'SELECT id, title, (SELECT COUNT(*) FROM menu_demo c WHERE c.parent_id = m.id) AS haschildren FROM menu_demo m WHERE m.parent_id = ? ORDER BY id',
       'id', 1, '演示: 菜单树的一层, id 为上级菜单'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getMenuDemoTree');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'addMeterReadingDemo',
       'INSERT INTO meter_reading_demo (meterNumber, reading, read_at) VALUES (?, ?, ?)',
       'meterNumber,reading,readAt', 1, '演示: 写入一条电表读数'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'addMeterReadingDemo');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'checkPartsBillDemo',
       'SELECT CASE WHEN COUNT(*) > 0 THEN ''领用单号已存在'' ELSE '''' END AS vmsg FROM parts_bill_demo WHERE code = ?',
       'code', 1, '演示: 校验领用单号'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'checkPartsBillDemo');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'addPartsBillDemo',
       'INSERT INTO parts_bill_demo (code, pasture, created_by) VALUES (?, ?, ?)',
       'code,pasture,jwt_username', 1, '演示: 新增领用单'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'addPartsBillDemo');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'addPartsBillLineDemo',
       'INSERT INTO parts_bill_line_demo (bill_id, part, qty) VALUES (?, ?, ?)',
       'billId,part,qty', 1, '演示: 新增领用单明细'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'addPartsBillLineDemo');
