#pragma once
// The generic data handlers: named statements read and written with values from a JSON body.
#include "app/services.hpp"
#include "http/context.hpp"

namespace data_api {

// POST /authdata/GetDataByName, /thi/GetDataByName, /data/GetDataByName: one named statement,
// paged, in a transaction of its own.
void GetDataByName(http::Context& c, const app::Services& services);
// POST /openapi/GetDataByName: as GetDataByName, for the statement named name + "OPEN".
void GetDataByNameOPEN(http::Context& c, const app::Services& services);
// POST /authdata/GetAccount: as GetDataByName, without the row-count answer.
void GetAccount(http::Context& c, const app::Services& services);
// POST /authdata/GetDataByNames, /data/GetDataByNames: a batch of reads, one result per name.
void GetDataByNames(http::Context& c);
// POST /data/getdata (no-auth mode only): runs the request's SQL text.
void GetData(http::Context& c);

// POST /authdata/PostDataByName, /thi/PostDataByName, /data/PostDataByName: one named statement
// executed in a transaction of its own.
void PostDataByName(http::Context& c, const app::Services& services);
// POST /openapi/PostDataByName: as PostDataByName, for the statement named name + "OPEN".
void PostDataByNameOPEN(http::Context& c, const app::Services& services);
// POST /authdata/PostDataByNames, /data/PostDataByNames: a batch of writes, each on its own.
void PostDataByNames(http::Context& c);

// POST /authdata/ImportExcel, /data/ImportExcel: the rows of an uploaded sheet, each run through
// a named statement with its cells matched to parameters by column title.
void ImportExcel(http::Context& c, const app::Services& services);
// POST /authdata/GetUpkeepPlan: a paged read whose rows carry the maintenance calendar of a month.
void GetUpkeepPlan(http::Context& c, const app::Services& services);
// POST /authdata/Testpartitions: creates a database on a server the request names and runs the
// schema script of table sql_new in it.
void Testpartitions(http::Context& c, const app::Services& services);
// POST /authdata/testdata, /data/testdata: echoes "sql" with the login name.
void TestData(http::Context& c);
// POST /authdata/ExecDataByConfig, /data/ExecDataByConfig: a tree of named statements run in one
// transaction.
void ExecDataByConfig(http::Context& c, const app::Services& services);

// POST /authdata/GetRecuDataByName, /authdata/rolemenus: a tree read level by level.
void GetRecuDataByName(http::Context& c);

// POST /authdata/GetDataByNameForm, /data/GetDataByNameForm: a read with form fields, in the
// form envelope.
void GetDataByNameForm(http::Context& c);
// POST /authdata/PostDataByNameForm, /data/PostDataByNameForm: a write with form fields.
void PostDataByNameForm(http::Context& c);

// POST /authdata/UpdateDataRelation: the values linked to one key made equal to a list.
void UpdateDataRelation(http::Context& c, const app::Services& services);
// POST /authdata/PostThirdPartyData: meter rows written through one statement in one transaction.
void PostThirdPartyData(http::Context& c, const app::Services& services);

}  // namespace data_api
