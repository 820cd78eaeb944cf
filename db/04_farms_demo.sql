-- The pastures and departments of the demo installation, read by the demos that follow. The row
-- with id 18, "Loravin", stands for the group itself. Safe to load again: existing rows are kept.
CREATE TABLE IF NOT EXISTS `pasture` (
  `id` INT NOT NULL PRIMARY KEY,
  `name` VARCHAR(50) NOT NULL COMMENT '牧场; Loravin 为集团',
  `sort` INT NOT NULL DEFAULT 0,
  `isdel` INT NOT NULL DEFAULT 0,
  `longitude` VARCHAR(20) DEFAULT NULL,
  `latitude` VARCHAR(20) DEFAULT NULL,
  `cows` INT NOT NULL DEFAULT 0 COMMENT '存栏头数',
  UNIQUE KEY `uk_name` (`name`)
) DEFAULT CHARSET = utf8mb4;
INSERT IGNORE INTO `pasture` (`id`, `name`, `sort`, `isdel`, `longitude`, `latitude`, `cows`) VALUES
  (1, '东区牧场', 1, 0, '116.41', '39.91', 3200),
  (2, '南山牧场', 3, 0, '117.20', '39.08', 4500),
  (3, '西区牧场', 2, 0, '115.85', '40.12', 2100),
  (4, '北湖牧场', 4, 0, '118.10', '39.63', 1800),
  (18, 'Loravin', 0, 0, NULL, NULL, 0);

CREATE TABLE IF NOT EXISTS `department` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `pastureId` INT NOT NULL,
  `name` VARCHAR(50) NOT NULL COMMENT '部门',
  `enable` INT NOT NULL DEFAULT 1,
  `isDel` INT NOT NULL DEFAULT 0,
  `isPasture` INT NOT NULL DEFAULT 0
) DEFAULT CHARSET = utf8mb4;
INSERT IGNORE INTO `department` (`id`, `pastureId`, `name`, `enable`, `isDel`, `isPasture`) VALUES
  (1, 1, '挤奶厅', 1, 0, 0), (2, 1, '饲喂班', 1, 0, 0), (3, 2, '挤奶厅', 1, 0, 0),
  (11, 2, '挤奶厅', 1, 0, 0), (12, 2, '饲喂班', 1, 0, 0), (21, 4, '挤奶厅', 1, 0, 0);
