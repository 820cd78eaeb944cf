#pragma once
// The standards grids and their maintenance (no-auth mode /data group): equipment standards per
// department, class and pasture, part standards per part class and pasture.
#include "app/services.hpp"
#include "http/context.hpp"

namespace reports::standards {

// POST /data/Equipment: the paged grid of equipment standards, one column per pasture.
void Equipment(http::Context& c, const app::Services& services);
// POST /data/StandardPart: the paged grid of part standards.
void StandardPart(http::Context& c, const app::Services& services);
// POST /data/PastureDepartment: whether each listed pasture has an enabled department of a name.
void PastureDepartment(http::Context& c, const app::Services& services);

}  // namespace reports::standards

namespace reports::standards {

// POST /data/updateAndInster: inserts, replaces or deletes the standards of one department and
// equipment class (or one part class) for the pastures of the request, in one transaction.
void UpdateAndInsert(http::Context& c, const app::Services& services);

}  // namespace reports::standards
