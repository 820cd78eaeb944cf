/*
 * Builds the month's rows per pasture and part class by handing five query-and-write pairs to
 * RunSnapshot. The first pair inserts the rows and the other four update them, finding each by
 * pasture, month and class, so the insert must stay first. Both the month stamp and the date
 * limits come from the database's now(), not from a clock passed in.
 */
#include "console/console.hpp"
#include "reports/inventory/snapshot.hpp"

namespace reports::inventory {
namespace {

// The statements are the installation's own, kept as written, blanks included.
const std::vector<SnapshotStep>& Steps() {
  // A run on 1 June 2024 stamps its rows 2024-05. The two beginning sums take records dated
  // 2024-06 or later, the two end sums those dated 2024-07 or later; comparing the texts works
  // because the year comes first and months have two digits. The column lists follow the
  // placeholders of the write, not the order of the select: the first query returns categoryId2
  // second, but it is bound fourth. An update whose group has no inserted row changes nothing.
  static const std::vector<SnapshotStep> steps = {
      {"select  sum(pr.reportery) reportery,ps.categoryId2,w2.pastureId,DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 "
       "MONTH),'%Y-%m')  dateTime  from part_repertory pr  left join  warehouse w2 on w2.id = pr.locationId  INNER "
       "JOIN parts ps ON ps.id = pr.partId  GROUP BY ps.categoryId2,w2.pastureId",
       "insert into  inventory_temporary(currentInventory,pastureId,inventoryDate,partClassId)  VALUES(?,?,?,?)",
       {"reportery", "pastureId", "dateTime", "categoryId2"}},
      {" select sum(storageAmount) storageAmount,p1.categoryId2,w1.pastureId,DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 "
       "MONTH),'%Y-%m') dateTime from partlaid pl inner JOIN bigpartlaid bpl ON bpl.`id` = pl.`bigId` left join parts "
       "p1 on p1.id = pl.partId left join warehouse w1\t on w1.id = pl.locationId  where "
       "DATE_FORMAT(bpl.storageTime,'%Y-%m')  > DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m')  GROUP BY "
       "p1.categoryId2 , w1.pastureId ",
       "update inventory_temporary set beginningInventoryRK = ? where pastureId =? and inventoryDate =? and "
       "partClassId =?",
       {"storageAmount", "pastureId", "dateTime", "categoryId2"}},
      {"select sum(pu.`checkoutNumber` - pu.`quitNumber`) yuechuchuku,bpu.pastureId, "
       "p1.categoryId2,DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m')  dateTime from partuse pu  inner JOIN   "
       "bigpartuse bpu ON pu.`bigId` =bpu.`id` left join parts p1 on p1.id = pu.partId  where "
       "(DATE_FORMAT(bpu.receiveTime,'%Y-%m') > DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m') )  GROUP BY "
       "bpu.pastureId,p1.categoryId2 ",
       "update inventory_temporary set beginningInventoryCK = ? where pastureId =? and inventoryDate =? and "
       "partClassId =?",
       {"yuechuchuku", "pastureId", "dateTime", "categoryId2"}},
      {"select sum(pu.`checkoutNumber` - pu.`quitNumber`) yumochuku,bpu.pastureId,  "
       "p1.categoryId2,DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 MONTH),'%Y-%m')  dateTime  from partuse pu inner JOIN   "
       "bigpartuse bpu ON pu.`bigId` =bpu.`id` left join parts p1 on p1.id = pu.partId  where  "
       "(DATE_FORMAT(bpu.receiveTime,'%Y-%m') > DATE_FORMAT(now(),'%Y-%m') ) GROUP BY bpu.pastureId,p1.categoryId2 ",
       "update inventory_temporary set endInventoryCK = ? where pastureId =? and inventoryDate =? and partClassId =?",
       {"yumochuku", "pastureId", "dateTime", "categoryId2"}},
      {"select sum(storageAmount) yumoruku, p1.categoryId2,w1.pastureId , DATE_FORMAT(DATE_SUB(now(),INTERVAL 1 "
       "MONTH),'%Y-%m') dateTime from partlaid pl inner JOIN bigpartlaid bpl  ON bpl.`id` = pl.`bigId` left join "
       "warehouse w1 on w1.id = pl.locationId left join parts p1 on p1.id = pl.partId  where "
       "DATE_FORMAT(bpl.storageTime,'%Y-%m') > DATE_FORMAT(now(),'%Y-%m') GROUP BY p1.categoryId2,w1.pastureId ",
       "update inventory_temporary set endInventoryRK = ? where pastureId =? and inventoryDate =? and partClassId=? ",
       {"yumoruku", "pastureId", "dateTime", "categoryId2"}},
  };
  // The list is built on the first call and kept for the life of the program, so the reference
  // stays valid.
  return steps;
}

}  // namespace

// Only the failure of the last query is shown, on standard output; the writes are not examined.
bool PartClass(db_driver::Engine& engine) {
  const SnapshotRun run = RunSnapshot(engine, Steps());
  // If query 2 fails and query 5 succeeds, nothing is printed. When the transaction could not
  // begin, this status is empty too, as RunSnapshot has already reported that.
  if (run.last_query) console::WriteStdout(run.last_query->message);
  // True means that the commit went through, even if some queries or writes failed.
  return run.committed;
}

}  // namespace reports::inventory
