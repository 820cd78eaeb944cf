-- The report mail of the demo installation: a sender row with a placeholder password and one
-- recipient. The timer runs only with [server] MailStart = 1 and a real MailHost. Safe to load again.
CREATE TABLE IF NOT EXISTS `mailreport` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `type` VARCHAR(4) NOT NULL DEFAULT '2' COMMENT '1 发件人, 其他 收件人',
  `addr` VARCHAR(200) NOT NULL,
  `pas` VARCHAR(200) NULL,
  `title` VARCHAR(200) NULL,
  `note` TEXT NULL,
  `enable` INT NOT NULL DEFAULT 1,
  UNIQUE KEY `uk_mailreport` (`type`, `addr`)
) DEFAULT CHARSET = utf8mb4;

INSERT IGNORE INTO `mailreport` (`type`, `addr`, `pas`, `title`, `note`, `enable`) VALUES
  ('1', 'reports@example.test', 'change-me', '集团设备指标日报', '各位好：附件为今日集团设备指标。', 1),
  ('2', 'manager@example.test', NULL, NULL, NULL, 1);
