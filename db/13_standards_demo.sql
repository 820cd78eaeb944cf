-- Standards of the demo installation (equipment per department, class and pasture; money per
-- part class and pasture) with the two procedures that record them, and the spare-parts store
-- that the monthly inventory snapshot reads; pastures and departments are those of 04_farms_demo.sql.
-- Safe to load again: existing rows are kept.

CREATE TABLE IF NOT EXISTS `eqclass` (
  `id` INT NOT NULL PRIMARY KEY,
  `typeName` VARCHAR(50) NOT NULL COMMENT '设备类别'
) DEFAULT CHARSET = utf8mb4;
INSERT IGNORE INTO `eqclass` VALUES (1, '挤奶设备'), (2, '饲喂设备');

CREATE TABLE IF NOT EXISTS `equipment_standard` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `deapartmentName` VARCHAR(50) NOT NULL COMMENT '部门',
  `use` VARCHAR(100) DEFAULT NULL COMMENT '用途',
  `eqClassId` INT NOT NULL,
  `pastureId` INT NOT NULL,
  `equipmentNumber` INT NOT NULL COMMENT '标准台数'
) DEFAULT CHARSET = utf8mb4;
INSERT IGNORE INTO `equipment_standard` VALUES
  (1, '挤奶厅', '挤奶', 1, 1, 2), (2, '挤奶厅', '挤奶', 1, 2, 3), (3, '饲喂班', 'TMR饲喂', 2, 1, 4);

CREATE TABLE IF NOT EXISTS `part_class` (
  `id` INT NOT NULL PRIMARY KEY,
  `partName` VARCHAR(50) NOT NULL COMMENT '配件分类'
) DEFAULT CHARSET = utf8mb4;
INSERT IGNORE INTO `part_class` VALUES (1, '轴承'), (2, '皮带');

CREATE TABLE IF NOT EXISTS `part_standard` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `partClassId2` INT NOT NULL,
  `pastureId` INT NOT NULL,
  `standardMoney` DECIMAL(12, 2) NOT NULL COMMENT '标准金额(元)'
) DEFAULT CHARSET = utf8mb4;
INSERT IGNORE INTO `part_standard` VALUES (1, 1, 1, 12000.00), (2, 1, 2, 8500.50), (3, 2, 1, 3000.00);


DELIMITER //
CREATE PROCEDURE IF NOT EXISTS add_equipment_standard(IN dept VARCHAR(50), IN use_text VARCHAR(100), IN cls INT,
                                                      IN pasture INT, IN amount VARCHAR(20), IN eq_code VARCHAR(50))
BEGIN
  INSERT INTO equipment_standard (deapartmentName, `use`, eqClassId, pastureId, equipmentNumber)
  VALUES (dept, use_text, cls, pasture, amount);
END //
CREATE PROCEDURE IF NOT EXISTS add_part_standard(IN cls INT, IN pasture INT, IN amount VARCHAR(20))
BEGIN
  INSERT INTO part_standard (partClassId2, pastureId, standardMoney) VALUES (cls, pasture, amount);
END //
DELIMITER ;

-- The spare-parts store read by the snapshot jobs, and the snapshot table they write.
CREATE TABLE IF NOT EXISTS `warehouse` (`id` INT NOT NULL PRIMARY KEY, `pastureId` INT DEFAULT NULL);
INSERT IGNORE INTO `warehouse` VALUES (1, 1), (2, 2);
CREATE TABLE IF NOT EXISTS `parts` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `categoryId2` INT DEFAULT NULL,
  `chargeDate` DATETIME DEFAULT NULL, `issync` TINYINT NOT NULL DEFAULT 0, KEY `idx_chargeDate` (`chargeDate`));
INSERT IGNORE INTO `parts` (`id`, `categoryId2`) VALUES (1, 1), (2, 2);
CREATE TABLE IF NOT EXISTS `part_repertory` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `partId` INT, `locationId` INT, `reportery` INT);
INSERT IGNORE INTO `part_repertory` VALUES (1, 1, 1, 20), (2, 2, 1, 15), (3, 1, 2, 8);
CREATE TABLE IF NOT EXISTS `bigpartlaid` (`id` INT NOT NULL PRIMARY KEY, `storageTime` DATETIME);
CREATE TABLE IF NOT EXISTS `partlaid` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `bigId` INT, `partId` INT, `locationId` INT, `storageAmount` INT);
CREATE TABLE IF NOT EXISTS `bigpartuse` (`id` INT NOT NULL PRIMARY KEY, `pastureId` INT, `receiveTime` DATETIME);
CREATE TABLE IF NOT EXISTS `partuse` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY, `bigId` INT, `partId` INT, `checkoutNumber` INT, `quitNumber` INT);
CREATE TABLE IF NOT EXISTS `inventory_temporary` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `currentInventory` DECIMAL(12, 2) DEFAULT NULL,
  `pastureId` INT DEFAULT NULL,
  `inventoryDate` VARCHAR(7) DEFAULT NULL,
  `partClassId` INT DEFAULT NULL,
  `beginningInventoryRK` DECIMAL(12, 2) DEFAULT 0,
  `beginningInventoryCK` DECIMAL(12, 2) DEFAULT 0,
  `endInventoryCK` DECIMAL(12, 2) DEFAULT 0,
  `endInventoryRK` DECIMAL(12, 2) DEFAULT 0
) DEFAULT CHARSET = utf8mb4;
