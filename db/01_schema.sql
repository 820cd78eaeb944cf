-- Tables of the demo installation that the service itself reads.
CREATE TABLE IF NOT EXISTS apisql (
  id INT AUTO_INCREMENT PRIMARY KEY,
  sqlname VARCHAR(100) NOT NULL,
  sqlstr TEXT,
  params VARCHAR(1000),
  enable INT NOT NULL DEFAULT 1,
  remark VARCHAR(255),
  KEY idx_sqlname (sqlname)
) DEFAULT CHARSET = utf8mb4;

CREATE TABLE IF NOT EXISTS err_msg (
  id INT AUTO_INCREMENT PRIMARY KEY,
  err VARCHAR(500) NOT NULL,
  msg VARCHAR(500),
  UNIQUE KEY uk_err (err)
) DEFAULT CHARSET = utf8mb4;
