-- The document and picture store of the demo installation: the tables that uploads are recorded
-- in and served from, and the named statements that record and remove them.
-- Safe to load again: existing rows and statements are kept as they are.
CREATE TABLE IF NOT EXISTS `eq_doc` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `dictid` VARCHAR(32) DEFAULT NULL COMMENT '所属设备',
  `docname` VARCHAR(255) DEFAULT NULL COMMENT '原文件名',
  `newdocname` VARCHAR(100) DEFAULT NULL COMMENT '存储文件名',
  `docpath` VARCHAR(100) DEFAULT NULL COMMENT '子目录',
  `filesize` BIGINT DEFAULT NULL COMMENT '字节数',
  `created_by` VARCHAR(50) DEFAULT NULL COMMENT '上传人',
  PRIMARY KEY (`id`),
  KEY `idx_file` (`docpath`, `newdocname`)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS `eq_pic` (
  `id` INT(10) NOT NULL AUTO_INCREMENT,
  `picname` VARCHAR(255) DEFAULT NULL COMMENT '原文件名',
  `newpicname` VARCHAR(100) DEFAULT NULL COMMENT '存储文件名',
  `picpath` VARCHAR(100) DEFAULT NULL COMMENT '子目录',
  `created_by` VARCHAR(50) DEFAULT NULL COMMENT '上传人',
  PRIMARY KEY (`id`),
  KEY `idx_file` (`picpath`, `newpicname`)
) DEFAULT CHARSET = utf8mb4;

-- Record statements: the upload's header "optname" names one (for pictures it is also the subfolder).
INSERT INTO `apisql` (`sqlname`, `sqlstr`, `params`, `enable`, `remark`)
SELECT * FROM (
  SELECT 'insertEqDoc' AS sqlname,
         'INSERT INTO eq_doc (dictid, docname, newdocname, docpath, filesize, created_by) VALUES (?, ?, ?, ?, ?, ?)' AS sqlstr,
         'dictid,docname,newdocname,docpath,filesize,username' AS params, 1 AS enable, '记录上传的设备文档' AS remark
  UNION ALL SELECT 'eqpic',
         'INSERT INTO eq_pic (picname, newpicname, picpath, created_by) VALUES (?, ?, ?, ?)',
         'picname,newpicname,picpath,username', 1, '记录上传的设备图片 (子目录 eqpic)'
  UNION ALL SELECT 'deleteEqPic', 'DELETE FROM eq_pic WHERE id = ?', 'id', 1, '删除设备图片记录'
  UNION ALL SELECT 'getEqDocList', 'SELECT id, dictid, docname, newdocname, docpath, filesize, created_by FROM eq_doc ORDER BY id DESC', '', 1, '设备文档列表'
  UNION ALL SELECT 'getEqPicList', 'SELECT id, picname, newpicname, picpath, created_by FROM eq_pic ORDER BY id DESC', '', 1, '设备图片列表'
) AS demo
WHERE NOT EXISTS (SELECT 1 FROM `apisql` a WHERE a.sqlname = demo.sqlname);
