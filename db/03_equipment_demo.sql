-- A sample equipment ledger of the demo installation and the named statements that read and
-- write it through the data API (/authdata/GetDataByName, /authdata/PostDataByName).
-- Safe to load again: existing rows and statements are kept as they are.
CREATE TABLE IF NOT EXISTS `equipment_demo` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `code` VARCHAR(32) NOT NULL COMMENT '设备编号',
  `name` VARCHAR(100) NOT NULL COMMENT '设备名称',
  `pasture` VARCHAR(50) NOT NULL COMMENT '牧场',
  `department` VARCHAR(50) DEFAULT NULL COMMENT '使用部门',
  `model` VARCHAR(100) DEFAULT NULL COMMENT '规格型号',
  `status` VARCHAR(20) NOT NULL DEFAULT '在用' COMMENT '状态: 在用, 维修中, 闲置, 报废',
  `purchase_date` DATE DEFAULT NULL COMMENT '购置日期',
  `price` DECIMAL(12, 2) DEFAULT NULL COMMENT '原值(元)',
  `created_by` VARCHAR(50) DEFAULT NULL COMMENT '录入人',
  PRIMARY KEY (`id`),
  UNIQUE KEY `uk_code` (`code`),
  KEY `idx_pasture` (`pasture`)
) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `equipment_demo`
  (`id`, `code`, `name`, `pasture`, `department`, `model`, `status`, `purchase_date`, `price`, `created_by`)
VALUES
  (1, 'DQ-JN-001', '转盘式挤奶机', '东区牧场', '挤奶厅', 'ZP-60 六十位', '在用', '2019-04-12', 3860000.00, 'admin'),
  (2, 'DQ-JN-002', '挤奶机真空泵', '东区牧场', '挤奶厅', 'ZK-75 7.5kW', '在用', '2019-04-12', 42000.00, 'admin'),
  (3, 'DQ-NG-001', '制冷奶罐', '东区牧场', '挤奶厅', 'NG-15T 15吨', '在用', '2019-05-20', 286000.00, 'admin'),
  (4, 'DQ-NG-002', '制冷奶罐', '东区牧场', '挤奶厅', 'NG-15T 15吨', '维修中', '2019-05-20', 286000.00, 'admin'),
  (5, 'DQ-TMR-001', 'TMR搅拌车', '东区牧场', '饲喂班', 'TMR-22 立式双绞龙 22m³', '在用', '2020-03-08', 685000.00, 'admin'),
  (6, 'DQ-TMR-002', 'TMR搅拌车', '东区牧场', '饲喂班', 'TMR-22 立式双绞龙 22m³', '在用', '2021-06-15', 698000.00, 'admin'),
  (7, 'DQ-TS-001', '饲料推送机', '东区牧场', '饲喂班', 'TS-2 自动巡航', '在用', '2022-09-01', 156000.00, 'admin'),
  (8, 'DQ-GF-001', '刮粪板', '东区牧场', '粪污处理', 'GF-120 链条式', '在用', '2019-04-30', 38500.00, 'admin'),
  (9, 'DQ-FL-001', '固液分离机', '东区牧场', '粪污处理', 'FL-30 螺旋挤压', '闲置', '2019-07-18', 128000.00, 'admin'),
  (10, 'DQ-FD-001', '柴油发电机组', '东区牧场', '配电房', 'FD-300 300kW', '在用', '2019-03-25', 265000.00, 'admin'),
  (11, 'DQ-FS-001', '牛舍大风扇', '东区牧场', '泌乳牛舍', 'FS-7.3 直径7.3m', '在用', '2020-05-10', 26800.00, 'admin'),
  (12, 'DQ-PL-001', '喷淋降温系统', '东区牧场', '泌乳牛舍', 'PL-200 二百喷头', '在用', '2020-05-10', 74000.00, 'admin'),
  (13, 'XQ-JN-001', '并列式挤奶机', '西区牧场', '挤奶厅', 'BL-2x24 双二十四位', '在用', '2017-08-09', 1450000.00, 'admin'),
  (14, 'XQ-JN-002', '挤奶机清洗机', '西区牧场', '挤奶厅', 'QX-500 自动清洗', '在用', '2017-08-09', 58000.00, 'admin'),
  (15, 'XQ-NG-001', '制冷奶罐', '西区牧场', '挤奶厅', 'NG-10T 10吨', '在用', '2017-08-20', 198000.00, 'admin'),
  (16, 'XQ-TMR-001', 'TMR搅拌车', '西区牧场', '饲喂班', 'TMR-16 卧式 16m³', '报废', '2013-10-11', 420000.00, 'admin'),
  (17, 'XQ-TMR-002', 'TMR搅拌车', '西区牧场', '饲喂班', 'TMR-18 立式 18m³', '在用', '2018-11-02', 560000.00, 'admin'),
  (18, 'XQ-QC-001', '青贮取料机', '西区牧场', '饲喂班', 'QC-3 铣刀式', '在用', '2018-11-02', 215000.00, 'admin'),
  (19, 'XQ-ZZ-001', '装载机', '西区牧场', '饲喂班', 'ZZ-50 5吨', '维修中', '2016-04-22', 318000.00, 'admin'),
  (20, 'XQ-DB-001', '电子地磅', '西区牧场', '设备科', 'DB-80 八十吨', '在用', '2017-06-30', 92000.00, 'admin'),
  (21, 'XQ-FD-001', '柴油发电机组', '西区牧场', '配电房', 'FD-200 200kW', '在用', '2017-07-14', 188000.00, 'admin'),
  (22, 'XQ-KY-001', '空气压缩机', '西区牧场', '设备科', 'KY-22 螺杆式 22kW', '闲置', '2018-02-27', 36500.00, 'admin'),
  (23, 'NS-JN-001', '转盘式挤奶机', '南山牧场', '挤奶厅', 'ZP-80 八十位', '在用', '2023-02-16', 5120000.00, 'admin'),
  (24, 'NS-NG-001', '制冷奶罐', '南山牧场', '挤奶厅', 'NG-20T 20吨', '在用', '2023-02-16', 365000.00, 'admin'),
  (25, 'NS-TMR-001', 'TMR搅拌车', '南山牧场', '饲喂班', 'TMR-30 自走式 30m³', '在用', '2023-03-05', 1280000.00, 'admin'),
  (26, 'NS-TS-001', '饲料推送机', '南山牧场', '饲喂班', 'TS-2 自动巡航', '在用', '2023-03-05', 162000.00, 'admin'),
  (27, 'NS-TS-002', '饲料推送机', '南山牧场', '饲喂班', 'TS-2 自动巡航', '在用', '2023-03-05', 162000.00, 'admin'),
  (28, 'NS-WN-001', '犊牛喂奶车', '南山牧场', '犊牛舍', 'WN-150 巴氏杀菌 150L', '在用', '2023-04-18', 48000.00, 'admin'),
  (29, 'NS-SS-001', '恒温饮水槽', '南山牧场', '犊牛舍', 'SS-3 加热型 3米', '在用', '2023-04-18', 9600.00, 'admin'),
  (30, 'NS-BC-001', '兽用B超仪', '南山牧场', '兽医室', 'BC-6 便携式', '在用', '2023-06-09', 68000.00, 'admin'),
  (31, 'NS-FD-001', '柴油发电机组', '南山牧场', '配电房', 'FD-500 500kW', '在用', '2023-01-20', 412000.00, 'admin'),
  (32, 'NS-FL-001', '固液分离机', '南山牧场', '粪污处理', 'FL-45 螺旋挤压', '在用', '2023-01-20', 176000.00, 'admin');

-- The statements: a page of the ledger, filtered by pasture when one is given; one row by id;
-- a new row (code, name and pasture required), recorded with the signed-in user's name, which
-- the service binds itself.
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getEquipmentDemoList',
       'SELECT id, code, name, pasture, department, model, status, purchase_date, price FROM equipment_demo WHERE (? = '''' OR pasture = ?) ORDER BY id',
       'pasture,pasture', 1, '演示: 设备台账分页, pasture 为空时查全部'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getEquipmentDemoList');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'getEquipmentDemoById',
       'SELECT id, code, name, pasture, department, model, status, purchase_date, price, created_by FROM equipment_demo WHERE id = ?',
       'id', 1, '演示: 按 id 查一台设备'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getEquipmentDemoById');

INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT 'addEquipmentDemo',
       'INSERT INTO equipment_demo (code, name, pasture, department, model, status, purchase_date, price, created_by) VALUES (NULLIF(?, ''''), NULLIF(?, ''''), NULLIF(?, ''''), NULLIF(?, ''''), NULLIF(?, ''''), COALESCE(NULLIF(?, ''''), ''在用''), NULLIF(?, ''''), NULLIF(?, ''''), ?)',
       'code,name,pasture,department,model,status,purchase_date,price,jwt_username', 1, '演示: 新增一台设备'
FROM DUAL WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'addEquipmentDemo');
