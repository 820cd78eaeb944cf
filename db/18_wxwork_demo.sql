-- WeChat Work messaging of the demo installation: the imported users, the outgoing messages, the
-- parts whose ERP push the daily summary counts, the role that receives the summary, and the two
-- statements of the one-minute poll. Safe to load again: existing rows are kept as they are.
CREATE TABLE IF NOT EXISTS `wxworkuser` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `userid` VARCHAR(64) NOT NULL COMMENT '企业微信账号',
  `name` VARCHAR(64) DEFAULT NULL,
  `department` INT(11) DEFAULT NULL COMMENT '主部门',
  `empcode` VARCHAR(64) DEFAULT NULL COMMENT '工号',
  PRIMARY KEY (`id`),
  UNIQUE KEY `uk_userid` (`userid`),
  KEY `idx_empcode` (`empcode`)
) DEFAULT CHARSET = utf8mb4;

-- `userid` holds the recipient's employee number; `status` 0 is pending, 1 taken by the poll.
CREATE TABLE IF NOT EXISTS `wxworkmsg` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `date` VARCHAR(10) DEFAULT NULL,
  `userid` VARCHAR(64) DEFAULT NULL,
  `msg` TEXT,
  `formcode` VARCHAR(32) DEFAULT NULL,
  `type` INT(11) DEFAULT NULL,
  `note` VARCHAR(255) DEFAULT NULL,
  `status` TINYINT(4) NOT NULL DEFAULT 0,
  PRIMARY KEY (`id`),
  KEY `idx_status` (`status`)
) DEFAULT CHARSET = utf8mb4;

ALTER TABLE `role` ADD COLUMN IF NOT EXISTS `easInformationReception` TINYINT(4) NOT NULL DEFAULT 0;

INSERT INTO `role` (`id`, `name`, `enable`, `easInformationReception`) VALUES (2, 'eas同步通知', 1, 1)
  ON DUPLICATE KEY UPDATE `name` = `name`;
INSERT INTO `user` (`id`, `username`, `password`, `empid`, `sort`, `enable`, `created_on`, `modified_on`)
  VALUES (2, 'wxdemo', '', 1001, 0, 0, UNIX_TIMESTAMP(), UNIX_TIMESTAMP())
  ON DUPLICATE KEY UPDATE `username` = `username`;
INSERT IGNORE INTO `user_role` (`user_id`, `role_id`) VALUES (2, 2);
INSERT IGNORE INTO `wxworkuser` (`id`, `userid`, `name`, `department`, `empcode`) VALUES (1, 'ZhangWei', '张伟', 1, '1001');
INSERT IGNORE INTO `wxworkmsg` (`id`, `date`, `userid`, `msg`, `formcode`, `type`, `note`, `status`)
  VALUES (1, DATE_FORMAT(NOW(), '%Y-%m-%d'), '1001', '东区牧场 TMR搅拌车 DQ-TMR-001 今日到期保养', 'upkeep', 1, NULL, 0);
-- `parts` is made by 13_standards_demo.sql; the summary reads its charge date and sync flag
-- (`issync` 1: pushed to the ERP, 0: not pushed).
INSERT INTO `parts` (`id`, `chargeDate`, `issync`) VALUES
  (1, NOW() - INTERVAL 3 HOUR, 1), (2, NOW() - INTERVAL 2 HOUR, 1), (3, NOW() - INTERVAL 1 HOUR, 0)
  ON DUPLICATE KEY UPDATE `chargeDate` = VALUES(`chargeDate`), `issync` = VALUES(`issync`);

-- The poll: the pending messages with the recipient's WeChat Work account (by employee number),
-- locked until the poll commits, so that the marking takes exactly the rows selected.
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'getWXworkMsg' AS sqlname,
  'SELECT m.id, u.userid, m.msg FROM wxworkmsg m LEFT JOIN wxworkuser u ON u.empcode = m.userid WHERE m.status = 0 ORDER BY m.id FOR UPDATE' AS sqlstr,
  '' AS params, 1 AS enable, '企业微信待发消息' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'getWXworkMsg');
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (SELECT 'updateWXworkMsg' AS sqlname, 'UPDATE wxworkmsg SET status = 1 WHERE status = 0' AS sqlstr,
  '' AS params, 1 AS enable, '企业微信消息标记已取' AS remark) AS s
WHERE NOT EXISTS (SELECT 1 FROM `apisql` WHERE `sqlname` = 'updateWXworkMsg');
