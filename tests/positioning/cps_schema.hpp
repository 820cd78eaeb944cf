#pragma once
// The positioning tables of the tests: reference positions, their fingerprints, tag readings.
#include <string>
#include <vector>

namespace commtest {

inline const std::vector<std::string> kCpsTables = {
    "CREATE TABLE cps_m (id INT AUTO_INCREMENT PRIMARY KEY, barid INT NOT NULL, x INT NOT NULL,"
    " y INT NOT NULL, UNIQUE KEY uk_xy (x, y))",
    "CREATE TABLE cps_d (pid INT NOT NULL, beaconid INT NOT NULL, rssi INT NOT NULL,"
    " UNIQUE KEY uk (pid, beaconid))",
    "CREATE TABLE cps_point (tagid INT NOT NULL, beaconid INT NOT NULL, rssi INT NOT NULL,"
    " UNIQUE KEY uk (tagid, beaconid))"};

}  // namespace commtest
