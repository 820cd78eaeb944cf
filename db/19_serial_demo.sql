-- Serial positioning: the reference positions with their beacon fingerprints, and the tags'
-- readings, which the /comm and /cps routes write and the locator reads.
-- Safe to load again: existing rows are kept as they are.
CREATE TABLE IF NOT EXISTS `cps_m` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `barid` INT(10) NOT NULL DEFAULT 1 COMMENT '读卡器',
  `x` INT(10) NOT NULL COMMENT '参考点 x',
  `y` INT(10) NOT NULL COMMENT '参考点 y',
  PRIMARY KEY (`id`),
  UNIQUE KEY `uk_xy` (`x`, `y`)
) DEFAULT CHARSET = utf8mb4 COMMENT = '参考点';

CREATE TABLE IF NOT EXISTS `cps_d` (
  `pid` INT(10) NOT NULL COMMENT 'cps_m.id',
  `beaconid` INT(10) NOT NULL COMMENT '信标',
  `rssi` INT(10) NOT NULL COMMENT '信号强度',
  UNIQUE KEY `uk_pid_beacon` (`pid`, `beaconid`)
) DEFAULT CHARSET = utf8mb4 COMMENT = '参考点指纹';

CREATE TABLE IF NOT EXISTS `cps_point` (
  `tagid` INT(10) NOT NULL COMMENT '标签',
  `beaconid` INT(10) NOT NULL COMMENT '信标',
  `rssi` INT(10) NOT NULL COMMENT '信号强度',
  UNIQUE KEY `uk_tag_beacon` (`tagid`, `beaconid`)
) DEFAULT CHARSET = utf8mb4 COMMENT = '标签读数';

-- Two reference positions in the milking parlour: A at (10, 20) hears beacons 1 and 2, B at
-- (30, 20) hears beacon 1 only.
INSERT IGNORE INTO `cps_m` (`id`, `barid`, `x`, `y`) VALUES (1, 1, 10, 20), (2, 1, 30, 20);
INSERT IGNORE INTO `cps_d` (`pid`, `beaconid`, `rssi`) VALUES (1, 1, 50), (1, 2, 60), (2, 1, 70);
