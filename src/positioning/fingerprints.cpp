/*
 * Stores beacon readings taken from a reply frame and ranks the reference positions against them.
 * Both entry points parse the frame first, so a refused one never reaches the database. saveData
 * writes a position and its pairs inside one transaction guard; savePointData writes the pairs
 * under the tag named in the frame, then runs the locator query on them.
 */
#include "positioning/fingerprints.hpp"

#include "db/query.hpp"
#include "db/tx_guard.hpp"
#include "positioning/reply_frame.hpp"

namespace positioning {
namespace {

const std::string kSavePosition =
    "INSERT INTO `cps_m` (`barid`, `x`, `y`) VALUES (?, ?, ?) ON DUPLICATE KEY UPDATE barid = ?";
const std::string kSaveFingerprint =
    "INSERT INTO `cps_d`(`pid`,`beaconid`,`rssi`) SELECT (SELECT `id` FROM `cps_m` WHERE `x`=? AND `y`=?),?,?  ON "
    "DUPLICATE KEY UPDATE rssi = ?";
const std::string kSaveReading =
    " INSERT INTO `cps_point`(`tagid`,`beaconid`,`rssi`)  Values( ?, ?, ?)  ON DUPLICATE KEY UPDATE rssi = ?";
// Scores each position by the sum of absolute RSSI differences over the beacons it shares with the
// tag, keeps the lowest scores up to the limit and averages their coordinates. With the tag
// reading 60 and 70 where a position holds 58 and 75, the score is 2 + 5 = 7.
const std::string kLocate =
    " SELECT AVG(X) X,AVG(Y) Y FROM  ( SELECT `cps_m`.x,`cps_m`.y, SUM(ABS(`cps_d`.`rssi`-`cps_point`.`rssi`)) absrssi "
    "FROM `cps_d` JOIN `cps_point` ON `cps_d`.`beaconid`=`cps_point`.`beaconid` JOIN `cps_m` ON "
    "`cps_m`.`id`=`cps_d`.`pid` WHERE  `cps_point`.`tagid`= ? GROUP BY `cps_m`.x,`cps_m`.y ORDER BY "
    "SUM(ABS(`cps_d`.`rssi`-`cps_point`.`rssi`)) LIMIT ?) AS d ";

e::Status SaveFingerprint(db_driver::Session& session, const ReplyFrame& frame, std::int64_t x, std::int64_t y) {
  const std::int64_t barid = 1;
  // The position row goes first because the fingerprint insert looks up its id by x and y.
  if (auto r = db::ExecQueryT(session, kSavePosition, {barid, x, y, barid}); !r) return r.error();
  for (const auto& [beacon, rssi] : frame.readings)
    if (auto r = db::ExecQueryT(session, kSaveFingerprint, {x, y, beacon, rssi, rssi}); !r) return r.error();
  return std::nullopt;
}

}  // namespace

e::Result<std::string> saveData(db_driver::Engine& engine, const std::string& ReceStr, std::int64_t x, std::int64_t y) {
  auto frame = ReadReplyFrame(ReceStr);
  if (!frame) return frame.error();
  db::TxGuard tx(engine, db::Notice::kConsole);
  if (tx.watched()) return *tx.watched();
  if (auto err = SaveFingerprint(*tx.session(), *frame, x, y)) {
    tx.Fail(*err);
    return *err;
  }
  if (auto err = tx.Commit()) return *err;
  return std::string(frame->readings.empty() ? kNoPairs : kSaved);
}

e::Result<nlohmann::json> savePointData(db_driver::Engine& engine, const std::string& ReceStr, std::int64_t limit) {
  auto frame = ReadReplyFrame(ReceStr);
  if (!frame) return frame.error();
  // Returns before the locator runs, so readings stored earlier for the tag are not used to answer
  // an empty reply.
  if (frame->readings.empty()) return nlohmann::json(kNoPairs);
  for (const auto& [beacon, rssi] : frame->readings)
    if (auto r = db::ExecQuery(engine, kSaveReading, {frame->tag, beacon, rssi, rssi}); !r) return r.error();
  return db::QueryByMap(engine, kLocate, 0, 0, {frame->tag, limit});
}

}  // namespace positioning
