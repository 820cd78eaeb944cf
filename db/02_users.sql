-- Users and roles of the demo installation. The service only reads these tables.
-- `password` holds the lower-case hexadecimal MD5 digest of the password.
CREATE TABLE IF NOT EXISTS `user` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `username` VARCHAR(50) DEFAULT '' COMMENT '账号',
  `password` VARCHAR(50) DEFAULT '' COMMENT '密码',
  `empid` INT(11) DEFAULT -1,
  `sort` INT(11) DEFAULT 0,
  `enable` TINYINT(4) DEFAULT 1,
  `created_on` INT(11) DEFAULT NULL COMMENT '创建时间',
  `modified_on` INT(11) DEFAULT NULL COMMENT '更新时间',
  `deleted_on` INT(11) DEFAULT 0 COMMENT '删除时间戳',
  PRIMARY KEY (`id`)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS `role` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `name` VARCHAR(50) DEFAULT '',
  `enable` TINYINT(4) DEFAULT 1,
  PRIMARY KEY (`id`)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS `user_role` (
  `user_id` INT(10) NOT NULL,
  `role_id` INT(10) NOT NULL,
  PRIMARY KEY (`user_id`, `role_id`)
) DEFAULT CHARSET = utf8mb4;

-- The demo administrator ships disabled and without a usable password (no digest is empty), so
-- no installation answers to a known password. To sign in, choose a password and run:
--   UPDATE `user` SET `password` = MD5('your password'), `enable` = 1 WHERE `username` = 'admin';
INSERT INTO `role` (`id`, `name`, `enable`) VALUES (1, 'admin', 1)
  ON DUPLICATE KEY UPDATE `name` = `name`;
INSERT INTO `user` (`id`, `username`, `password`, `empid`, `sort`, `enable`, `created_on`, `modified_on`)
  VALUES (1, 'admin', '', -1, 0, 0, UNIX_TIMESTAMP(), UNIX_TIMESTAMP())
  ON DUPLICATE KEY UPDATE `username` = `username`;
INSERT IGNORE INTO `user_role` (`user_id`, `role_id`) VALUES (1, 1);
