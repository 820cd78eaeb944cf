/*
 * Builds the month's rows per pasture, over all part classes, with the same insert-then-update
 * order as PartClass. Both jobs write to one table, and a null partClassId marks the rows of this
 * one. RunSnapshot does the work and hands back a status, which is logged here.
 */
#include "logging/log.hpp"
#include "reports/inventory/snapshot.hpp"

namespace reports::inventory {
namespace {

// The statements are the installation's own, kept as written, blanks included.
const std::vector<SnapshotStep>& Steps() {
  // The insert does not name partClassId, so the updates count on that column being null by
  // default. Their "is null" test keeps them off the per-class rows of the same pasture and month,
  // which they would otherwise overwrite with pasture totals. With no join to parts, stock whose
  // part has no entry there is still counted, unlike in PartClass.
  static const std::vector<SnapshotStep> steps = {
      {"select  sum(p_r.reportery) reportery, w2.pastureId,DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m')  "
       "dateTime    from part_repertory p_r  left join  warehouse w2 on w2.id = p_r.locationId  GROUP BY w2.pastureId ",
       "insert into  inventory_temporary(currentInventory,pastureId,inventoryDate)  VALUES(?,?,?)",
       {"reportery", "pastureId", "dateTime"}},
      {"select sum(storageAmount) yuechusum,w1.pastureId,DATE_FORMAT(DATE_SUB(now() ,INTERVAL 1 MONTH),'%Y-%m') "
       "dateTime   from partlaid pl  inner JOIN bigpartlaid bpl ON bpl.`id` = pl.`bigId` left join warehouse w1 on "
       "w1.id = pl.locationId  where DATE_FORMAT(bpl.storageTime,'%Y-%m')  > DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 "
       "MONTH),'%Y-%m')  GROUP BY w1.pastureId ",
       "update inventory_temporary set beginningInventoryRK = ? where pastureId =? and inventoryDate =? and "
       "partClassId is null",
       {"yuechusum", "pastureId", "dateTime"}},
      {"select sum(pu.`checkoutNumber` - pu.`quitNumber`) yuechuchuku, bpu.pastureId, "
       "DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m') dateTime from partuse pu   inner JOIN   bigpartuse bpu "
       "ON pu.`bigId` =bpu.`id`  where  (DATE_FORMAT(bpu.receiveTime,'%Y-%m') > DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 "
       "MONTH),'%Y-%m') )  GROUP BY bpu.pastureId ",
       "update inventory_temporary set beginningInventoryCK = ? where pastureId =? and inventoryDate =? and "
       "partClassId is null",
       {"yuechuchuku", "pastureId", "dateTime"}},
      {"select sum(pu.`checkoutNumber` - pu.`quitNumber`) yumochuku, bpu.pastureId , "
       "DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m')  dateTime from partuse pu   inner JOIN   bigpartuse bpu "
       "ON pu.`bigId` =bpu.`id` where (DATE_FORMAT(bpu.receiveTime,'%Y-%m') > DATE_FORMAT(now(),'%Y-%m') )  GROUP BY "
       "bpu.pastureId",
       "update inventory_temporary set endInventoryCK = ? where pastureId =? and inventoryDate =? and partClassId is "
       "null",
       {"yumochuku", "pastureId", "dateTime"}},
      {"select sum(storageAmount)yumoruku,w1.pastureId, DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m')  "
       "dateTime from partlaid pl inner JOIN bigpartlaid bpl ON bpl.`id` = pl.`bigId` left join warehouse w1 on w1.id "
       "= pl.locationId  where DATE_FORMAT(bpl.storageTime,'%Y-%m')  > DATE_FORMAT(now(),'%Y-%m')  GROUP BY "
       "w1.pastureId ",
       "update inventory_temporary set endInventoryRK = ? where pastureId =? and inventoryDate =? and partClassId is "
       "null ",
       {"yumoruku", "pastureId", "dateTime"}},
  };
  return steps;
}

}  // namespace

// One ERROR line at most: the last statement's failure (query 5's when no write ran).
bool Pastures(db_driver::Engine& engine) {
  const SnapshotRun run = RunSnapshot(engine, Steps());
  // Each later write replaces the status. If query 5 fails but the writes of the first four steps
  // succeed, the status ends as success and nothing is logged; if none of the queries gave rows,
  // the failure of query 5 is what remains.
  if (run.last_result) logging::Error("查询当前的不同牧场的库存__error:", run.last_result->message);
  // The result does not depend on the status above: a run with a failed write still returns true
  // once committed.
  return run.committed;
}

}  // namespace reports::inventory
