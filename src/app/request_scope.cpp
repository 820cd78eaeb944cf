/*
 * Runs the router's chain inside three scope objects, which act through their lifetimes. They are
 * destroyed in reverse order, so the console batch, made first, outlives the deadline and the
 * result budget.
 */
#include "app/request_scope.hpp"

#include "app/result_budget.hpp"
#include "console/console.hpp"
#include "db_driver/deadline.hpp"

namespace app {

void HandleRequest(const http::Router& router, http::Context& ctx) {
  console::StdoutBatch log_lines;
  db_driver::RequestDeadline database_deadline(ctx.arrived);
  ResultBudget results(ctx);
  router.Handle(ctx);
}

}  // namespace app
